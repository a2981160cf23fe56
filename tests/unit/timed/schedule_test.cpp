// The schedule's decisions: where the runs go, how many there are room
// for, which may be added, and the CPUs that a copy runs alone on.
#include "schedule.h"

#include <gtest/gtest.h>

#include <vector>

#include "benchmarks.h"

namespace {

TimedOptions options(int copies, bool reportable) {
  TimedOptions o;
  o.repeat = 3;
  o.copies = copies;
  o.reportable = reportable;
  return o;
}

TEST(Schedule, EachCaseResolved) {
  const struct {
    const char* name;
    int copies;
    bool reportable;
    std::vector<int> cpus;
    std::size_t allowed;
    int want_copies;
    std::vector<int> each_cpu;
    int more_runs;
    std::vector<int> alone_on;
    std::size_t planned;  // of both benchmarks
  } cases[] = {
      {"plain", 0, false, {}, 8, 0, {-1}, 0, {}, 6},
      {"--reportable", 0, true, {}, 8, 0, {-1}, kReportableMoreRuns, {}, 16},
      {"--cpu 2,5", 0, false, {2, 5}, 8, 0, {2, 5}, 0, {}, 12},
      {"--cpu 2,5 --reportable", 0, true, {2, 5}, 8, 0, {2, 5}, 5, {}, 32},
      // Copies never add runs: their spread is of other processes.
      {"--copies 4 --reportable", 4, true, {}, 8, 4, {-1}, 0, {}, 30},
      {"--copies all", -1, false, {}, 6, 6, {-1}, 0, {}, 42},
      {"--copies all, no CPU allowed", -1, false, {}, 0, 1, {-1}, 0, {}, 12},
      {"--copies all --cpu 1,3", -1, false, {1, 3}, 8, 2, {-1}, 0, {1, 3}, 18},
      // Two copies on three CPUs: alone on the first two only.
      {"--copies 2 --cpu 1,3,7",
       2,
       false,
       {1, 3, 7},
       8,
       2,
       {-1},
       0,
       {1, 3},
       18},
      {"--copies 4 --cpu 1,3", 4, false, {1, 3}, 8, 4, {-1}, 0, {1, 3}, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Schedule s =
        make_schedule(options(c.copies, c.reportable), c.cpus, c.allowed);
    EXPECT_EQ(s.copies, c.want_copies);
    EXPECT_EQ(s.cpus, c.cpus);
    EXPECT_EQ(s.each_cpu, c.each_cpu);
    EXPECT_EQ(s.more_runs, c.more_runs);
    EXPECT_EQ(s.alone_on, c.alone_on);
    EXPECT_EQ(runs_planned(s), c.planned);
    EXPECT_EQ(runs_asked(s), 3u * 2u * c.each_cpu.size());
  }
}

TEST(Schedule, BenchmarksInTheirOrder) {
  TimedOptions o;
  EXPECT_EQ(make_schedule(o, {}, 1).benchmarks.size(), 2u);
  EXPECT_EQ(make_schedule(o, {}, 1).benchmarks[0]->kind, BENCH_WHETSTONE);
  o.whetstone = false;
  const Schedule s = make_schedule(o, {}, 1);
  ASSERT_EQ(s.benchmarks.size(), 1u);
  EXPECT_EQ(s.benchmarks[0]->kind, BENCH_DHRYSTONE);
}

// A run past those asked for only while the spread is above the limit,
// and never past the runs that may be added.
TEST(Schedule, RunsAddedWhileTheSpreadIsWide) {
  const Schedule s = make_schedule(options(0, true), {}, 1);
  const double wide = kReportableSpread + 0.1;
  const struct {
    int i;
    double spread;
    bool wanted;
  } cases[] = {
      {1, 0.0, true},
      {3, 0.0, true},
      {3, wide, true},
      {4, wide, true},
      {4, kReportableSpread, false},
      {4, -1.0, false},  // fewer than two checked runs: no spread
      {8, wide, true},
      {9, wide, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.i);
    EXPECT_EQ(run_wanted(s, c.i, c.spread), c.wanted) << c.spread;
  }
  EXPECT_EQ(runs_at_most(s), 8);
  const Schedule plain = make_schedule(options(0, false), {}, 1);
  EXPECT_FALSE(run_wanted(plain, 4, wide));
}

}  // namespace
