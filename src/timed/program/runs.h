// The runs of a schedule, in this process or as copies, with the progress
// line and each run's time at each frequency; with --sweep, once a step.
#pragma once

#include <vector>

#include "environment.h"
#include "run.h"
#include "run_settings.h"
#include "schedule.h"
#include "sweep.h"

// What the runs are given.
struct RunPlan {
  const TimedOptions* options = nullptr;
  Schedule schedule;
  const Environment* environment = nullptr;  // read before the runs
  bool sensors = false;    // the sampler runs: read time_in_state too
  Sweep* sweep = nullptr;  // --sweep: each_cpu is a step's CPU each
};

// Why the runs stopped before their end, if they did.
enum class Stop { none, failed, cannot_write };

// The runs, as the plan asks for them, until one must stop them (a signal
// stops them with Stop::none); what finished is in `runs`.
Stop run_plan(const RunPlan& p, std::vector<TimedRun>& runs);
