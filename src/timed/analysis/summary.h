// cpubench-timed: the figures of a set of runs, computed once for every
// report.
#pragma once

#include <cmath>
#include <optional>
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
  int disturbed = 0;  // counted runs flagged as disturbed
  // The lowest trend of the counted runs, and the run that has it; none
  // where no counted run has a trend.
  std::optional<double> slowest_trend;
  const TimedRun* slowest = nullptr;
  bool slowdown = false;  // slowest_trend below kSlowdownRatio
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
  const TimedRun* single = nullptr;  // the first copy alone, if it ran
  // One copy alone on each CPU of the round (one, not pinned, without
  // --cpu), measured in the same round before the copies.
  std::vector<const TimedRun*> alone;
  std::vector<const TimedRun*> runs;  // the copies, in copy order
  int failed = 0;                     // copies that are not checked
  int cpus = 0;                       // the CPUs the copies had
  // The copies' work over the wall time they ran, summed: copies that share
  // a CPU give no more than it.  None if any copy failed, as for the
  // figures below.
  std::optional<double> aggregate;
  // The rate of one copy alone that the scaling is taken against: the
  // mean, over the copies, of the rate of a copy alone on each one's CPU;
  // none if one of them did not count, and in a round of one copy.
  std::optional<double> reference;
  // The aggregate over the reference: N copies on N CPUs give at most N,
  // however the CPUs differ.
  std::optional<double> scaling;
  std::optional<double> together;  // wall seconds in which all of them ran
  std::optional<double> longest;   // of the copy that ran longest
};

// A run's work over its wall time, in the score's unit: what it gave the
// world, whatever share of a CPU it had.
double wall_rate(const TimedRun& r);
// The rounds of `runs`: each round of more than one copy with the copies
// alone before it; with `copies` 1, each copy is a round of its own.
std::vector<CopyRound> copy_rounds(const std::vector<TimedRun>& runs,
                                   int copies = 0);

// The aggregate and the scaling of one benchmark's rounds.
struct CopiesSummary {
  const BenchmarkInfo* benchmark;
  int copies = 0;
  FigureSummary aggregate;
  FigureSummary scaling;
};
std::vector<CopiesSummary> summarise_copies(
    const std::vector<CopyRound>& rounds);

// The figure to quote for one benchmark (on one CPU, with --cpu): the
// median sustained score of its runs, or with copies the median aggregate
// of its rounds; how many runs and processes it stands on; their spread.
struct Headline {
  const BenchmarkInfo* benchmark = nullptr;
  const char* figure = "";  // "sustained" or "aggregate"
  int cpu = -1;             // with --cpu, the CPU; else -1
  FigureSummary value;
  int processes = 0;
  int copies = 0;  // copies a round, for an aggregate
};
std::vector<Headline> headlines(const std::vector<TimedRun>& runs,
                                const std::vector<int>& cpus, int copies);
