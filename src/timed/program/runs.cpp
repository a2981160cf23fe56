// The runs of a schedule (runs.h).
#include "runs.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "copies.h"
#include "cpus.h"
#include "diagnostics.h"
#include "reportable.h"
#include "sampler.h"
#include "sensors.h"
#include "signals.h"

namespace {

// One line a run on standard error, when it is a terminal.
struct Progress {
  bool shown = isatty(STDERR_FILENO) == 1;
  int done = 0;
};

// "Whetstone run 2 of 3"; a run past those asked for, which only
// --reportable adds while the spread is too wide, "run 4 of at most 8".
std::string run_name(const Schedule& s, const char* benchmark, int i) {
  return std::string(benchmark) + " run " + std::to_string(i) + " of " +
         (i > s.repeat ? "at most " + std::to_string(runs_at_most(s))
                       : std::to_string(s.repeat));
}

void show_progress(Progress& progress, const RunPlan& p, const BenchmarkInfo& b,
                   int i, int cpu) {
  if (!progress.shown) return;
  const Schedule& s = p.schedule;
  const std::size_t total = runs_asked(s);
  // Past the runs planned, the count of them goes on alone.
  ++progress.done;
  if (static_cast<std::size_t>(progress.done) <= total) {
    std::fprintf(stderr, "[%d/%zu] ", progress.done, total);
  } else {
    std::fprintf(stderr, "[%d] ", progress.done);
  }
  std::fprintf(stderr, "%s, %g CPU seconds", run_name(s, b.name, i).c_str(),
               p.options->seconds);
  if (cpu >= 0) std::fprintf(stderr, ", CPU %d", cpu);
  if (s.copies > 0) std::fprintf(stderr, ", 1 and %d copies", s.copies);
  std::fprintf(stderr, "\n");
}

// Each policy's time_in_state, then each cooling device's
// time_in_state_ms, outside any timed region, when the sensors are on:
// read before and after each run, for its time at each frequency and
// each cooling state.
std::vector<TimeInState> time_in_state(const RunPlan& p) {
  std::vector<TimeInState> tables;
  if (!p.sensors) return tables;
  for (const Policy& policy : p.environment->policies)
    tables.push_back(read_time_in_state(policy.name));
  for (const CoolingDevice& c : p.environment->cooling)
    tables.push_back(read_cooling_time_in_state(c.name));
  return tables;
}

// One copy alone on each CPU of Schedule::alone_on (one, not pinned,
// without --cpu), then all of them at once, each round's lines flushed as
// it ends, as a run's are.
Stop run_copy_round(const RunPlan& p, const BenchmarkInfo& b, int i,
                    std::vector<TimedRun>& runs) {
  const Schedule& s = p.schedule;
  bool written = true;
  std::vector<std::vector<int>> alone;
  for (int cpu : s.alone_on) alone.push_back({cpu});
  if (alone.empty()) alone.push_back({});
  const auto round = [&](int copies, const std::vector<int>& cpus) {
    const std::vector<TimeInState> before = time_in_state(p);
    const std::size_t first_run = runs.size();
    sampler_run_starts(run_name(s, b.title, i), p.options->seconds, copies);
    const bool started = run_copies(b, i, copies, cpus, *p.options, runs);
    sampler_run_ends("");
    if (output_failed(stdout)) written = false;
    const std::vector<TimeInState> after = time_in_state(p);
    for (std::size_t k = first_run; k < runs.size(); ++k) {
      runs[k].time_in_state_before = before;
      runs[k].time_in_state_after = after;
    }
    return started;
  };
  bool started = true;
  for (const std::vector<int>& cpu : alone) {
    if (caught_signal() != 0 || !written) break;
    started = started && round(1, cpu);
  }
  if (started && written && s.copies > 1 && caught_signal() == 0)
    started = round(s.copies, s.cpus);
  if (!written) return Stop::cannot_write;
  if (!started) {
    print_failure(kProgram, "cannot start the copies");
    return Stop::failed;
  }
  return Stop::none;
}

// A run's rate as the progress line shows it, or "" without one.
std::string rate_text(const BenchmarkInfo& b, const TimedRun& r) {
  if (r.status != RUN_CHECKED) return "";
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.2f %s", r.score, b.unit);
  return buf;
}

// Run i of benchmark b, pinned to `cpu` unless it is -1: pinned again
// before every run, since anyone may move the process between runs.
Stop run_one(const RunPlan& p, const BenchmarkInfo& b, int i, int cpu,
             std::vector<TimedRun>& runs) {
  if (p.schedule.copies > 0) return run_copy_round(p, b, i, runs);
  if (cpu >= 0 && !pin_to_cpu(cpu)) {
    print_failure(kProgram, "cannot run on CPU %d", cpu);
    return Stop::failed;
  }
  TimedRun r;
  r.cpu = cpu;
  r.time_in_state_before = time_in_state(p);
  sampler_run_starts(run_name(p.schedule, b.title, i), p.options->seconds, 0);
  const Outcome outcome = run_benchmark(b, i, *p.options, r);
  sampler_run_ends(rate_text(b, r));
  r.time_in_state_after = time_in_state(p);
  runs.push_back(r);
  // What finished is kept, whatever comes next; a report that cannot be
  // written ends the runs at once.
  if (output_failed(stdout)) return Stop::cannot_write;
  return outcome == Outcome::ran ? Stop::none : Stop::failed;
}

Stop run_all(const RunPlan& p, std::vector<TimedRun>& runs) {
  Progress progress;
  const Schedule& s = p.schedule;
  for (int cpu : s.each_cpu) {
    for (const BenchmarkInfo* b : s.benchmarks) {
      for (int i = 1; i <= runs_at_most(s); ++i) {
        const double spread =
            i > s.repeat ? sustained_spread(runs, *b, cpu) : 0.0;
        if (!run_wanted(s, i, spread)) break;
        if (caught_signal() != 0) return Stop::none;
        show_progress(progress, p, *b, i, cpu);
        const Stop stop = run_one(p, *b, i, cpu, runs);
        if (stop != Stop::none) return stop;
      }
    }
  }
  return Stop::none;
}

// --sweep: each step set and checked in turn, then the runs of the plan
// on its cluster's CPU; a step that did not take has none, and the sweep
// goes on.
Stop run_sweep(const RunPlan& p, std::vector<TimedRun>& runs) {
  for (SweepStep& step : p.sweep->steps) {
    if (caught_signal() != 0) break;
    if (!prepare_step(*p.sweep, step)) continue;
    RunPlan at_step = p;
    at_step.schedule.each_cpu = {p.sweep->clusters[step.cluster].cpu};
    step.first_run = runs.size();
    const Stop stop = run_all(at_step, runs);
    step.end_run = runs.size();
    finish_step(step);
    if (stop != Stop::none) return stop;
  }
  return Stop::none;
}

}  // namespace

Stop run_plan(const RunPlan& p, std::vector<TimedRun>& runs) {
  return p.sweep != nullptr ? run_sweep(p, runs) : run_all(p, runs);
}
