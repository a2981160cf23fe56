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
  std::string cpu_list;  // --cpu: empty for none; checked when the run starts
  int copies = 0;        // --copies: 0 for none, -1 for all
};

constexpr int kMaxCopies = 1024;

struct ParsedOptions {
  bool ok = false;
  TimedOptions options;
  std::string error;  // one line naming the option and the problem
};

ParsedOptions parse_timed_options(const std::vector<std::string>& args);

// A command-line value as error lines show it: quoted, with every byte
// that is not printable ASCII escaped, cut after 40 bytes.
std::string quoted(const std::string& text);
extern const char* const timed_usage;  // the usage line
void print_timed_help(std::FILE* out);

// --- CPUs ---------------------------------------------------------------
// The CPUs this process may run on, in ascending order.
std::vector<int> allowed_cpus();

// `text` is "all", or CPUs and ranges separated by commas ("0", "0,2",
// "4-7"), each in `allowed`.  Returns an empty string and fills `cpus`
// (ascending, no repeats), or the problem.
std::string parse_cpu_list(const std::string& text,
                           const std::vector<int>& allowed,
                           std::vector<int>& cpus);

bool pin_to_cpu(int cpu);  // this process, to that CPU alone
int current_cpu();         // the CPU this thread runs on now, or -1

// The maximum frequency of a CPU in kHz, or -1 when it cannot be read.
long cpu_max_khz(int cpu);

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
  RUN_FAILED,       // a copy that crashed or gave no result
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
  double peak = NAN;   // the fastest tenth of windows, in the score's unit
  int cpu = -1;        // the CPU it was pinned to, or -1
  int cpu_start = -1;  // the CPU it ran on at its start and at its end
  int cpu_end = -1;
  int copies = 0;  // 0: run in this process; else one of that many copies
  int copy = 0;    // 1-based, among the copies of its round
};

// It ran on another CPU at its end than at its start, or than asked.
inline bool migrated(const TimedRun& r) {
  return r.cpu_start != r.cpu_end || (r.cpu >= 0 && r.cpu_start != r.cpu);
}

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

// One summary for every benchmark that has runs, in benchmark order.  The
// copies of a round of more than one count apart (see CopyRound).
std::vector<BenchmarkSummary> summarise(const std::vector<TimedRun>& runs);

// The runs pinned to one CPU, or to the CPUs of one cluster.
std::vector<TimedRun> runs_on(const std::vector<TimedRun>& runs,
                              const std::vector<int>& cpus);

// CPUs of the same maximum frequency.  Empty when a frequency cannot be
// read: then nothing is grouped.
struct Cluster {
  long max_khz;
  std::vector<int> cpus;
};
using MaxKhz = long (*)(int cpu);
std::vector<Cluster> clusters_of(const std::vector<int>& cpus,
                                 MaxKhz max_khz = cpu_max_khz);

// A round of copies run at once, with the one copy measured before it.
struct CopyRound {
  const BenchmarkInfo* benchmark;
  int round;  // 1-based
  int copies;
  const TimedRun* single = nullptr;   // the one copy, if it was run
  std::vector<const TimedRun*> runs;  // the copies, in copy order
  int failed = 0;                     // copies that are not checked
  double aggregate = NAN;  // the copies' sustained scores summed; NaN if any
                           // failed
  double scaling = NAN;    // aggregate over the one copy's score
};
std::vector<CopyRound> copy_rounds(const std::vector<TimedRun>& runs);

// The aggregate and the scaling of one benchmark's rounds.
struct CopiesSummary {
  const BenchmarkInfo* benchmark;
  int copies = 0;
  FigureSummary aggregate;
  FigureSummary scaling;
};
std::vector<CopiesSummary> summarise_copies(
    const std::vector<CopyRound>& rounds);

// What the score means without the build: compiler, flags, architecture.
std::string build_compiler();
std::string build_flags();
std::string build_arch();

// --- reports --------------------------------------------------------------
// What a report is made of.
struct TimedReport {
  const TimedOptions& options;
  const std::vector<TimedRun>& runs;
  std::vector<int> cpus;  // --cpu, or empty
  int copies = 0;         // copies at once, or 0
  int signal = 0;         // the signal that interrupted the runs, or 0
  MaxKhz max_khz = cpu_max_khz;
};

void print_timed_summary(std::FILE* out, const TimedReport& report);
void print_timed_json(std::FILE* out, const TimedReport& report);

// "SIGINT", "SIGTERM", "SIGSEGV", ... or "signal N".
std::string signal_name(int signal);

// --- running --------------------------------------------------------------
// SIGINT and SIGTERM: the first stops the current run after its pass (and
// is passed on to the copies that run); the second ends the program, and
// its copies, at once.
void catch_signals();
int caught_signal();       // the first signal caught, or 0
void watch_copy(int pid);  // pass signals on to this process too
void forget_copies();

enum class Outcome { ran, no_memory, no_clock };

// Runs one benchmark once in this process; the benchmark prints its own
// report lines, and its results are checked after its clock stopped.
Outcome run_benchmark(const BenchmarkInfo& benchmark, int index,
                      const TimedOptions& options, TimedRun& run);

// Runs `copies` copies of the benchmark at once, each in a process of its
// own, copy i pinned to cpus[i % size] unless `cpus` is empty, and adds
// their runs.  False when no process could be started.
bool run_copies(const BenchmarkInfo& benchmark, int round, int copies,
                const std::vector<int>& cpus, const TimedOptions& options,
                std::vector<TimedRun>& runs);
