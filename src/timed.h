// cpubench-timed: the benchmarks run for a chosen CPU time, repeated, with
// a summary of how well the scores repeat.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Its control unit: after benchmark_wait_to_start, benchmark_time_to_stop
// answers "another pass" until the chosen CPU seconds have passed.
void timed_control_set_seconds(double seconds);
unsigned long timed_control_passes();  // passes of the latest run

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

struct Spread {
  double median = 0.0;
  double min = 0.0;
  double max = 0.0;
  double cv_percent = 0.0;  // sample standard deviation over the mean
};

// Summary statistics of at least one value.
Spread spread_of(std::vector<double> values);

struct TimedRun {
  const char* benchmark;  // "whetstone" or "dhrystone"
  int index;              // 1-based run number of that benchmark
  unsigned long passes;
  double seconds;     // CPU seconds the benchmark measured
  double score;       // Whetstone MIPS or Dhrystone VAX MIPS
  double per_second;  // Dhrystones per second (0 for Whetstone)
  bool too_short;     // measured less than asked; left out of summaries
};

// What the score means without the build: compiler, flags, architecture.
std::string build_compiler();
std::string build_flags();
std::string build_arch();

void print_timed_summary(std::FILE* out, const TimedOptions& options,
                         const std::vector<TimedRun>& runs);
void print_timed_json(std::FILE* out, const TimedOptions& options,
                      const std::vector<TimedRun>& runs);
