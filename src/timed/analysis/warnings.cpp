// cpubench-timed: the warnings of a set of runs, decided once.
#include "warnings.h"

#include "windows.h"

namespace {

// Decides which warnings a set of runs deserves and fills in their numbers, leaving the wording to
// the reports. Each function covers one level: a benchmark's runs, its summary, a round of copies,
// or a single copy. They share no state, and an empty result means there is nothing to warn of.
Warning warning(WarningKind kind, const BenchmarkInfo* benchmark) {
  Warning w;
  w.kind = kind;
  w.benchmark = benchmark;
  return w;
}

// The spread of fewer than two values is a default or meaningless 0, so it is given as absent.
std::optional<double> spread_of(const FigureSummary& f) {
  if (f.runs < 2) return std::nullopt;
  return f.spread.cv_percent;
}

}  // namespace

std::vector<Warning> run_warnings(const BenchmarkInfo& benchmark,
                                  const std::vector<const TimedRun*>& runs) {
  int shared = 0, moved = 0;
  for (const TimedRun* r : runs) {
    // Only checked runs are tallied; one run can add to both counts.
    if (r->status != RUN_CHECKED) continue;
    if (migrated(*r)) ++moved;
    if (r->cpu_share < kSharedCpu) ++shared;
  }
  std::vector<Warning> out;
  if (shared > 0) {
    Warning w = warning(WARNING_SHARED_CPU, &benchmark);
    w.count = shared;
    w.limit = kSharedCpu;
    out.push_back(w);
  }
  if (moved > 0) {
    Warning w = warning(WARNING_MOVED, &benchmark);
    w.count = moved;
    out.push_back(w);
  }
  return out;
}

std::vector<Warning> figure_warnings(const BenchmarkSummary& s,
                                     const Evidence& slowest) {
  std::vector<Warning> out;
  if (s.runs == 0) return out;  // no figures to warn of
  if (s.sustained.unstable || s.peak.unstable) {
    Warning w = warning(WARNING_UNSTABLE, s.benchmark);
    w.limit = kUnstablePercent;
    w.sustained_spread = spread_of(s.sustained);
    w.peak_spread = spread_of(s.peak);
    out.push_back(w);
  }
  if (s.disturbed > 0) {
    Warning w = warning(WARNING_DISTURBED, s.benchmark);
    w.count = s.disturbed;
    // The ratio becomes a percentage here, as the warning's limit is worded in %.
    w.limit = kDisturbedRatio * 100.0;
    out.push_back(w);
  }
  if (s.slowdown && s.slowest != nullptr && s.slowest_trend) {
    Warning w = warning(WARNING_SLOWDOWN, s.benchmark);
    w.run = s.slowest->index;
    // The trend is a ratio of rates, so 0.85 becomes a fall of 15 %.
    w.percent = (1.0 - *s.slowest_trend) * 100.0;
    w.cpu_share = s.slowest->cpu_share;
    w.evidence = slowest;
    out.push_back(w);
  }
  return out;
}

std::vector<Warning> round_warnings(const CopyRound& round) {
  std::vector<Warning> out;
  // With 4 copies on 2 CPUs the warning carries both numbers; equal numbers give none.
  if (round.copies > round.cpus) {
    Warning w = warning(WARNING_COPIES_SHARED_CPUS, round.benchmark);
    w.count = round.copies;
    w.cpus = round.cpus;
    out.push_back(w);
  }
  return out;
}

std::vector<Warning> copy_warnings(const TimedRun& copy) {
  std::vector<Warning> out;
  if (counts(copy) && migrated(copy)) {
    Warning w = warning(WARNING_COPY_MOVED, copy.benchmark);
    w.copy = copy.copy;
    w.from_cpu = copy.cpu_start;
    w.to_cpu = copy.cpu_end;
    out.push_back(w);
  }
  return out;
}
