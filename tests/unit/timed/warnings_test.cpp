// cpubench-timed's warnings: each kind made by analyse from constructed
// runs where its condition holds, and not at the edge of it.
#include "warnings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "constructed_runs.h"
#include "results.h"

namespace {

// Every warning of the results, wherever analyse put it.
std::vector<Warning> every_warning(const Results& results) {
  // The order is fixed: a benchmark's run warnings come before its figure warnings, benchmarks
  // before copies, and a round's own warnings before those of its copies. The table below compares
  // kinds in this order, so a case that expects several depends on it.
  std::vector<Warning> all;
  const auto add = [&](const std::vector<Warning>& w) {
    all.insert(all.end(), w.begin(), w.end());
  };
  for (const BenchmarkResult& b : results.all.benchmarks) {
    add(b.run_warnings);
    add(b.figure_warnings);
  }
  for (const CopiesResult& c : results.copies) {
    for (const RoundResult& r : c.rounds) {
      add(r.warnings);
      for (const RunResult& copy : r.copies) add(copy.warnings);
    }
  }
  return all;
}

// Three checked Dhrystone runs of 100 VAX MIPS on CPU 2, changed by `edit`.
std::vector<TimedRun> three_runs(const std::function<void(TimedRun&)>& edit) {
  std::vector<TimedRun> runs;
  for (int i = 1; i <= 3; ++i) {
    runs.push_back(run_of("dhrystone", i, 100.0));
    // The same CPU at the start and the end makes an unedited run one that stayed put, so setting
    // cpu_end to 3 is enough to make a move from CPU 2.
    runs.back().cpu = runs.back().cpu_start = runs.back().cpu_end = 2;
  }
  // Only the second run is edited, so a warning that counts runs gives 1 for it and one that names
  // the run gives 2.
  edit(runs[1]);
  return runs;
}

// One copy alone, then two copies of a round on `cpus` CPUs; the second
// copy changed by `edit`.
std::vector<TimedRun> a_round(int cpus,
                              const std::function<void(TimedRun&)>& edit) {
  // The first entry is the copy that ran alone; the other two form the round. The edit goes to the
  // last entry and leaves copy 1 as it was.
  std::vector<TimedRun> runs = {copy_of(1, 1, 1, 10, 1.0, RUN_CHECKED, cpus),
                                copy_of(1, 2, 1, 10, 1.0, RUN_CHECKED, cpus),
                                copy_of(1, 2, 2, 10, 1.0, RUN_CHECKED, cpus)};
  edit(runs[2]);
  return runs;
}

// The cases at 0.95 exactly take kSharedCpu and kSlowdownRatio themselves, so they sit on the
// limit even if it is changed. No warning is due there: the value must be strictly below.
TEST(Warnings, EachKindWhereItsConditionHoldsAndNotAtItsEdge) {
  const auto none = [](TimedRun&) {};
  struct Case {
    const char* what;
    std::vector<TimedRun> runs;
    // Passed to analyse with the runs: 0 for plain runs, 2 for the cases built by a_round.
    int copies;
    std::vector<WarningKind> want;
  };
  const Case cases[] = {
      {"nothing to warn of", three_runs(none), 0, {}},
      {"a CPU share below 0.95",
       three_runs([](TimedRun& r) { r.cpu_share = 0.94; }),
       0,
       {WARNING_SHARED_CPU}},
      {"a CPU share of 0.95 exactly",
       three_runs([](TimedRun& r) { r.cpu_share = kSharedCpu; }),
       0,
       {}},
      {"a checked run that moved",
       three_runs([](TimedRun& r) { r.cpu_end = 3; }),
       0,
       {WARNING_MOVED}},
      {"a run that moved, too short to count",
       three_runs([](TimedRun& r) {
         // The move and the share of 0.1 would each warn in a checked run; the status alone keeps
         // this run out of both.
         r.cpu_end = 3;
         r.cpu_share = 0.1;
         r.status = RUN_TOO_SHORT;
       }),
       0,
       {}},
      {"a spread of 5.4 %",
       three_runs([](TimedRun& r) { r.score = 110.0; }),
       0,
       {WARNING_UNSTABLE}},
      {"a spread of 4.5 %",
       three_runs([](TimedRun& r) { r.score = 108.0; }),
       0,
       {}},
      {"a disturbed run",
       three_runs([](TimedRun& r) { r.windows.disturbed = true; }),
       0,
       {WARNING_DISTURBED}},
      {"a disturbed run that does not count",
       three_runs([](TimedRun& r) {
         r.windows.disturbed = true;
         r.status = RUN_INVALID;
       }),
       0,
       {}},
      {"a trend of 0.94",
       three_runs([](TimedRun& r) { r.windows.trend = 0.94; }),
       0,
       {WARNING_SLOWDOWN}},
      {"a trend of 0.95 exactly",
       three_runs([](TimedRun& r) { r.windows.trend = kSlowdownRatio; }),
       0,
       {}},
      {"two copies on one CPU",
       a_round(1, none),
       2,
       {WARNING_COPIES_SHARED_CPUS}},
      {"two copies on two CPUs", a_round(2, none), 2, {}},
      {"a copy that moved",
       a_round(2, [](TimedRun& r) { r.cpu_end = 3; }),
       2,
       {WARNING_COPY_MOVED}},
      {"a copy that moved and failed",
       a_round(2,
               [](TimedRun& r) {
                 // The same move warns in the case above, where the copy keeps its checked status.
                 r.cpu_end = 3;
                 r.status = RUN_FAILED;
               }),
       2,
       {}},
  };
  for (const Case& c : cases) {
    const Results results =
        analyse(Measurements{kOptions, c.runs, {}, c.copies});
    // Comparing whole lists also catches an extra warning: a share of 0.94 must give the shared
    // CPU kind and nothing more.
    std::vector<WarningKind> kinds;
    for (const Warning& w : every_warning(results)) kinds.push_back(w.kind);
    EXPECT_EQ(kinds, c.want) << c.what;
  }
}

// Each warning carries the numbers that its words give.
TEST(Warnings, TheirNumbers) {
  // One edit meets four conditions at once, and the move goes to the third run instead. The two
  // run warnings thus come from different runs, and each counts 1.
  std::vector<TimedRun> runs = three_runs([](TimedRun& r) {
    r.score = 110.0;
    r.cpu_share = 0.5;
    r.windows.disturbed = true;
    r.windows.trend = 0.9;
  });
  runs[2].cpu_end = 3;
  const Results results = analyse(Measurements{kOptions, runs, {}});
  // The sizes are asserted before elements are read by index, since a failed ASSERT ends the test
  // there.
  ASSERT_EQ(results.all.benchmarks.size(), 1u);
  const BenchmarkResult& b = results.all.benchmarks[0];
  ASSERT_EQ(b.run_warnings.size(), 2u);
  EXPECT_EQ(b.run_warnings[0].count, 1);
  EXPECT_DOUBLE_EQ(b.run_warnings[0].limit, kSharedCpu);
  EXPECT_EQ(b.run_warnings[1].count, 1);
  ASSERT_EQ(b.figure_warnings.size(), 3u);
  const Warning& unstable = b.figure_warnings[0];
  EXPECT_DOUBLE_EQ(unstable.limit, kUnstablePercent);
  // Scores of 100, 110 and 100 have a mean of 103.33 and a sample standard deviation of 5.77,
  // which is 5.59 % of the mean.
  EXPECT_NEAR(unstable.sustained_spread.value(), 5.59, 0.01);
  EXPECT_FALSE(unstable.peak_spread.has_value());  // no run has a peak
  EXPECT_EQ(b.figure_warnings[1].count, 1);
  // This limit is carried in percent, while the shared CPU limit above stays a fraction.
  EXPECT_DOUBLE_EQ(b.figure_warnings[1].limit, kDisturbedRatio * 100.0);
  const Warning& slowdown = b.figure_warnings[2];
  EXPECT_EQ(slowdown.run, 2);
  // A trend of 0.9 is a fall of (1 - 0.9) * 100 = 10 %.
  EXPECT_NEAR(slowdown.percent, 10.0, 1e-9);
  EXPECT_DOUBLE_EQ(slowdown.cpu_share, 0.5);
  EXPECT_FALSE(slowdown.evidence.given);  // no sensors were read

  // Two conditions hold here, and their warnings land in different places: the sharing on the
  // round, the move on the copy that made it.
  const std::vector<TimedRun> round =
      a_round(1, [](TimedRun& r) { r.cpu_start = 1, r.cpu_end = 3; });
  const Results copies = analyse(Measurements{kOptions, round, {}, 2});
  // The first entry is the round of two, as its count of 2 and its second copy show; the copy that
  // ran alone does not come before it.
  const RoundResult& r = copies.copies.at(0).rounds.at(0);
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0].count, 2);
  EXPECT_EQ(r.warnings[0].cpus, 1);
  ASSERT_EQ(r.copies.at(1).warnings.size(), 1u);
  const Warning& moved = r.copies[1].warnings[0];
  EXPECT_EQ(moved.copy, 2);
  EXPECT_EQ(moved.from_cpu, 1);
  EXPECT_EQ(moved.to_cpu, 3);
}

}  // namespace
