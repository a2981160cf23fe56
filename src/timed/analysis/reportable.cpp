// cpubench-timed: the rules of a reportable figure.
#include "reportable.h"

#include <algorithm>
#include <cmath>

#include "stats.h"

namespace {

// The runs that a figure of one benchmark and CPU stands on: those in this
// process, and the one copy alone of each round.
bool single(const TimedRun& r) { return r.copies <= 1; }

}  // namespace

double sustained_spread(const std::vector<TimedRun>& runs,
                        const BenchmarkInfo& b, int cpu) {
  std::vector<double> scores;
  for (const TimedRun& r : runs) {
    if (r.benchmark == &b && r.cpu == cpu && single(r) &&
        r.status == RUN_CHECKED && std::isfinite(r.score)) {
      scores.push_back(r.score);
    }
  }
  // A single score has no spread. The negative value stays below the bound that reportable_misses
  // compares with, so a group with one checked run is reported for its run count and not for its
  // spread.
  if (scores.size() < 2) return -1.0;
  return spread_of(scores).cv_percent;
}

std::vector<ReportableMiss> reportable_misses(const Measurements& m,
                                              Charger charger) {
  std::vector<ReportableMiss> misses;
  // Appends a miss and hands it back for the caller to fill in. The reference lasts only until the
  // next call, because another push_back may move the vector's elements.
  const auto miss = [&misses](ReportableRule rule,
                              double limit = 0.0) -> ReportableMiss& {
    misses.push_back({});
    misses.back().rule = rule;
    misses.back().limit = limit;
    return misses.back();
  };
  if (m.options.seconds < kReportableSeconds)
    miss(MISSED_SECONDS, kReportableSeconds).value = m.options.seconds;
  // Each benchmark and CPU that ran, in the order they first ran.
  std::vector<std::pair<const BenchmarkInfo*, int>> groups;
  for (const TimedRun& r : m.runs) {
    const std::pair<const BenchmarkInfo*, int> g{r.benchmark, r.cpu};
    // A run without a benchmark makes no group, since g.first is dereferenced below for the
    // spread.
    if (single(r) && r.benchmark != nullptr &&
        std::find(groups.begin(), groups.end(), g) == groups.end()) {
      groups.push_back(g);
    }
  }
  for (const auto& g : groups) {
    std::size_t checked = 0;
    for (const TimedRun& r : m.runs) {
      if (r.benchmark == g.first && r.cpu == g.second && single(r) &&
          r.status == RUN_CHECKED)
        ++checked;
    }
    // Groups come from runs of any status, so one with no checked run still gets here, with a
    // count of 0. Two checked runs give count 2 against limit 3; three pass.
    if (checked < static_cast<std::size_t>(kReportableRuns)) {
      ReportableMiss& few = miss(MISSED_CHECKED_RUNS, kReportableRuns);
      few.count = checked;
      few.benchmark = g.first;
      few.cpu = g.second;
    }
    const double spread = sustained_spread(m.runs, *g.first, g.second);
    if (spread > kReportableSpread) {
      ReportableMiss& wide = miss(MISSED_SPREAD, kReportableSpread);
      wide.value = spread;
      wide.benchmark = g.first;
      wide.cpu = g.second;
    }
  }
  // These counts take in every run, the copies of a round too, unlike the groups above. A CPU
  // share that is NaN is not counted as shared.
  std::size_t unchecked = 0, shared = 0;
  for (const TimedRun& r : m.runs) {
    if (r.status != RUN_CHECKED) ++unchecked;
    if (std::isfinite(r.cpu_share) && r.cpu_share < kSharedCpu) ++shared;
  }
  if (unchecked > 0) miss(MISSED_UNCHECKED).count = unchecked;
  if (m.signal != 0) miss(MISSED_INTERRUPTED);
  if (m.environment != nullptr && !m.environment->root.empty()) {
    miss(MISSED_FAKE_ROOT);
  }
  if (charger == CHARGER_ON) miss(MISSED_ON_CHARGER);
  if (charger == CHARGER_NOT_KNOWN) miss(MISSED_CHARGER_NOT_KNOWN);
  if (shared > 0) miss(MISSED_SHARED_CPU, kSharedCpu).count = shared;
  return misses;
}
