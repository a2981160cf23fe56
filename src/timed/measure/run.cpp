// cpubench-timed: one run of one benchmark, checked after its clock stopped.
#include "run.h"

#include <cstdio>
#include <string>

#include "benchmarks.h"
#include "control.h"
#include "cpus.h"
#include "diagnostics.h"
#include "known_answers.h"
#include "sampler.h"
#include "signals.h"
#include "stack.h"

namespace {

// A message on standard error during a run: the progress line goes first,
// and the run's own report lines, held while the line was drawn, before it.
void before_message() {
  hide_progress();
  std::fflush(stdout);
}

// The CPU other than the one it was pinned to that a run was seen on, at
// its start or its end, or -1.  (Where the system cannot tell the CPU,
// nothing is seen.)
int ran_elsewhere(const TimedRun& r) {
  if (r.cpu_end >= 0 && r.cpu_end != r.cpu) return r.cpu_end;
  if (r.cpu_start >= 0 && r.cpu_start != r.cpu) return r.cpu_start;
  return -1;
}

// Checks the results against the known answers, after the run's last clock
// reading, and marks the run.
void mark(const BenchmarkInfo& info, const TimedOptions& o, TimedRun& r) {
  CheckFailure failure{};
  const bool right = info.kind == BENCH_WHETSTONE
                         ? check_whetstone(extern_array, failure)
                         : check_dhrystone(dhrystone_final, failure);
  if (!right) {
    before_message();
    print_check_failure(stderr, kProgram, info.title, failure);
    r.status = RUN_INVALID;
    r.problem = std::string(failure.element) + " = " + failure.got +
                ", expected " + failure.expected;
  } else if (caught_signal() != 0) {
    r.status = RUN_INTERRUPTED;
    // Right under the score lines it printed, in the form of the too-short
    // run's line, so that whoever reads the benchmark's own lines leaves
    // out a stopped run's figures as they leave out a short run's.
    std::printf("%s FP benchmark interrupted by %s after %f sec; ignoring\n",
                info.title, signal_name(caught_signal()).c_str(), r.seconds);
  } else if (r.cpu >= 0 && ran_elsewhere(r) >= 0) {
    r.status = RUN_MOVED;
    r.problem = "ran on " + std::to_string(ran_elsewhere(r)) + ", not " +
                std::to_string(r.cpu);
  } else if (r.seconds >= o.seconds) {
    r.status = RUN_CHECKED;
  } else {
    r.status = RUN_TOO_SHORT;
    std::printf("%s FP benchmark ran only %f sec; ignoring\n", info.title,
                r.seconds);
  }
}

}  // namespace

Outcome run_benchmark(const BenchmarkInfo& info, int index,
                      const TimedOptions& o, TimedRun& r) {
  r.benchmark = &info;
  r.index = index;
  const bool whet = info.kind == BENCH_WHETSTONE;
  double a = 0.0, b = 0.0, seconds = 0.0;
  // The loop runs outside the benchmark's clock readings, which it would
  // otherwise slow.
  const bool clocked = o.sensor_seconds > 0.0;
  r.clock_before.status = r.clock_after.status = CLOCK_OFF;
  if (clocked) r.clock_before = measure_clock();
  r.cpu_start = current_cpu();
  // At the same place of the stack in every process, copies included.
  auto run = [&] {
    return whet ? whetstone(a, seconds, o.seconds)
                : dhrystone(a, b, seconds, o.seconds);
  };
  int status = at_stack_offset(run);
  r.cpu_end = current_cpu();
  if (clocked) r.clock_after = measure_clock();
  // A reading refused after a pass stops the run as if its time were up;
  // its seconds are then no measurement.
  if (status == BENCH_OK && timed_control_clock_refused()) {
    status = BENCH_NO_CLOCK;
  }
  if (status < 0) {
    before_message();
    report_benchmark_failure(kProgram, info.title, status);
    if (status == BENCH_NO_MEMORY) {
      r.status = RUN_FAILED;
      r.problem = benchmark_failure_text(status);
      return Outcome::no_memory;
    }
    r.passes = timed_control_passes();
    r.status = RUN_NO_CLOCK;
    return Outcome::no_clock;
  }
  r.passes = timed_control_passes();
  r.seconds = seconds;
  r.score = whet ? a / 1e6 : a;  // flops to MIPS; VAX MIPS as they are
  if (!whet) r.per_second = b / seconds;
  r.windows = window_figures(timed_control_readings());
  const RunSpan span = timed_control_span();
  r.wall_start = span.wall_start;
  r.wall_end = span.wall_end;
  r.cpu_share = span.cpu_seconds / wall_seconds(r);
  r.timeline = timeline_of(timed_control_readings(), timed_control_origin(),
                           info.unit_per_pass);
  if (r.windows.peak_rate) r.peak = *r.windows.peak_rate * info.unit_per_pass;
  mark(info, o, r);
  return Outcome::ran;
}
