// cpubench-timed's statistics: the spread of a set of runs' scores.
#include "stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(Spread, MedianOfOddAndEvenCounts) {
  EXPECT_EQ(spread_of({7.0}).median, 7.0);
  EXPECT_EQ(spread_of({3.0, 1.0, 2.0}).median, 2.0);
  EXPECT_EQ(spread_of({4.0, 1.0, 3.0, 2.0}).median, 2.5);
}

TEST(Spread, MinMaxAndCoefficientOfVariation) {
  const Spread s = spread_of({2.0, 4.0, 4.0, 4.0, 5.0, 5.0, 7.0, 9.0});
  EXPECT_EQ(s.min, 2.0);
  EXPECT_EQ(s.max, 9.0);
  // Mean 5, sample standard deviation sqrt(32 / 7).
  EXPECT_NEAR(s.cv_percent, std::sqrt(32.0 / 7.0) / 5.0 * 100.0, 1e-12);
  EXPECT_EQ(spread_of({5.0}).cv_percent, 0.0);
  EXPECT_EQ(spread_of({5.0, 5.0, 5.0}).cv_percent, 0.0);
}

}  // namespace
