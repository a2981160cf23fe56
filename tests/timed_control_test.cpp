// cpubench-timed's control unit under scripted clock readings, and the
// window figures it feeds.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "benchmarks.h"
#include "timed.h"

namespace {

// Readings handed out one by one; a NaN refuses the reading.
std::vector<double> script;
std::size_t next_reading = 0;

int scripted(double& cpu_seconds) {
  if (next_reading >= script.size()) return -1;
  const double v = script[next_reading++];
  if (std::isnan(v)) return -1;
  cpu_seconds = v;
  return 0;
}

class Control : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(timed_control_reserve(kReadingsCapacity));
    timed_control_set_clock(scripted);
    timed_control_set_seconds(2.0);
    next_reading = 0;
  }

  // A benchmark's frame: the start hook, its first reading, then passes
  // until the stop hook says stop (at most `limit`).  Returns the passes.
  static int run(std::vector<double> readings, int limit = 100) {
    script = std::move(readings);
    next_reading = 0;
    benchmark_wait_to_start(BENCH_DHRYSTONE);
    double start = 0.0;
    if (vormi_calling_thread_cpu_time(start) != 0) {
      benchmark_time_to_stop(BENCH_DHRYSTONE);
      return 1;
    }
    int n = 1;
    while (benchmark_time_to_stop(BENCH_DHRYSTONE) == 0 && n < limit) ++n;
    return n;
  }
};

TEST_F(Control, StartsAtTheBenchmarksFirstReadingAndStopsAtTheSeconds) {
  // Start at 5.0: 6.0 and 6.9 go on, 7.0 is two seconds on and stops.
  EXPECT_EQ(run({5.0, 6.0, 6.9, 7.0, 8.0}), 3);
  EXPECT_EQ(timed_control_passes(), 3u);
  const PassReadings r = timed_control_readings();
  ASSERT_EQ(r.count, 4u);
  EXPECT_EQ(r.readings[0].pass, 0u);
  EXPECT_EQ(r.readings[0].cpu_seconds, 5.0);
  EXPECT_EQ(r.readings[3].pass, 3u);
  EXPECT_EQ(r.readings[3].cpu_seconds, 7.0);
}

TEST_F(Control, EveryRunStartsAfresh) {
  EXPECT_EQ(run({0.0, 1.0, 2.5}), 2);
  // The next run's start is its own first reading, not the last one's.
  EXPECT_EQ(run({10.0, 11.0, 11.5, 12.0}), 3);
  EXPECT_EQ(timed_control_passes(), 3u);
  EXPECT_EQ(timed_control_readings().count, 4u);
}

TEST_F(Control, RefusedReadingStopsAtOnce) {
  EXPECT_EQ(run({NAN}), 1);                 // no start
  EXPECT_EQ(run({0.0, 0.5, NAN, 9.0}), 2);  // refused after a pass
}

TEST_F(Control, AskedStopEndsTheRunAfterItsPass) {
  script = {0.0, 0.1, 0.2, 0.3};
  next_reading = 0;
  benchmark_wait_to_start(BENCH_WHETSTONE);
  double start = 0.0;
  ASSERT_EQ(vormi_calling_thread_cpu_time(start), 0);
  EXPECT_EQ(benchmark_time_to_stop(BENCH_WHETSTONE), 0);
  timed_control_ask_stop();
  EXPECT_EQ(benchmark_time_to_stop(BENCH_WHETSTONE), 1);
  timed_control_ask_stop(false);
}

