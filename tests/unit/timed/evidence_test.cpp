// cpubench-timed's evidence: a policy's frequency and the temperatures over
// a run, from constructed samples, as facts and in the words that the
// reports make of them.
#include "evidence.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <string>

#include "evidence_words.h"
#include "sampler.h"
#include "sensors.h"

namespace {

// A frequency's evidence in words, "" for none.
std::string said(const std::optional<FrequencyEvidence>& f) {
  return f ? frequency_text(*f) : "";
}

// Compares whole sentences about a run's requested frequency, temperatures and measured clock with
// those expected, so wording, rounding and order are all fixed here. Samples start as integers,
// become text and go through parse_sensor, so status and value are set by the parser. A
// SensorSeries holds times in t and one reading per source at each time; a call takes a window of
// it by start and end. The clock tests first compare a measured clock with a requested one, then
// word the result, and at last run_evidence joins the clauses.
SensorReading khz(int value) {
  const std::string text = std::to_string(value);
  return parse_sensor(SENSOR_REQUESTED_KHZ, text.data(), text.size());
}

TEST(Evidence, FrequencyInWordsFromTheRunsSamples) {
  SensorSeries s;
  s.status = {SAMPLER_OK, ""};
  s.sources = {{SENSOR_REQUESTED_KHZ, "policy4", "", "", ""}};
  // One sample a second from 0 s; the run covers 1 s to 5 s.
  s.t = {0, 1, 2, 3, 4, 5, 6};
  SensorReading missing;
  missing.status = SAMPLE_MISSING;
  s.readings = {khz(1000000), khz(2419200), khz(2419200), khz(1804800),
                khz(1804800), missing,      khz(300000)};
  EXPECT_EQ(
      said(frequency_evidence(s, SENSOR_REQUESTED_KHZ, "policy4", 1.0, 5.0)),
      "policy4 requested 2419 MHz, then 1804 MHz from 3 s, then "
      "missing from 5 s");
  EXPECT_EQ(
      said(frequency_evidence(s, SENSOR_REQUESTED_KHZ, "policy4", 1.0, 2.5)),
      "policy4 requested 2419 MHz throughout");
  EXPECT_EQ(
      said(frequency_evidence(s, SENSOR_REQUESTED_KHZ, "policy4", 4.5, 5.5)),
      "policy4 requested frequency missing throughout");
  EXPECT_EQ(
      said(frequency_evidence(s, SENSOR_REQUESTED_KHZ, "policy4", 6.5, 9.0)),
      "policy4 requested frequency: no sample");
  EXPECT_EQ(
      said(frequency_evidence(s, SENSOR_HARDWARE_KHZ, "policy4", 0.0, 9.0)),
      "");
  // Beyond three changes, their count and the lowest frequency.
  s.readings = {khz(1000000), khz(2000000), khz(1000000), khz(2000000),
                khz(1000000), khz(2000000), khz(500000)};
  EXPECT_EQ(
      said(frequency_evidence(s, SENSOR_REQUESTED_KHZ, "policy4", 0.0, 6.0)),
      "policy4 requested 1000 MHz, then 2000 MHz from 1 s, then 1000 "
      "MHz from 2 s, then 2000 MHz from 3 s, and 3 more changes, lowest "
      "500 MHz");
}

// The record keeps each change of state with the reading that made it:
// readings within one whole MHz are one state, a status is one too, and
// the lowest value is kept whatever the changes told.
TEST(Evidence, FrequencyStatesAsRead) {
  SensorSeries s;
  s.status = {SAMPLER_OK, ""};
  s.sources = {{SENSOR_REQUESTED_KHZ, "policy4", "", "", ""}};
  s.t = {0, 1, 2, 3, 4};
  SensorReading denied;
  denied.status = SAMPLE_NOT_READABLE;
  denied.err = EACCES;
  s.readings = {khz(1804800), khz(1804300), denied, denied, khz(998999)};
  const std::optional<FrequencyEvidence> f =
      frequency_evidence(s, SENSOR_REQUESTED_KHZ, "policy4", 0.0, 4.0);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->policy, "policy4");
  ASSERT_EQ(f->states.size(), 3u);
  EXPECT_EQ(f->states[0].reading.value, 1804800);
  EXPECT_EQ(f->states[0].t, 0.0);
  EXPECT_EQ(f->states[1].reading.status, SAMPLE_NOT_READABLE);
  EXPECT_EQ(f->states[1].t, 2.0);
  EXPECT_EQ(f->states[2].reading.value, 998999);
  EXPECT_EQ(f->lowest_khz, 998999);
  EXPECT_FALSE(f->last_sample);  // the last sample is at the span's end
  const std::optional<FrequencyEvidence> cut =
      frequency_evidence(s, SENSOR_REQUESTED_KHZ, "policy4", 3.0, 6.0);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->last_sample, 4.0);
  // Two statuses of one kind are two states where they say different
  // things.
  SensorReading gone = denied;
  gone.err = ENOENT;
  s.readings = {denied, gone, gone, denied, denied};
  EXPECT_EQ(frequency_evidence(s, SENSOR_REQUESTED_KHZ, "policy4", 0.0, 4.0)
                ->states.size(),
            3u);
}

