// cpubench-timed --sweep: the plan, each step's preparation, and the
// restore.
#include "sweep.h"

#include <time.h>

#include <cstdio>

#include "cpus.h"
#include "guardian.h"
#include "signals.h"
#include "sysfs.h"

namespace {

// Points at a Sweep that someone else owns. It has to be set back to null before that Sweep goes
// away.
Sweep* active = nullptr;

double monotonic_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Sleeps `seconds`, or until a signal stops the sweep.
void pause_for(double seconds) {
  // A fixed end on the monotonic clock keeps the total right however many slices are cut short,
  // and setting the system time does not move it.
  const double until = monotonic_seconds() + seconds;
  for (;;) {
    const double left = until - monotonic_seconds();
    if (left <= 0.0 || caught_signal() != 0) return;
    // Short slices bound the delay when a signal arrives just after the test above. They also keep
    // tv_nsec below one second, as nanosleep requires.
    const double slice = left < 0.1 ? left : 0.1;
    timespec pause{0, static_cast<long>(slice * 1e9)};
    nanosleep(&pause, nullptr);
  }
}

std::string joined(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    text += (i == 0 ? "" : ", ") + items[i];
  }
  return text;
}

// --cool-to: until the hottest zone is at or below it, or the limit.
void cool_down(const Sweep& s, SweepStep& step) {
  const double start = monotonic_seconds();
  for (;;) {
    const Hottest h = read_hottest();
    // Noted before either test, so that the time waited is right on every way out.
    step.cool_seconds = monotonic_seconds() - start;
    // With no readable zone the temperature is NAN, which does not count as cool: the wait then
    // runs on to its limit.
    if (!std::isnan(h.c) && h.c <= s.cool_to) {
      step.cooled = true;
      return;
    }
    if (step.cool_seconds >= kMostCoolSeconds || caught_signal() != 0) return;
    pause_for(0.5);
  }
}

}  // namespace

Hottest read_hottest() {
  Hottest h;
  std::vector<std::string> zones;
  if (!list_numbered(kThermalDir, "thermal_zone", zones).ok()) return h;
  for (const std::string& zone : zones) {
    const std::string dir = std::string(kThermalDir) + zone + "/";
    long milli_c = 0;
    // A reading outside what a zone can be is no temperature.
    if (!read_whole(dir + "temp", milli_c).ok() || milli_c < -40000 ||
        milli_c > 150000) {
      continue;
    }
    const double c = static_cast<double>(milli_c) / 1000.0;
    // The NAN test lets the first accepted zone in. Of two equally hot zones the one listed first
    // stays.
    if (!std::isnan(h.c) && c <= h.c) continue;
    h.zone = zone;
    h.c = c;
    const SystemValue type = read_system_value(dir + "type");
    h.type = type.ok() ? type.text : "";
  }
  return h;
}

Sweep plan_sweep(const TimedOptions& o, const std::vector<int>& cpus,
                 std::string& refusal) {
  Sweep s;
  refusal = plan_clusters(o, cpus, s.clusters);
  if (!refusal.empty()) return s;
  s.cool_to = o.cool_to;
  // Without a zone to read, cool_down would wait its full 300 s before each step, so the option is
  // refused up front.
  if (!std::isnan(o.cool_to) && std::isnan(read_hottest().c)) {
    refusal = std::string(kProgram) +
              ": --cool-to: no thermal zone can be read under " +
              system_path(kThermalDir);
    return s;
  }
  for (std::size_t i = 0; i < s.clusters.size(); ++i) {
    const SweepCluster& c = s.clusters[i];
    std::string problem;
    // One entry is added per cluster, in the same order. The report relies on saved[i] belonging
    // to clusters[i].
    s.saved.push_back(save_policy(c.policy, c.method, problem));
    if (!problem.empty()) {
      refusal = std::string(kProgram) + ": --sweep: cannot read " + problem +
                ", which it must put back";
      return s;
    }
    for (long khz : c.steps_khz) {
      SweepStep step;
      step.cluster = i;
      step.khz = khz;
      s.steps.push_back(step);
    }
  }
  const std::vector<std::string> files = unwritable(s.saved);
  if (!files.empty()) {
    refusal = std::string(kProgram) + ": --sweep needs to write " +
              joined(files) +
              ", which this user may not: run it as root (su, or sudo)";
    return s;
  }
  // Three sensor periods: with sensor_seconds at 0.5 the runs start 1.5 s after the step took.
  s.settle_seconds = o.energy ? 3.0 * o.sensor_seconds : 0.0;
  return s;
}

std::vector<int> step_cpus(const Sweep& s) {
  std::vector<int> cpus;
  for (const SweepStep& step : s.steps) {
    cpus.push_back(s.clusters[step.cluster].cpu);
  }
  return cpus;
}

bool guard_sweep(Sweep& s) {
  s.guarded = start_guardian(s.saved);
  return s.guarded;
}

bool prepare_step(Sweep& s, SweepStep& step) {
  const SweepCluster& c = s.clusters[step.cluster];
  // Leaves step.check at "not reached", which sets a sweep that was stopped apart from a step that
  // did not take.
  if (!s.guarded || caught_signal() != 0) return false;
  // The loop's clock and the gauge's power are those of the step's CPU.
  if (!pin_to_cpu(c.cpu)) {
    step.check.status = STEP_NOT_SET;
    step.check.detail = "cannot run on CPU " + std::to_string(c.cpu);
    return false;
  }
  if (!std::isnan(s.cool_to)) cool_down(s, step);
  step.start = read_hottest();
  // The wait may have ended because of a signal. This is the last look before settings are
  // changed.
  if (caught_signal() != 0) return false;
  s.written = true;  // from here on there is something to put back
  std::string file;
  // `written` is set before this call because the first of two writes can succeed and the second
  // be refused, and the first must then be put back too.
  const int err = set_step(c, step.khz, file);
  if (err != 0) {
    // After a refused write there is nothing to wait for, so the state is read once. The error
    // number alone makes judge_step answer "not set"; the readings add to the detail.
    StepReading r = read_step(c);
    r.write_error = err;
    r.write_file = file;
    step.check = judge_step(step.khz, c.method, r);
  } else {
    step.check = check_step(c, step.khz);
  }
  if (step.check.status != STEP_SET) {
    // The step gets its end temperature here, since its runs will not start.
    step.end = read_hottest();
    return false;
  }
  pause_for(s.settle_seconds);
  // A signal during the settle time stops the runs although the check says the step was set.
  return caught_signal() == 0;
}

void finish_step(SweepStep& step) { step.end = read_hottest(); }

bool restore_sweep(Sweep& s) {
  if (s.restored_all) return true;
  // Marked before the work starts, so that a second call from another way out neither writes nor
  // prints again.
  s.restored_all = true;
  // If no step was written, `restored` stays empty and the rest only ends the guardian.
  if (s.written) s.restored = restore_policies(s.saved);
  bool ok = true;
  for (const RestoredFile& r : s.restored) {
    if (r.ok()) continue;
    std::fprintf(stderr, "%s\n", restore_failure_line(r).c_str());
    ok = false;
  }
  std::fflush(stderr);
  // The guardian goes last: until the files are put back it still has to cover the death of this
  // process.
  stop_guardian();
  return ok;
}

Sweep* active_sweep() { return active; }
void set_active_sweep(Sweep* s) { active = s; }
