// cpubench-timed: the text summary that follows the benchmarks' own lines.
#include <cstring>

#include "timed.h"

void print_timed_summary(std::FILE* out, const TimedOptions& options,
                         const std::vector<TimedRun>& runs) {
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
      if (std::strcmp(r.benchmark, b.name) != 0) continue;
      std::fprintf(out, "  run %d: ", r.index);
      if (r.status == RUN_TOO_SHORT) {
        std::fprintf(out, "too short, %.2f CPU seconds; left out\n", r.seconds);
      } else {
        std::fprintf(out, "%.2f %s, %s", r.score, b.unit,
                     run_status_name(r.status));
        if (r.status == RUN_INVALID) {
          std::fprintf(out, " (%s); left out", r.problem.c_str());
        }
        std::fprintf(out, "\n");
      }
    }
    if (s.runs == 0) continue;
    std::fprintf(out, "  %s: median %.2f, min %.2f, max %.2f, spread ", b.unit,
                 s.score.median, s.score.min, s.score.max);
    if (s.runs == 1) {
      std::fprintf(out, "n/a\n");
    } else {
      std::fprintf(out, "%.2f %%\n", s.score.cv_percent);
    }
    if (s.unstable) {
      std::fprintf(out,
                   "  warning: the %s scores spread by more than %.0f %%; the "
                   "figures are unstable.\n"
                   "  Run on an idle machine, pin to one core with taskset, "
                   "and use the performance governor.\n",
                   b.title, kUnstablePercent);
    }
  }
  std::fprintf(out, "\nBuilt with %s, flags %s, for %s\n",
               build_compiler().c_str(), build_flags().c_str(),
               build_arch().c_str());
}
