// cpubench-timed's calibrated loop: the MHz from additions and seconds, and
// how the loop times its chains, under scripted clocks and chains.
#include "clock_loop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(ClockLoop, MegahertzFromAdditionsAndSeconds) {
  struct Case {
    double additions, seconds, mhz;  // NaN: no figure
  };
  const Case cases[] = {
      {1e6, 1e-3, 1000.0}, {3.5e6, 1e-3, 3500.0}, {1ul << 24, 0.5, 33.554432},
      {0.0, 1e-3, NAN},    {1e6, 0.0, NAN},       {1e6, -1e-3, NAN},
      {1e6, NAN, NAN},     {NAN, 1e-3, NAN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.additions << " in " << c.seconds);
    const std::optional<double> got = clock_mhz(c.additions, c.seconds);
    if (std::isnan(c.mhz)) {
      EXPECT_FALSE(got.has_value()) << *got;
    } else {
      EXPECT_DOUBLE_EQ(got.value(), c.mhz);
    }
  }
}

// A scripted machine: each chain's additions take `ns_per_addition` each,
// plus `extra` seconds on the chain given by `slow_chain`; the clock can
// refuse its `refuse_at`-th reading (counted from 1), or stand still.
struct Script {
  double now = 100.0;
  double ns_per_addition = 1.0;
  int refuse_at = 0;
  bool still = false;
  int slow_chain = -1;
  double extra = 0.0;
  int readings = 0;
  std::vector<unsigned long> chains;
};
Script script;

bool scripted_clock(double& seconds) {
  if (++script.readings == script.refuse_at) return false;
  seconds = script.now;
  return true;
}

void scripted_chain(unsigned long additions) {
  if (!script.still) {
    script.now +=
        static_cast<double>(additions) * script.ns_per_addition * 1e-9;
    if (static_cast<int>(script.chains.size()) == script.slow_chain)
      script.now += script.extra;
  }
  script.chains.push_back(additions);
}

ClockReading measure(const Script& s, bool calibrated = true) {
  script = s;
  return measure_clock(scripted_clock, scripted_chain, calibrated);
}

TEST(ClockLoop, GrowsTheChainThenKeepsTheFastestOfItsTrials) {
  Script s;
  s.ns_per_addition = 1.0 / 1.5;  // 1500 MHz
  const ClockReading r = measure(s);
  EXPECT_EQ(r.status, CLOCK_OK);
  EXPECT_NEAR(r.mhz.value(), 1500.0, 1e-6);
  // 65536 additions take 44 us: doubled until 0.5 ms (at 1 << 20, 0.7 ms),
  // then that length kTrials times in all.
  const std::vector<unsigned long> want = {1ul << 16, 1ul << 17, 1ul << 18,
                                           1ul << 19, 1ul << 20, 1ul << 20,
                                           1ul << 20};
  EXPECT_EQ(script.chains, want);
  for (unsigned long n : script.chains) EXPECT_EQ(n % kAdditionsPerBlock, 0u);

  // An interruption slows one trial only: the others stand.
  for (int slow : {4, 5, 6}) {
    s.slow_chain = slow;
    s.extra = 0.01;
    const ClockReading interrupted = measure(s);
    EXPECT_EQ(interrupted.status, CLOCK_OK) << slow;
    EXPECT_NEAR(interrupted.mhz.value(), 1500.0, 1e-6) << slow;
  }
}

TEST(ClockLoop, ASlowClockStopsGrowingAtTheLongestChain) {
  Script s;
  s.ns_per_addition = 1e-3;  // a million MHz: no chain reaches 0.5 ms
  const ClockReading r = measure(s);
  EXPECT_EQ(r.status, CLOCK_OK);
  EXPECT_NEAR(r.mhz.value(), 1e6, 1e-3);
  ASSERT_EQ(script.chains.size(), 9u + kTrials - 1);
  EXPECT_EQ(script.chains.back(), kMostAdditions);
}

TEST(ClockLoop, StatusesWhenTheClockGivesNoTime) {
  struct Case {
    int refuse_at;
    bool still;
    ClockStatus status;
  };
  const Case cases[] = {
      {1, false, CLOCK_UNREADABLE},   // before the first chain
      {2, false, CLOCK_UNREADABLE},   // after it
      {12, false, CLOCK_UNREADABLE},  // in a trial of the full length
      {0, true, CLOCK_STILL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.refuse_at << " " << c.still);
    Script s;
    s.refuse_at = c.refuse_at;
    s.still = c.still;
    const ClockReading r = measure(s);
    EXPECT_EQ(r.status, c.status);
    EXPECT_FALSE(r.mhz.has_value());
  }
  // A clock that stands still ends the loop at the longest chain.
  Script s;
  s.still = true;
  measure(s);
  EXPECT_EQ(script.chains.back(), kMostAdditions);
  EXPECT_EQ(script.chains.size(), 9u);
}

TEST(ClockLoop, NoFigureWithoutACalibratedChain) {
  const ClockReading r = measure(Script{}, false);
  EXPECT_EQ(r.status, CLOCK_UNCALIBRATED);
  EXPECT_FALSE(r.mhz.has_value());
  EXPECT_TRUE(script.chains.empty());
}

// The real chain and clock give a figure on every architecture the
// program is built for (whatever it is: no bound on the speed).
TEST(ClockLoop, TheRealLoopGivesAFigure) {
  ASSERT_TRUE(kCalibratedChain);
  const ClockReading r = measure_clock();
  EXPECT_EQ(r.status, CLOCK_OK);
  EXPECT_GT(r.mhz.value(), 0.0);
}

}  // namespace
