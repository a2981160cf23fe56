// cpubench-timed --sweep: the plan of a sweep, what each step did, and
// the settings found and put back.  The order on every way out: every
// file the sweep will write is read and kept, a guardian holding them is
// started, and only then is a step written; this process puts them back
// at its end, on an error and after a signal, and the guardian when this
// process dies first.
#pragma once

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "run_settings.h"
#include "settings.h"
#include "steps.h"

// The longest wait of --cool-to before a step; past it the step starts
// all the same, and the report says how hot.
constexpr double kMostCoolSeconds = 300.0;

// The hottest thermal zone at one moment: its folder, type and °C.
struct Hottest {
  std::string zone;  // "thermal_zone1", or "" where none could be read
  std::string type;  // "cpu-1-0"
  double c = NAN;
};
Hottest read_hottest();

// One step of one cluster, as it went.
struct SweepStep {
  std::size_t cluster = 0;  // of Sweep::clusters
  long khz = 0;
  StepCheck check;
  // With --cool-to: the seconds waited, and whether the zone came down.
  double cool_seconds = NAN;
  bool cooled = false;
  Hottest start, end;  // the hottest zone before the runs and after them
  // The step's runs, as indices of the runs: [first_run, end_run).
  std::size_t first_run = 0;
  std::size_t end_run = 0;
};

struct Sweep {
  std::vector<SweepCluster> clusters;
  std::vector<SweepStep> steps;  // cluster by cluster, each lowest first
  std::vector<SavedPolicy> saved;
  std::vector<RestoredFile> restored;  // once put back
  bool guarded = false;                // the guardian runs
  bool written = false;                // a step was written
  bool restored_all = false;           // this process put everything back
  double cool_to = NAN;
  // With --energy: seconds after a step took before its runs, for the
  // gauge's and the rails' readings to come from the new clock.
  double settle_seconds = 0.0;
};

// The clusters and steps of the options, each policy's settings read, and
// the files checked for write permission, before anything is touched.
// `refusal` is the line of a sweep that cannot run (exit 2), or "".
Sweep plan_sweep(const TimedOptions& o, const std::vector<int>& cpus,
                 std::string& refusal);

// The CPU of each step, in order: the runs the plan reserves room for.
std::vector<int> step_cpus(const Sweep& s);

// Starts the guardian over the saved settings; false when it cannot
// start, and then nothing is written.
bool guard_sweep(Sweep& s);

// Before a step's runs, pinned to its CPU: the wait of --cool-to, the
// writes, the check, and the settle time; true when the step took and its
// runs may start.
bool prepare_step(Sweep& s, SweepStep& step);
// After them: the hottest zone.
void finish_step(SweepStep& step);

// Puts every setting back, once, and ends the guardian; prints a line on
// standard error for each file that failed, and returns false if one did.
bool restore_sweep(Sweep& s);

// The sweep in progress, for a way out that has no hold of it (an
// allocation that failed, an early return): restored there too.  Null
// when there is none.
Sweep* active_sweep();
void set_active_sweep(Sweep* s);
