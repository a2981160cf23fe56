// cpubench-timed: the benchmarks run for a chosen CPU time, repeated, with
// a summary of how well the scores repeat.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// --- control unit ---------------------------------------------------------
// After benchmark_wait_to_start, benchmark_time_to_stop answers "another
// pass" until the chosen CPU seconds have passed since the benchmark's own
// first clock reading.
void timed_control_set_seconds(double seconds);
unsigned long timed_control_passes();  // passes of the latest run

// The clock the control unit reads (the process's CPU time unless a test
// scripts it); returns 0 when the reading is stored.
using CpuClock = int (*)(double& cpu_seconds);
void timed_control_set_clock(CpuClock clock);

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

// --- runs and their summary -----------------------------------------------
enum RunStatus {
  RUN_CHECKED,    // ran as long as asked, and its results are the known ones
  RUN_TOO_SHORT,  // measured fewer CPU seconds than asked
  RUN_INVALID,    // its results differ from the known ones
};

struct TimedRun {
  const char* benchmark;  // "whetstone" or "dhrystone"
  int index;              // 1-based run number of that benchmark
  unsigned long passes;
  double seconds;     // CPU seconds the benchmark measured
  double score;       // Whetstone MIPS or Dhrystone VAX MIPS
  double per_second;  // Dhrystones per second (0 for Whetstone)
  RunStatus status;
  std::string problem;  // for an invalid run: the element that differs
};

// Only checked runs count in a summary.
inline bool counts(const TimedRun& r) { return r.status == RUN_CHECKED; }
const char* run_status_name(RunStatus status);

struct BenchmarkInfo {
  const char* name;   // as in the runs
  const char* title;  // for people
  const char* unit;
};
extern const BenchmarkInfo timed_benchmarks[2];

constexpr double kUnstablePercent = 5.0;

// One benchmark's figures over the runs that count.
struct BenchmarkSummary {
  const BenchmarkInfo* benchmark;
  int runs = 0;     // runs that count
  int invalid = 0;  // runs whose check failed
  unsigned long passes = 0;
  double seconds = 0.0;
  Spread score;  // valid when runs > 0
  bool unstable = false;
};

// One summary for every benchmark that has runs, in benchmark order.
std::vector<BenchmarkSummary> summarise(const std::vector<TimedRun>& runs);

// What the score means without the build: compiler, flags, architecture.
std::string build_compiler();
std::string build_flags();
std::string build_arch();

// --- reports --------------------------------------------------------------
void print_timed_summary(std::FILE* out, const TimedOptions& options,
                         const std::vector<TimedRun>& runs);
void print_timed_json(std::FILE* out, const TimedOptions& options,
                      const std::vector<TimedRun>& runs);
