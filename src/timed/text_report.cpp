// cpubench-timed: the text summary that follows the benchmarks' own lines.
#include <cmath>
#include <cstring>

#include "timed.h"

namespace {

// Writes the readable report: for each entry that summarise returns, a heading with the totals,
// one line for each run of that benchmark, then the sustained and peak figures and the warnings.
// The medians, flags and trends arrive already computed, so the code here formats them and picks
// wording. Runs that were left out still get a line with the reason, which explains why the totals
// can cover fewer runs than are listed. The build line comes last, whatever the runs gave.
void print_run(std::FILE* out, const BenchmarkInfo& b, const TimedRun& r) {
  std::fprintf(out, "  run %d: ", r.index);
  switch (r.status) {
    case RUN_TOO_SHORT:
      std::fprintf(out, "too short, %.2f CPU seconds; left out\n", r.seconds);
      return;
    case RUN_NO_CLOCK:
      std::fprintf(out, "no CPU-clock reading, no score; left out\n");
      return;
    case RUN_INTERRUPTED:
      std::fprintf(out, "interrupted after %.2f CPU seconds; left out\n",
                   r.seconds);
      return;
    case RUN_INVALID:
      std::fprintf(out, "invalid (%s); left out\n", r.problem.c_str());
      return;
    case RUN_CHECKED:
      break;
  }
  std::fprintf(out, "sustained %.2f %s, peak ", r.score, b.unit);
  // NaN marks a run without a peak; the line then tells the reader how many windows there were and
  // which run length would give kMinWindows.
  if (std::isnan(r.peak)) {
    std::fprintf(out, "n/a (%d windows; --seconds %.2g gives %d)",
                 r.windows.windows, r.windows.seconds_for_peak, kMinWindows);
  } else {
    std::fprintf(out, "%.2f", r.peak);
  }
  // The trend is a ratio of rates, shown as a signed change: 0.97 prints as -3.0 %.
  if (!std::isnan(r.windows.trend)) {
    std::fprintf(out, ", trend %+.1f %%", (r.windows.trend - 1.0) * 100.0);
  }
  std::fprintf(out, ", checked%s\n", r.windows.disturbed ? ", disturbed" : "");
}

void print_figure(std::FILE* out, const char* figure, const BenchmarkInfo& b,
                  const FigureSummary& f) {
  std::fprintf(out, "  %s %s: ", figure, b.unit);
  // f.runs counts the runs that have this figure, so the peak can be n/a while the sustained score
  // is printed.
  if (f.runs == 0) {
    std::fprintf(out, "n/a\n");
    return;
  }
  std::fprintf(out, "median %.2f, min %.2f, max %.2f, spread ", f.spread.median,
               f.spread.min, f.spread.max);
  // One value has no spread. Its cv_percent stays at 0, and printing that would look like perfect
  // repeatability.
  if (f.runs == 1) {
    std::fprintf(out, "n/a (1 run)\n");
  } else {
    std::fprintf(out, "%.2f %%\n", f.spread.cv_percent);
  }
}

}  // namespace

void print_timed_summary(std::FILE* out, const TimedOptions& options,
                         const std::vector<TimedRun>& runs, int signal) {
  for (const BenchmarkSummary& s : summarise(runs)) {
    const BenchmarkInfo& b = *s.benchmark;
    std::fprintf(out, "\n%s summary: ", b.title);
    if (s.runs == 0) {
      std::fprintf(out, "no run lasted %g CPU seconds with the known results\n",
                   options.seconds);
    } else {
      std::fprintf(out, "%d run%s, %lu pass%s, %.2f CPU seconds\n", s.runs,
                   s.runs == 1 ? "" : "s", s.passes, s.passes == 1 ? "" : "es",
                   s.seconds);
    }
    for (const TimedRun& r : runs) {
      if (std::strcmp(r.benchmark, b.name) == 0) print_run(out, b, r);
    }
    // The run lines come before this test, so a benchmark with no counted run still shows why each
    // was left out.
    if (s.runs == 0) continue;
    print_figure(out, "sustained", b, s.sustained);
    print_figure(out, "peak", b, s.peak);
    if (s.sustained.unstable || s.peak.unstable) {
      std::fprintf(out,
                   "  warning: the %s scores spread by more than %.0f %%; the "
                   "figures are unstable.\n"
                   "  Run on an idle machine, pin to one core with taskset, "
                   "and use the performance governor.\n",
                   b.title, kUnstablePercent);
    }
    if (s.disturbed > 0) {
      std::fprintf(out,
                   "  warning: %d run%s disturbed: the slowest tenth of its "
                   "windows ran below %.0f %% of the fastest tenth.\n",
                   s.disturbed, s.disturbed == 1 ? " was" : "s were",
                   kDisturbedRatio * 100.0);
    }
    // The lowest trend is turned into a loss: 0.92 prints as 8.0 %.
    if (s.slowdown) {
      std::fprintf(out,
                   "  warning: a run slowed by %.1f %% from its first third "
                   "to its last; on a phone that is thermal throttling.\n",
                   (1.0 - s.slowest_trend) * 100.0);
    }
  }
  if (signal != 0) {
    std::fprintf(out,
                 "\nInterrupted by %s: the runs that finished are above.\n",
                 signal_name(signal).c_str());
  }
  std::fprintf(out, "\nBuilt with %s, flags %s, for %s\n",
               build_compiler().c_str(), build_flags().c_str(),
               build_arch().c_str());
}
