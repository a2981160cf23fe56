// cpubench-timed's sampler: what it keeps when its memory is full.
#include "sampler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

TEST(Sampler, AFullSamplerKeepsEverySecondSample) {
  // Five samples of two sources: the second and the fourth are kept, each
  // with its own readings, in order.
  std::vector<double> t = {0, 1, 2, 3, 4};
  std::vector<SensorReading> r(10);
  for (std::size_t i = 0; i < r.size(); ++i) {
    r[i] = parse_sensor(SENSOR_ZONE_MILLI_C, "0", 1);
    r[i].value = static_cast<std::int32_t>(i);
  }
  ASSERT_EQ(thin_samples(t.data(), r.data(), 5, 2), 2u);
  EXPECT_EQ(t[0], 1.0);
  EXPECT_EQ(t[1], 3.0);
  EXPECT_EQ(r[0].value, 2);
  EXPECT_EQ(r[1].value, 3);
  EXPECT_EQ(r[2].value, 6);
  EXPECT_EQ(r[3].value, 7);
}

// Thinning counts each slot once it is whole, so that a sampler killed
// midway leaves a count of whole slots behind.
TEST(Sampler, ThinningCountsTheSlotsItHasMoved) {
  std::vector<double> t = {0, 1, 2, 3, 4, 5};
  std::vector<SensorReading> r(6);
  std::atomic<int> moved{-1};
  ASSERT_EQ(thin_samples(t.data(), r.data(), 6, 1, &moved), 3u);
  EXPECT_EQ(moved.load(), 3);
  EXPECT_EQ(t[2], 5.0);
}

// The reader keeps the samples up to the first that is out of order or
// not a time: what a sampler killed while it moved its samples leaves.
TEST(Sampler, OnlySamplesInOrderAreUsed) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::vector<double> t;
    std::size_t used;
  } cases[] = {
      {{}, 0},
      {{0.5}, 1},
      {{1, 2, 3}, 3},
      {{1, 3, 5, 3, 4, 5}, 3},  // thinned halfway: 1 3 5 of 0..5, then 3 4 5
      {{1, 3, 3}, 2},           // a slot repeated
      {{1, nan, 3}, 1},
      {{nan}, 0},
      {{1, inf}, 1},
      {{2, 1}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ordered_samples(c.t.data(), c.t.size()), c.used)
        << ::testing::PrintToString(c.t);
  }
}

}  // namespace
