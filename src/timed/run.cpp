// cpubench-timed: one run of one benchmark, checked after its clock stopped.
#include <cstdio>
#include <string>

#include "benchmarks.h"
#include "known_answers.h"
#include "timed.h"

// Runs one benchmark for the requested time and fills the caller's TimedRun with its CPUs, passes,
// score, window figures and status. Lack of memory or of a clock returns early, before any score
// is written. Otherwise the run's answers are compared with the known ones and the verdict goes
// into r.status. Even a wrong answer returns Outcome::ran, so callers must read the status too.
Outcome run_benchmark(const BenchmarkInfo& info, int index,
                      const TimedOptions& o, TimedRun& r) {
  r.benchmark = info.name;
  r.index = index;
  // Compares addresses, so info must be the table entry itself; a copy would run Dhrystone.
  const bool whet = &info == &timed_benchmarks[0];
  double a = 0.0, b = 0.0, seconds = 0.0;
  r.cpu_start = current_cpu();
  const int status = whet ? whetstone(a, seconds, o.seconds)
                          : dhrystone(a, b, seconds, o.seconds);
  r.cpu_end = current_cpu();
  if (status == BENCH_NO_MEMORY) {
    std::fprintf(stderr,
                 "cpubench-timed: %s benchmark could not allocate "
                 "its records\n",
                 info.title);
    return Outcome::no_memory;
  }
  r.passes = timed_control_passes();
  if (status == BENCH_NO_CLOCK) {
    std::fprintf(stderr,
                 "cpubench-timed: %s benchmark could not read the CPU clock\n",
                 info.title);
    r.status = RUN_NO_CLOCK;
    return Outcome::no_clock;
  }
  r.seconds = seconds;
  r.score = whet ? a / 1e6 : a;  // flops to MIPS; VAX MIPS as they are
  if (!whet) r.per_second = b / seconds;
  r.windows = window_figures(timed_control_readings());
  r.peak = r.windows.peak_rate * info.unit_per_pass;
  CheckFailure failure{};
  const bool right = whet ? check_whetstone(extern_array, failure)
                          : check_dhrystone(dhrystone_final, failure);
  // The order sets priority: wrong answers outrank an interruption, and an interruption outranks a
  // short run.
  if (!right) {
    print_check_failure(stderr, "cpubench-timed", info.title, failure);
    r.status = RUN_INVALID;
    r.problem = std::string(failure.element) + " = " + failure.got +
                ", expected " + failure.expected;
  } else if (caught_signal() != 0) {
    r.status = RUN_INTERRUPTED;
  } else if (r.seconds >= o.seconds) {
    r.status = RUN_CHECKED;
  } else {
    r.status = RUN_TOO_SHORT;
    std::printf("%s FP benchmark ran only %f sec; ignoring\n", info.title,
                r.seconds);
  }
  return Outcome::ran;
}
