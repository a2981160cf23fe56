// cpubench-timed's schedule: its decisions, each in one place.
#include "schedule.h"

#include <algorithm>

#include "benchmarks.h"

Schedule make_schedule(const TimedOptions& o, const std::vector<int>& cpus,
                       std::size_t allowed) {
  Schedule s;
  s.cpus = cpus;
  s.copies = o.copies;
  if (s.copies < 0) {  // --copies all: one a CPU asked for, or allowed
    const std::size_t n = cpus.empty() ? allowed : cpus.size();
    // With no CPU listed and none allowed the count is 1, since 0 would mean a schedule without
    // copies.
    s.copies = n > 0 ? static_cast<int>(n) : 1;
  }
  for (const BenchmarkInfo& b : timed_benchmarks) {
    if (b.kind == BENCH_WHETSTONE ? o.whetstone : o.dhrystone)
      s.benchmarks.push_back(&b);
  }
  // With copies, each_cpu keeps its single default entry of -1, so the products below count one
  // pass rather than none.
  if (!cpus.empty() && s.copies == 0) s.each_cpu = cpus;
  s.repeat = o.repeat;
  s.more_runs = o.reportable && s.copies == 0 ? kReportableMoreRuns : 0;
  // A round of one copy is that copy alone.
  const std::size_t alone =
      std::min(cpus.size(), static_cast<std::size_t>(std::max(s.copies, 0)));
  // Four CPUs and two copies give the first two CPUs; no copies or no CPUs give an empty list.
  s.alone_on.assign(cpus.begin(),
                    cpus.begin() + static_cast<std::ptrdiff_t>(alone));
  return s;
}

std::size_t runs_asked(const Schedule& s) {
  return static_cast<std::size_t>(s.repeat) * s.benchmarks.size() *
         s.each_cpu.size();
}

std::size_t runs_planned(const Schedule& s) {
  const std::size_t per_step =
      s.copies > 0 ? static_cast<std::size_t>(s.copies) + 1 : 1;
  return static_cast<std::size_t>(runs_at_most(s)) * s.benchmarks.size() *
         s.each_cpu.size() * per_step;
}

int runs_at_most(const Schedule& s) { return s.repeat + s.more_runs; }

bool run_wanted(const Schedule& s, int i, double spread) {
  if (i <= s.repeat) return true;
  // With repeat 3 and more_runs 5, runs 4 to 8 need a spread above 3.5 and run 9 is refused; a NaN
  // spread compares false and adds none.
  return i <= runs_at_most(s) && spread > kReportableSpread;
}
