// cpubench-timed's control unit under scripted clock readings.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "benchmarks.h"
#include "control.h"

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

// The run's last reading carries the wall mark of its end, however soon
// after the previous mark it comes: the timeline's last bin ends there.
TEST_F(Control, TheLastReadingCarriesTheRunsEndMark) {
  // Passes of a thousandth of a window each: no mark between start and end.
  std::vector<double> readings;
  for (int i = 0; i <= 20; ++i) readings.push_back(i * kWindowSeconds / 1000);
  timed_control_set_seconds(20 * kWindowSeconds / 1000 * 0.999);
  EXPECT_EQ(run(readings), 20);
  const PassReadings r = timed_control_readings();
  ASSERT_EQ(r.count, 21u);
  for (std::size_t i = 1; i + 1 < r.count; ++i)
    EXPECT_TRUE(std::isnan(r.readings[i].wall)) << i;
  EXPECT_EQ(r.readings[0].wall, timed_control_span().wall_start);
  EXPECT_EQ(r.readings[20].wall, timed_control_span().wall_end);
  EXPECT_FALSE(std::isnan(r.readings[20].wall));
}

// The monotonic clock is read beside a kept reading only once a window of
// CPU time has passed since the latest mark: a mark at every reading would
// put a clock read in every pass of the timed region.
TEST_F(Control, MarksTheWallClockOnceAWindow) {
  // Passes of a tenth of a window, far from the program's start, for 20
  // windows.
  std::vector<double> readings;
  for (int i = 0; i <= 200; ++i)
    readings.push_back(100.0 + i * kWindowSeconds / 10);
  timed_control_set_seconds(200 * kWindowSeconds / 10 * 0.9999);
  EXPECT_EQ(run(readings, 1000), 200);
  const PassReadings r = timed_control_readings();
  ASSERT_EQ(r.count, 201u);
  int marks = 0;
  double last_mark = r.readings[0].cpu_seconds;
  for (std::size_t i = 1; i + 1 < r.count; ++i) {
    const double cpu = r.readings[i].cpu_seconds;
    const bool due = cpu - last_mark >= kWindowSeconds;
    EXPECT_EQ(!std::isnan(r.readings[i].wall), due) << i;
    if (due) {
      last_mark = cpu;
      ++marks;
    }
  }
  // One a window between the start's and the end's, give or take the
  // rounding of the passes' CPU seconds.
  EXPECT_GE(marks, 18);
  EXPECT_LE(marks, 19);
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

}  // namespace
