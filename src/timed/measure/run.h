// cpubench-timed: one run of one benchmark, and what it leaves.
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "benchmark_info.h"
#include "clock_loop.h"
#include "run_settings.h"
#include "sensors.h"
#include "timeline.h"
#include "windows.h"

enum RunStatus {
  RUN_CHECKED,      // ran as long as asked, and its results are the known ones
  RUN_TOO_SHORT,    // measured fewer CPU seconds than asked
  RUN_INVALID,      // its results differ from the known ones
  RUN_NO_CLOCK,     // a CPU-clock reading was refused: no score
  RUN_INTERRUPTED,  // stopped early by a signal
  RUN_FAILED,       // could not run (no memory), or a copy that crashed
  RUN_MOVED,        // pinned to a CPU, but ran on another: not that CPU's
};

struct TimedRun {
  const BenchmarkInfo* benchmark = nullptr;
  int index = 0;  // 1-based run number of that benchmark
  unsigned long passes = 0;
  double seconds = 0.0;     // CPU seconds the benchmark measured
  double score = NAN;       // sustained: the whole run's MIPS or VAX MIPS
  double per_second = NAN;  // Dhrystones per second (Dhrystone only)
  RunStatus status = RUN_TOO_SHORT;
  std::string problem;  // for an invalid or failed run: what went wrong
  WindowFigures windows;
  // The fastest tenth of windows, in the score's unit; none with fewer
  // than kMinWindows windows.
  std::optional<double> peak;
  double wall_start = NAN;  // monotonic seconds at its start and its end
  double wall_end = NAN;
  double cpu_share = NAN;  // CPU seconds over wall seconds
  int copy_cpus = 0;       // copies: the CPUs that the round's copies had
  Timeline timeline;
  // With the sensors on, each policy's stats/time_in_state just before and
  // just after the run (a copy: its round), in the environment's order of
  // the policies, then each cooling device's stats/time_in_state_ms in the
  // order of the devices.
  std::vector<TimeInState> time_in_state_before;
  std::vector<TimeInState> time_in_state_after;
  // With the sensors on, the clock that the calibrated loop measured on
  // the run's CPU just before its first clock reading and just after its
  // last one.
  ClockReading clock_before;
  ClockReading clock_after;
  int cpu = -1;        // the CPU it was pinned to, or -1
  int cpu_start = -1;  // the CPU it ran on at its start and at its end
  int cpu_end = -1;
  int copies = 0;  // 0: run in this process; else one of that many copies
  int copy = 0;    // 1-based, among the copies of its round
};

// Wall seconds from the run's first clock reading to its last.
inline double wall_seconds(const TimedRun& r) {
  return r.wall_end - r.wall_start;
}

// A share below it means that another process took the CPU from the run.
constexpr double kSharedCpu = 0.95;

// It ran on another CPU at its end than at its start, or than asked.
inline bool migrated(const TimedRun& r) {
  return r.cpu_start != r.cpu_end || (r.cpu >= 0 && r.cpu_start != r.cpu);
}

// Only checked runs count in a summary.
inline bool counts(const TimedRun& r) { return r.status == RUN_CHECKED; }

// How a run ended, for the caller that decides whether to go on.
enum class Outcome { ran, no_memory, no_clock };

// Runs one benchmark once in this process; the benchmark prints its own
// report lines, and its results are checked after its clock stopped.  A
// run without memory for its records is marked failed, one without a clock
// reading no clock; both leave a line on standard error.
Outcome run_benchmark(const BenchmarkInfo& benchmark, int index,
                      const TimedOptions& options, TimedRun& run);
