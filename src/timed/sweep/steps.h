// cpubench-timed --sweep: the clusters and their frequency steps, setting
// a step, and checking that it took.
#pragma once

#include <string>
#include <vector>

#include "clock_loop.h"
#include "run_settings.h"
#include "settings.h"

// One cluster of a sweep: a cpufreq policy, the CPU its runs are pinned
// to, how its clock is set, and its steps from the lowest up.
struct SweepCluster {
  std::string policy;     // "policy4"
  std::vector<int> cpus;  // its related_cpus
  int cpu = -1;
  SetMethod method = SET_BY_LIMITS;
  std::vector<long> steps_khz;
  // Where the steps came from: "scaling_available_frequencies",
  // "stats/time_in_state" or "--frequencies".
  std::string steps_from;
};

// The frequencies of a scaling_available_frequencies ("300000 576000
// ...", in any order), lowest first, without repeats; empty when one is
// not a frequency.
std::vector<long> parse_frequencies(const std::string& text);

// The steps of a policy with the MHz of --frequencies (none: every step):
// each listed frequency that is one of `steps` to within half a MHz, as the
// policy writes it; all of them, in kHz, where the policy lists no steps.
// Those of `mhz` that match no step are added to `missed`.
std::vector<long> chosen_steps(const std::vector<long>& steps,
                               const std::vector<double>& mhz,
                               std::vector<double>& missed);

// The clusters to sweep: the policies of the CPUs of --cpu (each its own
// policy; two CPUs of one policy are refused), or of every policy on its
// first CPU that this process may run on.  Returns the problem, or "".
std::string plan_clusters(const TimedOptions& o, const std::vector<int>& cpus,
                          std::vector<SweepCluster>& clusters);

// Writes the step: both limits at it, in the order the kernel accepts,
// or the userspace governor (where it is not yet) and scaling_setspeed.
// The errno of a refused write and its file, or 0.
int set_step(const SweepCluster& c, long khz, std::string& file);

// What the kernel and the core said once a step was written.
struct StepReading {
  long min_khz = -1;       // scaling_min_freq, -1 where not read
  long max_khz = -1;       // scaling_max_freq
  long setspeed_khz = -1;  // scaling_setspeed (the setspeed method)
  long hardware_khz = -1;  // cpuinfo_cur_freq, where readable
  ClockReading loop;       // the calibrated loop on the step's CPU
  int write_error = 0;     // the errno of a refused write
  std::string write_file;  // and its file
};
StepReading read_step(const SweepCluster& c);

// The clock measured by the loop, or the hardware's, to within 5 % of the
// step, and the kernel's hardware frequency to within 2 % where it is
// read: a register, not a measurement.
constexpr double kLoopTolerance = 0.05;
constexpr double kHardwareTolerance = 0.02;

enum StepStatus {
  STEP_NOT_REACHED,  // a signal stopped the sweep before it
  STEP_SET,
  STEP_NOT_SET,  // it did not take: `detail` says what was read
};
// "not reached", "set", "not set".
const char* step_status_name(StepStatus s);

struct StepCheck {
  StepStatus status = STEP_NOT_REACHED;
  std::string detail;         // for not set: what was read, and why not
  double measured_mhz = NAN;  // by the loop where it measured, else the
  std::string measured_by;    // hardware's: "loop", "cpuinfo_cur_freq", ""
};

// Whether the step took, from what was read: the values written read
// back, the hardware's frequency where it is readable, and the loop's
// clock where it measured one.
StepCheck judge_step(long khz, SetMethod method, const StepReading& r);

// A reading that the step took, or the check once the settle time is
// over: the kernel and firmware may take a moment to change the clock.
constexpr double kSettleSeconds = 1.0;
StepCheck check_step(const SweepCluster& c, long khz);
