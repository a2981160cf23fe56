// cpubench-timed: the benchmarks run for a chosen CPU time, repeated, with
// a summary of how well the scores repeat.
#pragma once

#include <cmath>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// --- control unit ---------------------------------------------------------
// After benchmark_wait_to_start, benchmark_time_to_stop answers "another
// pass" until the chosen CPU seconds have passed since the benchmark's own
// first clock reading, or until a stop is asked for.
void timed_control_set_seconds(double seconds);
unsigned long timed_control_passes();  // passes of the latest run

// Safe in a signal handler: the current run stops after its pass.
void timed_control_ask_stop(bool stop = true);  // false withdraws it

// The clock the control unit reads (the process's CPU time unless a test
// scripts it); returns 0 when the reading is stored.
using CpuClock = int (*)(double& cpu_seconds);
void timed_control_set_clock(CpuClock clock);

// The CPU-clock reading after a pass (pass 0: the start of the run).
struct PassReading {
  unsigned long pass;
  double cpu_seconds;
};

// The readings of the latest run, in pass order: the start, then one
// after every stride-th pass.
struct PassReadings {
  const PassReading* readings;
  std::size_t count;
  unsigned long stride;
};
PassReadings timed_control_readings();

// Reserves, before any run, room for this many readings; a run that makes
// more keeps every second one, as often as needed.  False when there is no
// memory for them.
constexpr std::size_t kReadingsCapacity = 1 << 16;
bool timed_control_reserve(std::size_t capacity);

// --- options --------------------------------------------------------------
struct TimedOptions {
  double seconds = 10.0;  // CPU seconds per benchmark run, (0, 3600]
  int repeat = 3;         // runs of each benchmark, 1 ... 1000
  bool whetstone = true;
  bool dhrystone = true;
  bool json = false;
  bool help = false;
  bool version = false;
};

struct ParsedOptions {
  bool ok = false;
  TimedOptions options;
  std::string error;  // one line naming the option and the problem
};

ParsedOptions parse_timed_options(const std::vector<std::string>& args);
extern const char* const timed_usage;  // the usage line
void print_timed_help(std::FILE* out);

// --- statistics -----------------------------------------------------------
struct Spread {
  double median = 0.0;
  double min = 0.0;
  double max = 0.0;
  double cv_percent = 0.0;  // sample standard deviation over the mean
};

// Summary statistics of at least one value.
Spread spread_of(std::vector<double> values);

// Figures from the readings after every pass, in windows of at least
// kWindowSeconds of CPU time, whole passes each.
constexpr double kWindowSeconds = 0.010;
constexpr int kMinWindows = 50;          // fewer, and there is no peak
constexpr double kDisturbedRatio = 0.9;  // 10th over 90th percentile rate
constexpr double kSlowdownRatio = 0.95;  // a trend below it is a slowdown

struct WindowFigures {
  int windows = 0;
  double peak_rate = NAN;         // passes per second, fastest tenth of windows
  double low_high_ratio = NAN;    // 10th over 90th percentile window rate
  bool disturbed = false;         // low_high_ratio below kDisturbedRatio
  double trend = NAN;             // rate of the last third over the first third
  double seconds_for_peak = NAN;  // a run length that gives kMinWindows
};

WindowFigures window_figures(const PassReadings& readings);

// --- runs and their summary -----------------------------------------------
enum RunStatus {
  RUN_CHECKED,      // ran as long as asked, and its results are the known ones
  RUN_TOO_SHORT,    // measured fewer CPU seconds than asked
  RUN_INVALID,      // its results differ from the known ones
  RUN_NO_CLOCK,     // a CPU-clock reading was refused: no score
  RUN_INTERRUPTED,  // stopped early by a signal
};

struct TimedRun {
  const char* benchmark = "";  // "whetstone" or "dhrystone"
  int index = 0;               // 1-based run number of that benchmark
  unsigned long passes = 0;
  double seconds = 0.0;     // CPU seconds the benchmark measured
  double score = NAN;       // sustained: the whole run's MIPS or VAX MIPS
  double per_second = NAN;  // Dhrystones per second (Dhrystone only)
  RunStatus status = RUN_TOO_SHORT;
  std::string problem;  // for an invalid run: the element that differs
  WindowFigures windows;
  double peak = NAN;  // the fastest tenth of windows, in the score's unit
};

// Only checked runs count in a summary.
inline bool counts(const TimedRun& r) { return r.status == RUN_CHECKED; }
const char* run_status_name(RunStatus status);

struct BenchmarkInfo {
  const char* name;   // as in the runs
  const char* title;  // for people
  const char* unit;
  double unit_per_pass;  // the score of one pass per CPU second
};
extern const BenchmarkInfo timed_benchmarks[2];
const BenchmarkInfo& benchmark_info(const char* name);

constexpr double kUnstablePercent = 5.0;

struct FigureSummary {
  int runs = 0;  // runs that have the figure
  Spread spread;
  bool unstable = false;  // spread above kUnstablePercent
};

// One benchmark's figures over the runs that count.
struct BenchmarkSummary {
  const BenchmarkInfo* benchmark;
  int runs = 0;     // runs that count
  int invalid = 0;  // runs whose check failed
  unsigned long passes = 0;
  double seconds = 0.0;
  FigureSummary sustained;
  FigureSummary peak;
  int disturbed = 0;           // counted runs flagged as disturbed
  double slowest_trend = NAN;  // the lowest trend of the counted runs
  bool slowdown = false;       // slowest_trend below kSlowdownRatio
};

// One summary for every benchmark that has runs, in benchmark order.
std::vector<BenchmarkSummary> summarise(const std::vector<TimedRun>& runs);

// What the score means without the build: compiler, flags, architecture.
std::string build_compiler();
std::string build_flags();
std::string build_arch();

// --- reports --------------------------------------------------------------
// `signal`: the signal that interrupted the runs, or 0.
void print_timed_summary(std::FILE* out, const TimedOptions& options,
                         const std::vector<TimedRun>& runs, int signal = 0);
void print_timed_json(std::FILE* out, const TimedOptions& options,
                      const std::vector<TimedRun>& runs, int signal = 0);

// "SIGINT", "SIGTERM" or "signal N".
std::string signal_name(int signal);
