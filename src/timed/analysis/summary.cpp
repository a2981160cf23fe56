// cpubench-timed: one benchmark's figures over its runs, computed once for
// every report.
#include "summary.h"

#include <algorithm>
#include <cmath>

// Turns timed runs into the figures the reports quote. summarise gathers each benchmark's scores,
// leaving out copies run at once, and reduces them to a spread. Copies take another path:
// copy_rounds groups them into rounds with a summed rate, and summarise_copies reduces the rounds.
// headlines chooses between the two paths by its copies argument. Benchmarks are matched by their
// address in timed_benchmarks, and summaries and rounds keep pointers into the caller's runs, so
// that vector must outlive them unchanged.
double wall_rate(const TimedRun& r) {
  return static_cast<double>(r.passes) * r.benchmark->unit_per_pass /
         wall_seconds(r);
}

namespace {

FigureSummary figure(const std::vector<double>& values) {
  FigureSummary f;
  f.runs = static_cast<int>(values.size());
  // spread_of needs at least one value; without any, runs stays 0 and the zeros in the spread are
  // no figure.
  if (values.empty()) return f;
  f.spread = spread_of(values);
  // A single value has no spread to judge, and one of exactly kUnstablePercent still passes.
  f.unstable = f.runs > 1 && f.spread.cv_percent > kUnstablePercent;
  return f;
}

}  // namespace

std::vector<BenchmarkSummary> summarise(const std::vector<TimedRun>& runs) {
  std::vector<BenchmarkSummary> out;
  for (const BenchmarkInfo& b : timed_benchmarks) {
    BenchmarkSummary s;
    s.benchmark = &b;
    bool any = false;
    std::vector<double> sustained, peak;
    for (const TimedRun& r : runs) {
      if (r.benchmark != &b || r.copies > 1) continue;
      any = true;
      // Tallied ahead of the counts() filter, so that a failed check shows even where the run adds
      // nothing to the figures.
      if (r.status == RUN_INVALID) ++s.invalid;
      if (!counts(r)) continue;
      ++s.runs;
      s.passes += r.passes;
      s.seconds += r.seconds;
      sustained.push_back(r.score);
      if (r.peak) peak.push_back(*r.peak);
      if (r.windows.disturbed) ++s.disturbed;
      // The strict comparison keeps the earliest run when two share the lowest trend.
      if (r.windows.trend &&
          (!s.slowest_trend || *r.windows.trend < *s.slowest_trend)) {
        s.slowest_trend = r.windows.trend;
        s.slowest = &r;
      }
    }
    // A benchmark whose runs all failed to count still gets its summary, with runs at 0.
    if (!any) continue;
    s.sustained = figure(sustained);
    s.peak = figure(peak);
    s.slowdown = s.slowest_trend && *s.slowest_trend < kSlowdownRatio;
    out.push_back(s);
  }
  return out;
}

std::vector<TimedRun> runs_on(const std::vector<TimedRun>& runs,
                              const std::vector<int>& cpus) {
  std::vector<TimedRun> out;
  for (const TimedRun& r : runs) {
    for (int cpu : cpus) {
      // There is no break after a match, so a CPU listed twice would copy its runs twice.
      if (r.cpu == cpu) out.push_back(r);
    }
  }
  return out;
}

namespace {

// The rate of a copy alone on `cpu` (-1: not pinned), if it counts.
std::optional<double> alone_rate(const CopyRound& round, int cpu) {
  for (const TimedRun* a : round.alone) {
    if (a->cpu != cpu) continue;
    if (counts(*a)) return wall_rate(*a);
    // The first run on that CPU decides: when it does not count, no later one stands in.
    break;
  }
  return std::nullopt;
}

}  // namespace

