// cpubench-timed: each benchmark runs for a chosen CPU time, several times,
// and the report says how well the scores repeat; optionally on each of a
// list of CPUs in turn, or as several copies at once.
//
// The steps, in order: the options, the schedule and the limits; then
// what is read and started before the runs, the runs (in this process, or
// as copies), the analysis of what finished, and its report in text or
// JSON.  Each step is a unit of its own (docs/design.md).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "build_info.h"
#include "control.h"
#include "cpus.h"
#include "diagnostics.h"
#include "idle.h"
#include "no_memory.h"
#include "options.h"
#include "output.h"
#include "process_clock.h"
#include "process_limits.h"
#include "provenance.h"
#include "reporting.h"
#include "runs.h"
#include "sampling.h"
#include "schedule.h"
#include "signals.h"

namespace {

int bad_input(const std::string& error) {
  std::fprintf(stderr, "%s\n%s\n", error.c_str(), timed_usage().c_str());
  return EXIT_BAD_INPUT;
}

int print_help_or_version(const TimedOptions& o) {
  if (o.help) {
    print_timed_help(stdout);
  } else {
    std::printf("%s %s\n", kProgram, build_version());
  }
  return output_failed(stdout) ? report_write_failure(kProgram) : EXIT_OK;
}

// The runs of the plan on this machine, with the sensors beside them, and
// their report.
int measure(RunPlan& plan) {
  const TimedOptions& o = *plan.options;
  std::vector<TimedRun> runs;
  runs.reserve(runs_planned(plan.schedule));
  // From here a signal stops the runs and leaves a report; the sampler
  // sets its own handling.
  catch_signals();
  // The guardian of a sweep's settings holds no pipe of the sampler's.
  if (plan.sweep != nullptr && !guard_sweep(*plan.sweep)) {
    return print_failure(kProgram,
                         "--sweep: cannot start the process that "
                         "would put the settings back");
  }
  const Environment environment = read_environment();
  plan.environment = &environment;
  // Before the sampler and the memory of the runs: getprop is a process.
  const Provenance provenance = read_provenance(environment);
  // The sampler starts before the memory that the runs write is set up:
  // what a child shares with its parent costs the parent a page fault at
  // the first write after the fork.
  buffer_beside_progress(o.sensor_seconds);
  // With no gauge and no rail, there is nothing to take a baseline of.
  bool baseline = false;
  if (o.sensor_seconds > 0.0) {
    const std::vector<SensorSource> sources =
        start_sensors(o, plan.schedule, environment);
    baseline = o.energy && energy_to_measure(sources);
    plan.sensors = true;
  }
  if (!timed_control_reserve(kReadingsCapacity)) return out_of_memory();
  std::FILE* out = open_report(o.json);
  if (out == nullptr) return EXIT_FAILED;
  timed_control_set_seconds(o.seconds);
  const Span idle = idle_baseline(baseline ? o.idle_seconds : 0.0);
  const Stop stop = run_plan(plan, runs);
  const SensorSeries sensors = stop_sampler();
  // The device's own settings back before anything else: a failure is
  // told on standard error, and the exit status says it.
  const bool restored = plan.sweep == nullptr || restore_sweep(*plan.sweep);
  if (stop == Stop::cannot_write) return report_write_failure(kProgram);
  const int status = report_runs(out, plan, runs, sensors, provenance,
                                 stop == Stop::none, idle);
  return restored ? status : EXIT_FAILED;
}

int run(int argc, char** argv) {
  timed_control_set_origin(read_monotonic_seconds());  // the time axis's zero
  if (!standard_streams_open()) {
    errno = EBADF;
    return report_write_failure(kProgram);
  }
  const ParsedOptions parsed =
      parse_timed_options(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.ok) return bad_input(parsed.error);
  const TimedOptions& o = parsed.options;
  if (o.help || o.version) return print_help_or_version(o);
  // Every CPU asked for must be one this process may run on: nothing runs
  // otherwise.
  std::vector<int> cpus;
  if (!o.cpu_list.empty()) {
    const std::string problem =
        parse_cpu_list(o.cpu_list, allowed_cpus(), cpus);
    if (!problem.empty())
      return bad_input(std::string(kProgram) + ": --cpu: " + problem);
  }
  RunPlan plan;
  plan.options = &o;
  plan.schedule = make_schedule(o, cpus, allowed_cpus().size());
  if (o.sweep) {
    // Kept past run(), so that main puts it back on every way out.
    static Sweep sweep;
    std::string refusal;
    sweep = plan_sweep(o, plan.schedule.cpus, refusal);
    if (!refusal.empty()) {
      std::fprintf(stderr, "%s\n", refusal.c_str());
      return EXIT_BAD_INPUT;
    }
    plan.schedule.each_cpu = step_cpus(sweep);
    plan.sweep = &sweep;
    set_active_sweep(&sweep);
  }
  if (!within_limits(o, plan.schedule)) return kLimitsRefused;
  return measure(plan);
}

}  // namespace

int main(int argc, char** argv) {
  catch_no_memory();
  // A sweep's settings are put back on every way out that returns here.
  int status = EXIT_FAILED;
  try {
    status = run(argc, argv);
  } catch (const std::bad_alloc&) {
    status = out_of_memory();
  }
  Sweep* sweep = active_sweep();
  return sweep != nullptr && !restore_sweep(*sweep) ? EXIT_FAILED : status;
}
