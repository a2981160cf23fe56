// cpubench-timed --reportable: the rules that a figure to publish meets,
// and which of them a set of runs missed.
#pragma once

#include <vector>

#include "results.h"
#include "schedule.h"

// With the spread and the runs added to bring it down (plan/schedule.h).
constexpr double kReportableSeconds = 10.0;  // CPU seconds of every run
constexpr int kReportableRuns = 3;           // per benchmark and CPU

// The spread (CV, percent) of the sustained scores of the checked runs of
// `b` pinned to `cpu` (-1: unpinned) in this process; negative below two.
double sustained_spread(const std::vector<TimedRun>& runs,
                        const BenchmarkInfo& b, int cpu);

// Each rule that these measurements miss, as a code and its numbers (the
// report's words name it); none for a reportable set.  `charger` is
// whether the device was on a charger during the runs
// (Results::charger_during_runs).
std::vector<ReportableMiss> reportable_misses(const Measurements& m,
                                              Charger charger);
