// The report of what finished, whatever stopped the runs, and the exit
// status of the run set.
#pragma once

#include <cstdio>
#include <vector>

#include "idle.h"
#include "provenance.h"
#include "run.h"
#include "runs.h"
#include "sampler.h"

// Analyses the runs of the plan with what was read beside them, writes
// the report to `out` in text or JSON, and returns the exit status: that
// of a failed write, 128 + the signal that stopped the runs, EXIT_FAILED
// when they did not finish (`finished` false) or a run failed or none
// counts, else EXIT_OK.
int report_runs(std::FILE* out, const RunPlan& p,
                const std::vector<TimedRun>& runs, const SensorSeries& sensors,
                const Provenance& provenance, bool finished, const Span& idle);
