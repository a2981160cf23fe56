// cpubench-timed: the rules of a reportable figure.
#include "reportable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "stats.h"

namespace {

// The runs that a figure of one benchmark and CPU stands on: those in this
// process, and the one copy alone of each round.
bool single(const TimedRun& r) { return r.copies <= 1; }

std::string percent(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f %%", v);
  return text;
}

std::string where(const BenchmarkInfo& b, int cpu) {
  return std::string(b.title) +
         (cpu >= 0 ? " on CPU " + std::to_string(cpu) : "");
}

std::string count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

double sustained_spread(const std::vector<TimedRun>& runs,
                        const BenchmarkInfo& b, int cpu) {
  // Filtering here, not at the callers, keeps failed or unfinished runs from widening the spread.
  // Benchmarks are told apart by address, so `b` has to be the same object that the runs point to.
  std::vector<double> scores;
  for (const TimedRun& r : runs) {
    if (r.benchmark == &b && r.cpu == cpu && single(r) &&
        r.status == RUN_CHECKED && std::isfinite(r.score)) {
      scores.push_back(r.score);
    }
  }
  // One score has no spread. The negative value can never exceed kReportableSpread, so such a
  // group is reported for too few runs and not for its spread.
  if (scores.size() < 2) return -1.0;
  return spread_of(scores).cv_percent;
}

std::vector<std::string> reportable_misses(const Measurements& m) {
  std::vector<std::string> misses;
  // Exactly kReportableSeconds passes; 5 seconds gives "runs of 5 CPU seconds, below 10".
  if (m.options.seconds < kReportableSeconds) {
    char text[96];
    std::snprintf(text, sizeof text, "runs of %g CPU seconds, below %g",
                  m.options.seconds, kReportableSeconds);
    misses.push_back(text);
  }
  // Each benchmark and CPU that ran, in the order they first ran.
  std::vector<std::pair<const BenchmarkInfo*, int>> groups;
  // Status is not looked at here, so a benchmark whose runs all failed still forms a group and is
  // reported below as "0 checked runs".
  for (const TimedRun& r : m.runs) {
    const std::pair<const BenchmarkInfo*, int> g{r.benchmark, r.cpu};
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
    if (checked < static_cast<std::size_t>(kReportableRuns)) {
      misses.push_back(count(checked, "checked run", "checked runs") + " of " +
                       where(*g.first, g.second) + ", fewer than " +
                       std::to_string(kReportableRuns));
    }
    const double spread = sustained_spread(m.runs, *g.first, g.second);
    // Scores of 100, 104 and 108 have a mean of 104 and a deviation of 4, so a spread of 3.85 %,
    // which is above 3.5 and is listed.
    if (spread > kReportableSpread) {
      misses.push_back("a spread of " + percent(spread) + " in " +
                       where(*g.first, g.second) +
                       "'s sustained scores, above " +
                       percent(kReportableSpread));
    }
  }
  // Unlike the groups above, these two counts take in the copies of a round as well, so one failed
  // copy is enough for a miss.
  std::size_t unchecked = 0, shared = 0;
  for (const TimedRun& r : m.runs) {
    if (r.status != RUN_CHECKED) ++unchecked;
    if (std::isfinite(r.cpu_share) && r.cpu_share < kSharedCpu) ++shared;
  }
  if (unchecked > 0) {
    misses.push_back(count(unchecked, "run", "runs") + " not checked");
  }
  if (m.signal != 0) misses.push_back("interrupted");
  if (m.environment != nullptr && !m.environment->root.empty()) {
    misses.push_back("a fake sysfs root");
  }
  // Without provenance the state counts as not known, which is itself a miss. A state other than
  // the two tested below adds nothing.
  const std::string charger =
      m.provenance != nullptr ? charger_state(*m.provenance) : "not known";
  if (charger == "on a charger") misses.push_back("on a charger");
  if (charger == "not known") misses.push_back("the charger state not known");
  if (shared > 0) {
    char text[96];
    std::snprintf(text, sizeof text, " with a CPU share below %.2f",
                  kSharedCpu);
    misses.push_back(count(shared, "run", "runs") + text);
  }
  return misses;
}

std::string reportable_verdict(const Measurements& m) {
  const std::vector<std::string> misses = reportable_misses(m);
  if (misses.empty()) return "reportable";
  std::string text = "estimate:";
  // The first miss follows a space and later ones "; ", as in "estimate: interrupted; on a
  // charger".
  const char* sep = " ";
  for (const std::string& miss : misses) {
    text += sep + miss;
    sep = "; ";
  }
  return text;
}
