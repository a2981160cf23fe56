// cpubench-timed: the figures of a set of runs, computed once for every
// report.
#pragma once

#include <cmath>
#include <vector>

#include "benchmark_info.h"
#include "run.h"
#include "stats.h"

constexpr double kUnstablePercent = 5.0;

struct FigureSummary {
  int runs = 0;  // runs that have the figure
  Spread spread;
  bool unstable = false;  // spread above kUnstablePercent
};

// One benchmark's figures over the runs that count.
struct BenchmarkSummary {
  const BenchmarkInfo* benchmark;
  int runs = 0;     // runs that count
  int invalid = 0;  // runs whose check failed
  unsigned long passes = 0;
  double seconds = 0.0;
  FigureSummary sustained;
  FigureSummary peak;
  int disturbed = 0;           // counted runs flagged as disturbed
  double slowest_trend = NAN;  // the lowest trend of the counted runs
  bool slowdown = false;       // slowest_trend below kSlowdownRatio
};

// One summary for every benchmark that has runs, in benchmark order.  The
// copies of a round of more than one count apart (see CopyRound).
std::vector<BenchmarkSummary> summarise(const std::vector<TimedRun>& runs);

// The runs pinned to one CPU, or to the CPUs of one cluster.
std::vector<TimedRun> runs_on(const std::vector<TimedRun>& runs,
                              const std::vector<int>& cpus);

// A round of copies run at once, with the one copy measured before it.
struct CopyRound {
  const BenchmarkInfo* benchmark;
  int round;  // 1-based
  int copies;
  const TimedRun* single = nullptr;   // the one copy, if it was run
  std::vector<const TimedRun*> runs;  // the copies, in copy order
  int failed = 0;                     // copies that are not checked
  double aggregate = NAN;  // the copies' sustained scores summed; NaN if any
                           // failed
  double scaling = NAN;    // aggregate over the one copy's score
};
std::vector<CopyRound> copy_rounds(const std::vector<TimedRun>& runs);

// The aggregate and the scaling of one benchmark's rounds.
struct CopiesSummary {
  const BenchmarkInfo* benchmark;
  int copies = 0;
  FigureSummary aggregate;
  FigureSummary scaling;
};
std::vector<CopiesSummary> summarise_copies(
    const std::vector<CopyRound>& rounds);