std::vector<CopyRound> copy_rounds(const std::vector<TimedRun>& runs,
                                   int copies) {
  std::vector<CopyRound> out;
  for (const BenchmarkInfo& b : timed_benchmarks) {
    std::vector<const TimedRun*> alone;  // those before the next round
    for (const TimedRun& r : runs) {
      if (r.copies == 0 || r.benchmark != &b) continue;
      if (r.copies == 1 && copies != 1) {
        // A new round index drops the lone copies left from a round that never reached its copies.
        if (!alone.empty() && alone.back()->index != r.index) alone.clear();
        alone.push_back(&r);
        continue;
      }
      // Copy 1 opens the round and later copies join the last one opened, so runs must hold each
      // round's copies in order, copy 1 first.
      if (r.copy == 1) {
        CopyRound round;
        round.benchmark = &b;
        round.round = r.index;
        round.copies = r.copies;
        for (const TimedRun* a : alone) {
          if (a->index == r.index) round.alone.push_back(a);
        }
        round.single = round.alone.empty() ? nullptr : round.alone.front();
        alone.clear();
        out.push_back(round);
      }
      CopyRound& round = out.back();
      round.runs.push_back(&r);
      if (!counts(r)) ++round.failed;
    }
  }
  for (CopyRound& round : out) {
    round.cpus = round.runs.front()->copy_cpus;
    // One failed copy leaves every figure of the round empty, since a partial sum would pass for
    // the whole.
    if (round.failed > 0) continue;
    // Started together; each copy's rate holds over its whole run, so the
    // sum of their wall rates is their work in the span they shared.
    double sum = 0.0, first_end = INFINITY, last_start = -INFINITY;
    double alone_sum = 0.0, longest = 0.0;
    bool all_alone = !round.alone.empty();
    for (const TimedRun* r : round.runs) {
      sum += wall_rate(*r);
      const std::optional<double> alone = alone_rate(round, r->cpu);
      all_alone = all_alone && alone;
      if (alone) alone_sum += *alone;
      first_end = std::min(first_end, r->wall_end);
      last_start = std::max(last_start, r->wall_start);
      longest = std::max(longest, wall_seconds(*r));
    }
    round.aggregate = sum;
    round.longest = longest;
    // Latest start to earliest end: starts at 0 and 0.5 with ends at 10 and 10.4 give 9.5; without
    // overlap it is 0.
    round.together = std::max(0.0, first_end - last_start);
    if (all_alone) {
      // A CPU with two copies weighs twice. Two copies with lone rates 100 and 60 give a reference
      // of 80; a sum of 144 then scales by 1.8.
      round.reference = alone_sum / static_cast<double>(round.runs.size());
      round.scaling = sum / *round.reference;
    }
  }
  return out;
}

std::vector<Headline> headlines(const std::vector<TimedRun>& runs,
                                const std::vector<int>& cpus, int copies) {
  std::vector<Headline> out;
  if (copies > 0) {
    const std::vector<CopiesSummary> all =
        summarise_copies(copy_rounds(runs, copies));
    for (const BenchmarkInfo& b : timed_benchmarks) {
      // A benchmark stopped before its first round still has its line,
      // without a figure, as one whose runs were all stopped has.
      const bool ran = std::any_of(
          runs.begin(), runs.end(),
          [&](const TimedRun& r) { return r.benchmark == &b && r.copies > 0; });
      if (!ran) continue;
      Headline h;
      h.benchmark = &b;
      h.figure = "aggregate";
      h.copies = copies;
      for (const CopiesSummary& s : all) {
        if (s.benchmark != &b) continue;
        h.value = s.aggregate;
        h.copies = s.copies;
        h.processes = s.aggregate.runs * s.copies;  // each copy a process
      }
      out.push_back(h);
    }
    return out;
  }
  // -1 stands for one pass over all runs, whatever their CPU.
  const std::vector<int> each = cpus.empty() ? std::vector<int>{-1} : cpus;
  for (int cpu : each) {
    for (const BenchmarkSummary& s :
         summarise(cpu < 0 ? runs : runs_on(runs, {cpu}))) {
      Headline h;
      h.benchmark = s.benchmark;
      h.figure = "sustained";
      h.cpu = cpu;
      h.value = s.sustained;
      h.processes = s.runs > 0 ? 1 : 0;  // the runs of this process
      out.push_back(h);
    }
  }
  return out;
}

std::vector<CopiesSummary> summarise_copies(
    const std::vector<CopyRound>& rounds) {
  std::vector<CopiesSummary> out;
  for (const BenchmarkInfo& b : timed_benchmarks) {
    CopiesSummary s;
    s.benchmark = &b;
    std::vector<double> aggregate, scaling;
    for (const CopyRound& r : rounds) {
      if (r.benchmark != &b) continue;
      s.copies = r.copies;
      if (r.aggregate) aggregate.push_back(*r.aggregate);
      if (r.scaling) scaling.push_back(*r.scaling);
    }
    if (s.copies == 0) continue;
    s.aggregate = figure(aggregate);
    s.scaling = figure(scaling);
    out.push_back(s);
  }
  return out;
}
