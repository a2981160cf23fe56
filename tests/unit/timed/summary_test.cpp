// cpubench-timed's summaries of a set of runs, and of rounds of copies,
// from constructed runs.
#include "summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "constructed_runs.h"
#include "json_document.h"

namespace {

TEST(Summary, WarnsAboveFivePercentOnly) {
  const struct {
    double a, b;
    bool warned;
  } cases[] = {{100.0, 107.0, false},  // 4.78 %
               {100.0, 108.0, true},   // 5.44 %
               {100.0, 200.0, true}};  // 47.1 %
  for (const auto& c : cases) {
    const std::vector<TimedRun> runs = {run_of("dhrystone", 1, c.a),
                                        run_of("dhrystone", 2, c.b)};
    const std::vector<BenchmarkSummary> s = summarise(runs);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].sustained.unstable, c.warned) << c.b;
    EXPECT_EQ(has(text_of(runs), "spread by more than 5 %"), c.warned) << c.b;
    const Json doc = parse_json(json_of(runs));
    const Json& sustained = doc["summary"][0]["sustained"];
    EXPECT_EQ(sustained["unstable"].kind, Json::BOOLEAN);
    EXPECT_EQ(sustained["unstable"].boolean, c.warned) << c.b;
  }
}

// The aggregate is each copy's work over its wall time, summed.
// The slowest trend and its run, where the counted runs have one; a
// slowdown only below kSlowdownRatio, and none where no run has a trend.
TEST(Summary, SlowdownOnlyFromATrendThatExists) {
  const struct {
    std::optional<double> first, second;
    std::optional<double> slowest;
    int slowest_run;  // 0: none
    bool slowdown;
  } cases[] = {
      {1.0, 0.97, 0.97, 2, false},
      {0.90, 0.97, 0.90, 1, true},
      {std::nullopt, 0.93, 0.93, 2, true},
      {std::nullopt, std::nullopt, std::nullopt, 0, false},
  };
  for (const auto& c : cases) {
    const std::vector<TimedRun> runs = {
        run_of("dhrystone", 1, 100.0, RUN_CHECKED, std::nullopt, c.first),
        run_of("dhrystone", 2, 100.0, RUN_CHECKED, std::nullopt, c.second)};
    const std::vector<BenchmarkSummary> s = summarise(runs);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].slowest_trend, c.slowest);
    EXPECT_EQ(s[0].slowest == nullptr ? 0 : s[0].slowest->index, c.slowest_run);
    EXPECT_EQ(s[0].slowdown, c.slowdown);
    EXPECT_EQ(has(text_of(runs), "rate fell"), c.slowdown);
  }
}

TEST(Copies, AggregateIsTheWorkOverWallTimeAndAFailedCopyMakesItUnavailable) {
  const std::vector<TimedRun> runs = {
      copy_of(1, 1, 1, 10, 1.0),  // 1000 MIPS alone
      copy_of(1, 3, 1, 9, 1.0),   // 900
      copy_of(1, 3, 2, 19, 2.0),  // 950
      copy_of(1, 3, 3, 17, 2.0),  // 850
      copy_of(2, 1, 1, 10, 1.0),
      copy_of(2, 3, 1, 9, 1.0),
      copy_of(2, 3, 2, 0, 1.0, RUN_FAILED),
      copy_of(2, 3, 3, 8, 1.0),
  };
  const std::vector<CopyRound> rounds = copy_rounds(runs);
  ASSERT_EQ(rounds.size(), 2u);
  EXPECT_EQ(rounds[0].runs.size(), 3u);
  EXPECT_DOUBLE_EQ(rounds[0].aggregate.value(), 2700.0);
  EXPECT_DOUBLE_EQ(rounds[0].scaling.value(), 2.7);
  EXPECT_DOUBLE_EQ(rounds[0].together.value(),
                   1.0);  // until the first one ended
  EXPECT_DOUBLE_EQ(rounds[0].longest.value(), 2.0);
  EXPECT_EQ(rounds[1].failed, 1);
  EXPECT_FALSE(rounds[1].aggregate.has_value()) << "not smaller: unavailable";
  EXPECT_FALSE(rounds[1].scaling.has_value());
  const std::vector<CopiesSummary> s = summarise_copies(rounds);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].aggregate.runs, 1);
  EXPECT_EQ(s[0].aggregate.spread.median, 2700.0);
  // The single copies count as the benchmark's runs, the rest apart.
  EXPECT_EQ(summarise(runs)[0].runs, 2);
}

// Eight copies on one CPU, each a full CPU second in eight wall seconds:
// together they give what the CPU gives.
TEST(Copies, CopiesThatShareACpuGiveNoMoreThanIt) {
  const std::vector<CopyRound> rounds = copy_rounds(copies_sharing_a_cpu());
  ASSERT_EQ(rounds.size(), 1u);
  EXPECT_DOUBLE_EQ(rounds[0].aggregate.value(), 1000.0);
  EXPECT_DOUBLE_EQ(rounds[0].scaling.value(), 1.0);
}

}  // namespace
