// cpubench-timed's sampler: what it keeps when its memory is full.
#include "sampler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>
#include <string>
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

// The real sampler, with room for 8 samples at 0.02 s, left to sample for
// a second: it thins its samples several times, and the interval that the
// series gives is the one its last samples are spaced by, not the one it
// started at.  Only what holds whatever the load is asserted: a sampler
// that is late skips a grid point, it never samples twice in one.
TEST(Sampler, AThinnedSeriesGivesTheIntervalItEndedWith) {
  char path[] = "/tmp/sampler_test.XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "41000\n", 6), 6);
  close(fd);
  const std::vector<SensorSource> sources = {
      {SENSOR_ZONE_MILLI_C, "thermal_zone0", "cpu", "/zone/temp", path}};
  start_sampler(sources, 0.02, -1, 8, false);
  const timespec second{1, 0};
  nanosleep(&second, nullptr);
  const SensorSeries s = stop_sampler();
  unlink(path);
  ASSERT_EQ(s.status.code, SAMPLER_OK);
  ASSERT_GE(s.t.size(), 3u);
  EXPECT_LE(s.t.size(), 8u);
  double doubled = 0.02;
  while (doubled < s.interval - 1e-12) doubled *= 2.0;
  EXPECT_DOUBLE_EQ(s.interval, doubled);
  EXPECT_GE(s.interval, 0.04);  // thinned at least once in 50 grid points
  double closest = 1e9;
  for (std::size_t i = 1; i < s.t.size(); ++i) {
    EXPECT_LT(s.t[i - 1], s.t[i]) << i;
    // The last sample is the one taken when asked to stop, off the grid.
    if (i + 1 < s.t.size()) closest = std::min(closest, s.t[i] - s.t[i - 1]);
  }
  EXPECT_GT(closest, 0.5 * s.interval);
  EXPECT_LT(closest, 1.9 * s.interval);  // a gap of two is a grid point missed
  EXPECT_EQ(s.at(0, 0).value, 41000);
}

}  // namespace
