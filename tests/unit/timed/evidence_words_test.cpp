// cpubench-timed's evidence in words: constructed records of what the
// sensors saw, and the exact text that both reports give of them.
#include "evidence_words.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <string>

namespace {

// Builds evidence records by hand and holds the text functions to exact sentences, so a change of
// wording, rounding or clause order fails here. mhz() and denied() make the two sorts of sensor
// reading, a value in kHz or an errno, and frequency() makes the record that holds them. Three
// tests take one sort of evidence each; the last joins them through evidence_text(). Records are
// often changed in place, so later expectations depend on the lines before them.
SensorReading mhz(std::int64_t value) {
  SensorReading r;
  r.value = value * 1000;
  r.status = SAMPLE_OK;
  r.valued = true;
  return r;
}

// Only the status and the errno are set, so the "Permission denied" expected of such a reading has
// to be derived from EACCES.
SensorReading denied() {
  SensorReading r;
  r.status = SAMPLE_NOT_READABLE;
  r.err = EACCES;
  return r;
}

// The states stay empty, which is a case of its own ("no sample"); tests add pairs of a reading
// and the second it was first seen.
FrequencyEvidence frequency(const char* policy, SensorKind kind) {
  FrequencyEvidence f;
  f.policy = policy;
  f.kind = kind;
  return f;
}

TEST(EvidenceWords, Frequencies) {
  FrequencyEvidence f = frequency("policy4", SENSOR_REQUESTED_KHZ);
  EXPECT_EQ(frequency_text(f), "policy4 requested frequency: no sample");
  f.states = {{mhz(2419), 1.0}};
  EXPECT_EQ(frequency_text(f), "policy4 requested 2419 MHz throughout");
  // With a last sample known, the text may no longer say "throughout", only how far the sampling
  // reached.
  f.last_sample = 12.0;
  EXPECT_EQ(frequency_text(f),
            "policy4 requested 2419 MHz, until 12 s, the last sample");
  FrequencyEvidence h = frequency("policy0", SENSOR_HARDWARE_KHZ);
  // The first state's time, 0.5 s, is not told; only a change carries a "from".
  h.states = {{denied(), 0.5}, {mhz(1804), 2.5}};
  EXPECT_EQ(frequency_text(h),
            "policy0 hardware frequency not readable: Permission denied, "
            "then 1804 MHz from 2.5 s");
  // Three changes are told, then how many more and the lowest.
  FrequencyEvidence many = frequency("policy0", SENSOR_REQUESTED_KHZ);
  // Six states alternating between 1000 and 2000 MHz make five changes: three are told and "2
  // more" remain.
  for (int i = 0; i < 6; ++i)
    many.states.push_back({mhz(i % 2 == 0 ? 1000 : 2000), 1.0 * i});
  // Lower than either state, so the 500 MHz in the text can only come from this field.
  many.lowest_khz = 500000;
  EXPECT_EQ(frequency_text(many),
            "policy0 requested 1000 MHz, then 2000 MHz from 1 s, then 1000 "
            "MHz from 2 s, then 2000 MHz from 3 s, and 2 more changes, lowest "
            "500 MHz");
  // Five states leave four changes, hence the singular "1 more change"; without lowest_khz the
  // clause about the lowest goes too.
  many.states.pop_back();
  many.lowest_khz.reset();
  EXPECT_EQ(frequency_text(many),
            "policy0 requested 1000 MHz, then 2000 MHz from 1 s, then 1000 "
            "MHz from 2 s, then 2000 MHz from 3 s, and 1 more change");
}

TEST(EvidenceWords, Temperatures) {
  TemperatureEvidence t;
  struct Case {
    TemperatureFact fact;
    const char* said;
  };
  // All the facts share this one record. The listing's failure and the reading's are held apart,
  // and the fact picks which of them is told.
  t.zones_status = {READ_NOT_READABLE, "Permission denied", EACCES};
  t.reading = denied();
  t.zone = "cpu-1-0";
  // Shown with one decimal, so 39.04 reads as 39.0.
  t.first_c = 39.04;
  t.last_c = 52.0;
  t.hottest_c = 46.0;
  const Case cases[] = {
      {ZONES_NONE, "no thermal zone"},
      {ZONES_NOT_LISTED, "thermal zones not readable: Permission denied"},
      {ZONES_NO_SAMPLE, "temperatures: no sample"},
      {ZONES_NOT_READ, "temperatures not readable: Permission denied"},
      {ZONES_STEADY, "temperatures steady, hottest cpu-1-0 at 46.0 \u00b0C"},
      {ZONE_CHANGED, "cpu-1-0 rose from 39.0 \u00b0C to 52.0 \u00b0C"},
  };
  for (const Case& c : cases) {
    t.fact = c.fact;
    EXPECT_EQ(temperature_text(t), c.said) << c.fact;
  }
  // The fact is still ZONE_CHANGED from the last case of the loop, so that case must stay last;
  // swapping the ends turns "rose" into "fell".
  std::swap(t.first_c, t.last_c);
  EXPECT_EQ(temperature_text(t),
            "cpu-1-0 fell from 52.0 \u00b0C to 39.0 \u00b0C");
}

TEST(EvidenceWords, MeasuredClock) {
  ClockReading fast, slow, still, off;
  fast.status = slow.status = CLOCK_OK;
  fast.mhz = 2395.4;
  slow.mhz = 1290.0;
  still.status = CLOCK_STILL;
  off.status = CLOCK_OFF;
  // 2395.4 is about 1 % under 2419.2 and gets no remark, while 1290 / 1700 = 0.759 is told as 24 %
  // below.
  EXPECT_EQ(
      clock_text({compare_clock(fast, 2419.2), compare_clock(slow, 1700.0)}),
      "measured clock before 2395 MHz, after 1290 MHz (24 % below the "
      "requested 1700 MHz)");
  EXPECT_EQ(
      clock_text({compare_clock(fast, 2000.0), compare_clock(still, 2000.0)}),
      "measured clock before 2395 MHz (20 % above the requested 2000 "
      "MHz), after n/a (clock did not advance)");
  // NAN stands for no requested frequency: the clock is given without a comparison.
  EXPECT_EQ(clock_text({compare_clock(fast, NAN), compare_clock(fast, NAN)}),
            "measured clock before 2395 MHz, after 2395 MHz");
  EXPECT_EQ(clock_text({compare_clock(off, 2000.0),
                        compare_clock(ClockReading{}, 2000.0)}),
            "");
}

// A run's facts in their order, a round's without a clock or a CPU share,
// and nothing where none were given.
TEST(EvidenceWords, TheFactsInTheirOrder) {
  Evidence e;
  EXPECT_EQ(evidence_text(e), "");
  e.given = true;
  e.cpus_without_policy = {5};
  FrequencyEvidence f = frequency("policy4", SENSOR_REQUESTED_KHZ);
  f.states = {{mhz(2419), 1.0}, {mhz(1804), 41.0}};
  e.frequencies = {f};
  ClockReading ok;
  ok.status = CLOCK_OK;
  ok.mhz = 1300.0;
  e.clock = MeasuredClock{compare_clock(ok, 1700.0), compare_clock(ok, NAN)};
  LimitEvent fell;
  fell.t = 4.0;
  fell.name = "policy4";
  fell.kind = EVENT_MAX_FELL;
  // Limits are in kHz and cut to whole MHz, not rounded: 1804800 reads as 1804.
  fell.from = 2419200;
  fell.to = 1804800;
  e.first_event = fell;
  e.events = 3;
  e.temperature.fact = ZONE_CHANGED;
  e.temperature.zone = "cpu-1-0";
  e.temperature.first_c = 39.0;
  e.temperature.last_c = 52.0;
  e.cpu_share = 0.874;
  EXPECT_EQ(evidence_text(e),
            "no policy for CPU 5; policy4 requested 2419 MHz, then 1804 MHz "
            "from 41 s; measured clock before 1300 MHz (24 % below the "
            "requested 1700 MHz), after 1300 MHz; first of 3 limit events: "
            "policy4 maximum fell from 2419 to 1804 MHz at 4 s; cpu-1-0 rose "
            "from 39.0 \u00b0C to 52.0 \u00b0C; CPU share 0.87");

  // The temperature is left at its default, which still gives the closing "no thermal zone"; a
  // single event drops the "first of".
  Evidence round;
  round.given = true;
  round.no_policy = true;
  round.first_event = fell;
  round.events = 1;
  EXPECT_EQ(evidence_text(round),
            "no cpufreq policy; limit event: policy4 maximum fell from 2419 "
            "to 1804 MHz at 4 s; no thermal zone");
}

}  // namespace