// Samples that end before the run does (a sampler that stopped early) tell
// nothing of the rest: no claim runs past the last one.
TEST(Evidence, NothingClaimedPastTheLastSample) {
  SensorSeries s;
  s.status = {SAMPLER_STOPPED, "killed by signal 9 (SIGKILL)"};
  s.sources = {{SENSOR_REQUESTED_KHZ, "policy4", "", "", ""}};
  s.t = {0, 1, 2};
  s.readings = {khz(2419200), khz(2419200), khz(1804800)};
  struct Case {
    double from, to;
    const char* said;
  } cases[] = {
      {0.0, 1.5, "policy4 requested 2419 MHz throughout"},
      {0.0, 2.0, "policy4 requested 2419 MHz, then 1804 MHz from 2 s"},
      {0.5, 1.5, "policy4 requested 2419 MHz throughout"},
      {0.5, 4.0,
       "policy4 requested 2419 MHz, then 1804 MHz from 2 s, until "
       "2 s, the last sample"},
      {1.5, 3.0, "policy4 requested 1804 MHz, until 2 s, the last sample"},
      {2.5, 4.0, "policy4 requested frequency: no sample"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(said(frequency_evidence(s, SENSOR_REQUESTED_KHZ, "policy4",
                                      c.from, c.to)),
              c.said)
        << c.from << " to " << c.to;
  }
}

SensorReading millidegrees(int value) {
  const std::string text = std::to_string(value);
  return parse_sensor(SENSOR_ZONE_MILLI_C, text.data(), text.size());
}

TEST(Evidence, TemperaturesInDegrees) {
  SensorSeries s;
  s.status = {SAMPLER_OK, ""};
  s.sources = {{SENSOR_ZONE_MILLI_C, "thermal_zone0", "cpu-0-0", "", ""},
               {SENSOR_ZONE_MILLI_C, "thermal_zone1", "", "", ""}};
  s.t = {0, 1, 2};
  // Zone 1 (no type: named by its folder) changes most.
  s.readings = {millidegrees(40000), millidegrees(39500), millidegrees(40500),
                millidegrees(45250), millidegrees(41000), millidegrees(52000)};
  EXPECT_EQ(temperature_text(temperature_evidence(s, 0.0, 2.0)),
            "thermal_zone1 rose from 39.5 \u00b0C to 52.0 \u00b0C");
  s.readings = {millidegrees(46000), millidegrees(39000), millidegrees(46000),
                millidegrees(39000), millidegrees(46000), millidegrees(39000)};
  EXPECT_EQ(temperature_text(temperature_evidence(s, 0.0, 2.0)),
            "temperatures steady, hottest cpu-0-0 at 46.0 \u00b0C");
  SensorReading denied;
  denied.status = SAMPLE_NOT_READABLE;
  denied.err = EACCES;
  s.readings.assign(6, denied);
  EXPECT_EQ(temperature_text(temperature_evidence(s, 0.0, 2.0)),
            "temperatures not readable: Permission denied");
}

// A tenth of the requested frequency apart is the edge: beyond it, above
// or below, the run's line says so.
TEST(Evidence, MeasuredClockBeyondATenthOfTheRequested) {
  struct Case {
    double measured, requested;
    bool beyond;
  };
  const Case cases[] = {
      {1000.0, 1000.0, false}, {1100.0, 1000.0, false},
      {900.0, 1000.0, false},  {1100.001, 1000.0, true},
      {899.999, 1000.0, true}, {1295.0, 1700.0, true},
      {1870.0, 1700.0, false}, {1530.0, 1700.0, false},
      {2420.0, 2200.0, false}, {1980.0, 2200.0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clock_gap_beyond(c.measured, c.requested), c.beyond)
        << c.measured << " against " << c.requested;
  }
  ClockReading ok;
  ok.status = CLOCK_OK;
  ok.mhz = 1295.0;
  const ClockComparison low = compare_clock(ok, 1700.0);
  EXPECT_TRUE(low.beyond);
  EXPECT_NEAR(low.gap_percent.value(), -23.82, 0.01);
  // Without a requested frequency, or a reading, nothing is compared.
  for (const ClockComparison& c :
       {compare_clock(ok, std::nullopt), compare_clock(ok, 0.0),
        compare_clock(ClockReading{}, 1700.0)}) {
    EXPECT_FALSE(c.beyond);
    EXPECT_FALSE(c.gap_percent.has_value());
  }
}

// The requested frequency beside a reading is the nearest sample with a
// value, at most one interval away; in the run's line it stands after the
// frequencies.
TEST(Evidence, MeasuredClockBesideTheNearestRequestedFrequency) {
  SensorSeries s;
  s.status = {SAMPLER_OK, ""};
  s.interval = 1.0;
  s.sources = {{SENSOR_REQUESTED_KHZ, "policy0", "", "", ""}};
  s.t = {1, 2, 3, 4, 5};
  SensorReading missing;
  missing.status = SAMPLE_MISSING;
  s.readings = {khz(1700000), khz(1700000), missing, khz(1200000),
                khz(1200000)};
  EXPECT_EQ(requested_mhz_near(s, "policy0", 1.2, 1.0), 1700.0);
  EXPECT_EQ(requested_mhz_near(s, "policy0", 2.9, 1.0), 1700.0);  // 3 missing
  EXPECT_EQ(requested_mhz_near(s, "policy0", 3.6, 1.0), 1200.0);
  EXPECT_FALSE(requested_mhz_near(s, "policy0", 6.5, 1.0).has_value());
  EXPECT_FALSE(requested_mhz_near(s, "policy1", 2.0, 1.0).has_value());

  Environment env;
  Policy p;
  p.name = "policy0";
  p.cpus.status = {READ_OK, "", 0};
  p.cpus.text = "0 1 2 3";
  env.policies = {p};
  TimedRun r;
  r.cpu = 2;
  r.wall_start = 101.1;
  r.wall_end = 104.9;
  r.cpu_share = 1.0;
  r.clock_before.status = r.clock_after.status = CLOCK_OK;
  r.clock_before.mhz = 1650.0;
  r.clock_after.mhz = 1000.0;
  const MeasuredClock c = measured_clock(&s, &env, r, 100.0);
  EXPECT_EQ(c.before.requested_mhz, 1700.0);
  EXPECT_FALSE(c.before.beyond);
  EXPECT_EQ(c.after.requested_mhz, 1200.0);
  EXPECT_TRUE(c.after.beyond);
  EXPECT_EQ(evidence_text(run_evidence(s, env, r, 100.0, &c)),
            "policy0 requested 1700 MHz, then missing from 3 s, then 1200 MHz "
            "from 4 s; measured clock before 1650 MHz, after 1000 MHz (17 % "
            "below the requested 1200 MHz); no thermal zone; CPU share 1.00");
  // Without the series, nothing to compare with.
  const MeasuredClock alone = measured_clock(nullptr, &env, r, 100.0);
  EXPECT_FALSE(alone.before.requested_mhz.has_value());
  EXPECT_FALSE(alone.after.beyond);
}

}  // namespace