// When the buffer fills, every second reading goes: what stays is in pass
// order, a whole number of strides apart, and ends with the last pass.
TEST_F(Control, FullBufferKeepsEverySecondReading) {
  ASSERT_TRUE(timed_control_reserve(8));
  std::vector<double> readings;
  for (int i = 0; i <= 50; ++i) readings.push_back(i * 0.01);
  timed_control_set_seconds(0.495);  // stops at pass 50
  EXPECT_EQ(run(readings), 50);
  const PassReadings r = timed_control_readings();
  ASSERT_GE(r.count, 4u);
  ASSERT_LE(r.count, 8u);
  EXPECT_EQ(r.stride, 8u);
  EXPECT_EQ(r.readings[0].pass, 0u);
  for (std::size_t i = 1; i + 1 < r.count; ++i) {
    EXPECT_EQ(r.readings[i].pass, i * r.stride) << i;
    EXPECT_DOUBLE_EQ(r.readings[i].cpu_seconds, r.readings[i].pass * 0.01);
  }
  EXPECT_EQ(r.readings[r.count - 1].pass, 50u);
}

// --- window figures from constructed readings -----------------------------

// Readings of `passes` passes, each taking `seconds(i)`.
template <typename Seconds>
std::vector<PassReading> readings_of(int passes, Seconds seconds) {
  std::vector<PassReading> r{{0, 100.0}};
  for (int i = 1; i <= passes; ++i) {
    r.push_back(
        {static_cast<unsigned long>(i), r.back().cpu_seconds + seconds(i)});
  }
  return r;
}

WindowFigures figures(const std::vector<PassReading>& r) {
  return window_figures(PassReadings{r.data(), r.size(), 1});
}

TEST(Windows, SteadyRunPeaksAtItsRate) {
  // 1 ms passes: windows of 10 passes, 100 of them.
  const WindowFigures f = figures(readings_of(1000, [](int) { return 0.001; }));
  EXPECT_EQ(f.windows, 100);
  EXPECT_NEAR(f.peak_rate, 1000.0, 1e-6);
  EXPECT_NEAR(f.low_high_ratio, 1.0, 1e-9);
  EXPECT_FALSE(f.disturbed);
  EXPECT_NEAR(f.trend, 1.0, 1e-9);
}

TEST(Windows, PeakIsTheFastestTenthAndSlowStretchesDisturb) {
  // A third of the time runs at half speed; the fastest tenth of windows
  // still holds the full rate, and the 10th percentile a slow one.
  const WindowFigures f = figures(readings_of(
      1500, [](int i) { return ((i - 1) / 100) % 3 == 0 ? 0.002 : 0.001; }));
  EXPECT_GE(f.windows, 50);
  EXPECT_NEAR(f.peak_rate, 1000.0, 1.0);
  EXPECT_NEAR(f.low_high_ratio, 0.5, 0.01);
  EXPECT_TRUE(f.disturbed);
}

TEST(Windows, TrendComparesTheLastThirdWithTheFirst) {
  // The rate falls steadily to 80 % of where it began: about 0.97 of it
  // on average in the first third, 0.83 in the last.
  const WindowFigures f = figures(readings_of(
      3000, [](int i) { return 0.001 / (1.0 - 0.2 * i / 3000.0); }));
  EXPECT_NEAR(f.trend, 0.86, 0.01);
  EXPECT_LT(f.trend, kSlowdownRatio);
}

TEST(Windows, TooFewWindowsGiveNoPeakButSayHowLongARunMustBe) {
  // 30 ms passes (a Whetstone pass): one window each, 40 of them.
  const WindowFigures f = figures(readings_of(40, [](int) { return 0.03; }));
  EXPECT_EQ(f.windows, 40);
  EXPECT_TRUE(std::isnan(f.peak_rate));
  EXPECT_TRUE(std::isnan(f.low_high_ratio));
  EXPECT_FALSE(f.disturbed);
  EXPECT_NEAR(f.seconds_for_peak, 50 * 0.03, 1e-9);
  EXPECT_FALSE(std::isnan(f.trend));

  const WindowFigures none = figures(readings_of(3, [](int) { return 0.001; }));
  EXPECT_EQ(none.windows, 0);
  EXPECT_TRUE(std::isnan(none.trend));
  EXPECT_NEAR(none.seconds_for_peak, 50 * kWindowSeconds, 1e-9);
}

}  // namespace
