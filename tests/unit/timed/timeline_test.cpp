// cpubench-timed's timeline: a run's rate and CPU share in bins of wall
// time, its stability and where it stays slow, from constructed readings.
#include "timeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A mark every 10 ms of wall time from `from` to `to` (monotonic seconds),
// the CPU time and passes advancing as `cpu_per_wall(w)` and
// `passes_per_cpu(w)` say at wall time w.
template <typename Share, typename Rate>
std::vector<PassReading> marks(double from, double to, Share cpu_per_wall,
                               Rate passes_per_cpu) {
  std::vector<PassReading> r;
  double cpu = 50.0, passes = 0.0;
  for (int i = 0;; ++i) {
    const double w = from + 0.01 * i;
    if (w > to + 1e-9) break;
    r.push_back({static_cast<unsigned long>(std::lround(passes)), cpu, w});
    const double dcpu = 0.01 * cpu_per_wall(w);
    cpu += dcpu;
    passes += dcpu * passes_per_cpu(w);
  }
  return r;
}

Timeline of(const std::vector<PassReading>& r) {
  return timeline_of(PassReadings{r.data(), r.size(), 1}, 100.0, 2.0);
}

TEST(Timeline, BinsOnTheSharedAxisWithRateAndShare) {
  // From 0.25 s to 3.25 s after the origin, 1000 passes a CPU second.
  const Timeline tl = of(marks(
      100.25, 103.25, [](double) { return 1.0; },
      [](double) { return 1000.0; }));
  ASSERT_EQ(tl.t, (std::vector<double>{0.0, 1.0, 2.0, 3.0}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(tl.rate[i], 2000.0, 2.0 * 2000.0 / 250.0) << i;  // 2 a pass
    EXPECT_NEAR(tl.cpu_share[i], 1.0, 1e-9) << i;
  }
  EXPECT_EQ(tl.full_bins, 3);  // the last bin holds a quarter of a second
  EXPECT_NEAR(tl.stability_percent.value(), 100.0, 0.5);
  EXPECT_FALSE(tl.slow_from.has_value());
}

// A frequency drop from 2 s on lands in the bin where it happened, and the
// rate stays low from there; the CPU share separates a process that lost
// its CPU from a core that slowed down.
TEST(Timeline, DropAppearsInItsBinAndStaysSlow) {
  const Timeline tl = of(marks(
      100.0, 105.0, [](double w) { return w < 104.0 ? 1.0 : 0.5; },
      [](double w) { return w < 102.0 ? 1000.0 : 750.0; }));
  ASSERT_EQ(tl.t.size(), 6u);
  EXPECT_NEAR(tl.rate[1], 2000.0, 10.0);
  EXPECT_NEAR(tl.rate[2], 1500.0, 10.0);
  EXPECT_NEAR(tl.cpu_share[3], 1.0, 1e-9);
  EXPECT_NEAR(tl.cpu_share[4], 0.5, 1e-9);  // the rate per CPU second held
  EXPECT_NEAR(tl.rate[4], 1500.0, 15.0);
  EXPECT_NEAR(tl.stability_percent.value(), 75.0, 1.0);
  EXPECT_EQ(tl.slow_from.value(), 2.0);
}

TEST(Timeline, ARecoveryIsNoLastingSlowdown) {
  const Timeline tl = of(marks(
      100.0, 104.0, [](double) { return 1.0; },
      [](double w) { return w >= 101.0 && w < 102.0 ? 500.0 : 1000.0; }));
  EXPECT_NEAR(tl.stability_percent.value(), 50.0, 1.0);
  EXPECT_FALSE(tl.slow_from.has_value());
}

TEST(Timeline, TooFewMarksOrFullBinsGiveNoFigure) {
  const Timeline none = of({{0, 1.0, NAN}, {5, 1.1, NAN}});
  EXPECT_TRUE(none.t.empty());
  EXPECT_FALSE(none.stability_percent.has_value());
  const Timeline one = of(marks(
      100.1, 100.9, [](double) { return 1.0; }, [](double) { return 1000.0; }));
  EXPECT_EQ(one.full_bins, 1);
  EXPECT_FALSE(one.stability_percent.has_value());
}

}  // namespace
