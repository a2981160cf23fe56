// cpubench-timed's window figures of one run, from constructed readings.
#include "windows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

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
  EXPECT_NEAR(f.peak_rate.value(), 1000.0, 1e-6);
  EXPECT_NEAR(f.low_high_ratio.value(), 1.0, 1e-9);
  EXPECT_FALSE(f.disturbed);
  EXPECT_NEAR(f.trend.value(), 1.0, 1e-9);
}

TEST(Windows, PeakIsTheFastestTenthAndSlowStretchesDisturb) {
  // A third of the time runs at half speed; the fastest tenth of windows
  // still holds the full rate, and the 10th percentile a slow one.
  const WindowFigures f = figures(readings_of(
      1500, [](int i) { return ((i - 1) / 100) % 3 == 0 ? 0.002 : 0.001; }));
  EXPECT_GE(f.windows, 50);
  EXPECT_NEAR(f.peak_rate.value(), 1000.0, 1.0);
  EXPECT_NEAR(f.low_high_ratio.value(), 0.5, 0.01);
  EXPECT_TRUE(f.disturbed);
}

TEST(Windows, TrendComparesTheLastThirdWithTheFirst) {
  // The rate falls steadily to 80 % of where it began: about 0.97 of it
  // on average in the first third, 0.83 in the last.
  const WindowFigures f = figures(readings_of(
      3000, [](int i) { return 0.001 / (1.0 - 0.2 * i / 3000.0); }));
  EXPECT_NEAR(f.trend.value(), 0.86, 0.01);
  EXPECT_LT(f.trend.value(), kSlowdownRatio);
}

TEST(Windows, TooFewWindowsGiveNoPeakButSayHowLongARunMustBe) {
  // 30 ms passes (a Whetstone pass): one window each, 40 of them.
  const WindowFigures f = figures(readings_of(40, [](int) { return 0.03; }));
  EXPECT_EQ(f.windows, 40);
  EXPECT_FALSE(f.peak_rate.has_value());
  EXPECT_FALSE(f.low_high_ratio.has_value());
  EXPECT_FALSE(f.disturbed);
  // 51 windows and a tenth more, rounded up: 1.683 to 1.7.
  EXPECT_NEAR(f.seconds_for_peak, 1.7, 1e-9);
  EXPECT_TRUE(f.trend.has_value());

  const WindowFigures none = figures(readings_of(3, [](int) { return 0.001; }));
  EXPECT_EQ(none.windows, 0);
  EXPECT_FALSE(none.trend.has_value());
  EXPECT_NEAR(none.seconds_for_peak, 0.57, 1e-9);
}

// Windows of one pass each, at the given rates (passes per second, at most
// 100 so that every pass fills a window), in that order.
std::vector<PassReading> readings_at(const std::vector<double>& rates) {
  std::vector<PassReading> r{{0, 100.0}};
  for (double rate : rates) {
    r.push_back({r.back().pass + 1, r.back().cpu_seconds + 1.0 / rate});
  }
  return r;
}

// 100 windows whose fastest one, fastest tenth and fastest half all differ:
// the peak is the mean of the fastest tenth.  The 10th and 90th percentile
// windows (the 10th and the 90th slowest) give a ratio of 0.905, just above
// the threshold; their neighbours, which a change of rank would take, fall
// below it.
TEST(Windows, PeakIsTheMeanOfTheFastestTenthAndRanksAreExact) {
  std::vector<double> rates(100);  // in ascending order
  for (int i = 0; i < 8; ++i) rates[i] = 40.0 + 0.1 * i;
  rates[8] = 42.5;
  rates[9] = 45.25;
  for (int i = 10; i < 89; ++i) rates[i] = 45.3 + 0.05 * (i - 10);
  rates[89] = 50.0;
  for (int i = 90; i < 100; ++i) rates[i] = 55.0 + 0.5 * (i - 90);
  const WindowFigures f = figures(readings_at(rates));
  ASSERT_EQ(f.windows, 100);
  double tenth = 0.0;
  for (int i = 90; i < 100; ++i) tenth += rates[i] / 10.0;
  EXPECT_NEAR(f.peak_rate.value(), tenth, 1e-9);    // 57.25
  EXPECT_GT(rates[99] - f.peak_rate.value(), 1.0);  // not the fastest window
  EXPECT_NEAR(f.low_high_ratio.value(), 45.25 / 50.0, 1e-9);
  EXPECT_FALSE(f.disturbed);

  rates[9] = 44.75;  // 0.895: now below the threshold
  const WindowFigures g = figures(readings_at(rates));
  EXPECT_NEAR(g.low_high_ratio.value(), 0.895, 1e-9);
  EXPECT_TRUE(g.disturbed);
}

// A run as long as the suggestion gives a peak, whatever the length of a
// pass, with passes that vary by a few percent as real ones do.
TEST(Windows, SuggestedSecondsGiveAPeak) {
  for (double pass : {0.0009, 0.0049, 0.0099, 0.0102, 0.03, 0.07, 0.25}) {
    SCOPED_TRACE(pass);
    const auto varying = [&](int i) {
      return pass * (1.0 + 0.03 * std::sin(i));
    };
    const WindowFigures short_run = figures(readings_of(20, varying));
    ASSERT_LT(short_run.windows, kMinWindows);
    const double seconds = short_run.seconds_for_peak;
    // The control unit stops at the first pass that reaches the seconds.
    std::vector<PassReading> r = {{0, 100.0}};
    for (int i = 1; r.back().cpu_seconds - 100.0 < seconds; ++i) {
      r.push_back({static_cast<unsigned long>(i),
                   r.back().cpu_seconds + varying(i + 1000)});
    }
    const WindowFigures run = figures(r);
    EXPECT_GE(run.windows, kMinWindows) << seconds << " s";
    EXPECT_TRUE(run.peak_rate.has_value());
  }
}

}  // namespace
