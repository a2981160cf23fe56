// cpubench-timed's sensors: what a file's text reads as, time_in_state and
// the residency between two tables, and a policy's frequency in words,
// from constructed text and samples.
#include "sensors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "evidence.h"
#include "process_clock.h"
#include "sampler.h"

namespace {

SensorReading parsed(SensorKind kind, const std::string& text) {
  return parse_sensor(kind, text.data(), text.size());
}

TEST(Sensors, ReadsValuesOrSaysWhyNot) {
  struct Case {
    SensorKind kind;
    std::string text;
    std::string status;
    int value;  // when ok
  };
  const Case cases[] = {
      {SENSOR_REQUESTED_KHZ, "1804800\n", "ok", 1804800},
      {SENSOR_REQUESTED_KHZ, "2419200 \r\n", "ok", 2419200},
      {SENSOR_REQUESTED_KHZ, "0\n", "unparseable: '0'", 0},
      {SENSOR_REQUESTED_KHZ, "-300000\n", "unparseable: '-300000'", 0},
      {SENSOR_REQUESTED_KHZ, "2147483648\n", "unparseable: '2147483648'", 0},
      {SENSOR_HARDWARE_KHZ, "1.8 GHz\n", "unparseable: '1.8 GHz'", 0},
      {SENSOR_ZONE_MILLI_C, "-5000\n", "ok", -5000},
      {SENSOR_ZONE_MILLI_C, "45000\nmore\n", "ok", 45000},
      {SENSOR_ZONE_MILLI_C, "-\n", "unparseable: '-'", 0},
      {SENSOR_ZONE_MILLI_C, "99999999999\n", "unparseable: '99999999999'", 0},
      {SENSOR_ZONE_MILLI_C, "\n", "no data", 0},
      {SENSOR_ZONE_MILLI_C, "", "no data", 0},
      {SENSOR_BATTERY_TENTHS_C, "315", "ok", 315},
      {SENSOR_BATTERY_STATUS, "Not charging\n", "ok", 3},
      {SENSOR_BATTERY_STATUS, "charging\n", "unparseable: 'charging'", 0},
      {SENSOR_BATTERY_STATUS, "a text longer than fifteen\n",
       "unparseable: 'a text longer t'...", 0},
  };
  for (const Case& c : cases) {
    const SensorReading r = parsed(c.kind, c.text);
    EXPECT_EQ(sensor_status(r), c.status) << c.text;
    EXPECT_EQ(r.valued, c.status == "ok") << c.text;
    if (r.valued) {
      EXPECT_EQ(r.value, c.value) << c.text;
    }
  }
  EXPECT_STREQ(battery_status_name(3), "Not charging");
}

TEST(Sensors, TimeInStateGivesTheRunsResidency) {
  const TimeInState before =
      parse_time_in_state("300000 100\n1804800 50\n2419200 0\n");
  const TimeInState after =
      parse_time_in_state("300000 100\n1804800 80\n2419200 90\n");
  ASSERT_EQ(before.status, "ok");
  ASSERT_EQ(after.rows.size(), 3u);
  EXPECT_EQ(after.rows[2].khz, 2419200);
  EXPECT_EQ(after.rows[2].ticks, 90);
  const Residency r = residency("policy4", before, after);
  ASSERT_EQ(r.status, "ok");
  EXPECT_EQ(r.khz, (std::vector<long>{2419200, 1804800, 300000}));
  EXPECT_EQ(r.share, (std::vector<double>{0.75, 0.25, 0.0}));

  struct Case {
    std::string before, after, status;
  };
  const Case cases[] = {
      {"300000 1\n", "300000 1\n", "no time counted"},
      {"300000 5\n", "300000 4\n", "not comparable: a time went back"},
      {"300000 1\n", "300000 1\n600000 2\n",
       "not comparable: the frequencies changed"},
      {"300000 1\n", "600000 2\n", "not comparable: the frequencies changed"},
      {"300000 1\n", "300000\n", "unparseable: '300000'"},
      {"300000 1\n", "300000 1 2\n", "unparseable: '300000 1 2'"},
      {"300000 1\n", "x 1\n", "unparseable: 'x 1'"},
      {"300000 1\n", "", "no data"},
  };
  for (const Case& c : cases) {
    const Residency bad = residency("policy0", parse_time_in_state(c.before),
                                    parse_time_in_state(c.after));
    EXPECT_EQ(bad.status, c.status) << c.after;
    EXPECT_TRUE(bad.khz.empty()) << c.after;
  }
}

// A reader whose reads of the source named "slow" take 6 ms.
SensorReading read_slowly(const SensorSource& s) {
  if (s.name == "slow") {
    const double until = read_monotonic_seconds() + 0.006;
    while (read_monotonic_seconds() < until) {
    }
  }
  return parse_sensor(s.kind, "1000\n", 5);
}

TEST(Sensors, ASlowSourceIsReadLessOftenAndSaysSo) {
  const std::vector<SensorSource> sources = {
      {SENSOR_ZONE_MILLI_C, "fast", "", "", ""},
      {SENSOR_ZONE_MILLI_C, "slow", "", "", ""}};
  std::vector<bool> slow(2, false);
  std::vector<std::string> fast_status, slow_status;
  std::vector<bool> slow_valued;
  for (long k = 0; k < 2 * kSlowEvery + 1; ++k) {
    SensorReading row[2];
    sample_sources(sources, slow, k, row, read_slowly);
    fast_status.push_back(sensor_status(row[0]));
    slow_status.push_back(sensor_status(row[1]));
    slow_valued.push_back(row[1].valued);
  }
  EXPECT_EQ(fast_status, std::vector<std::string>(2 * kSlowEvery + 1, "ok"));
  EXPECT_EQ(slow_status, std::vector<std::string>(2 * kSlowEvery + 1, "slow"));
  // Read at samples 0, 10 and 20 only, with the value read.
  for (long k = 0; k < 2 * kSlowEvery + 1; ++k) {
    EXPECT_EQ(slow_valued[static_cast<std::size_t>(k)], k % kSlowEvery == 0)
        << k;
  }
}

TEST(Sensors, AFullSamplerKeepsEverySecondSample) {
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

SensorReading khz(int value) {
  return parsed(SENSOR_REQUESTED_KHZ, std::to_string(value));
}

TEST(Sensors, FrequencyInWordsFromTheRunsSamples) {
  SensorSeries s;
  s.status = "ok";
  s.sources = {{SENSOR_REQUESTED_KHZ, "policy4", "", "", ""}};
  // One sample a second from 0 s; the run covers 1 s to 5 s.
  s.t = {0, 1, 2, 3, 4, 5, 6};
  SensorReading missing;
  missing.status = SAMPLE_MISSING;
  s.readings = {khz(1000000), khz(2419200), khz(2419200), khz(1804800),
                khz(1804800), missing,      khz(300000)};
  EXPECT_EQ(frequency_evidence(s, SENSOR_REQUESTED_KHZ, "policy4", 1.0, 5.0),
            "policy4 requested 2419 MHz, then 1804 MHz from 3 s, then "
            "missing from 5 s");
  EXPECT_EQ(frequency_evidence(s, SENSOR_REQUESTED_KHZ, "policy4", 1.0, 2.5),
            "policy4 requested 2419 MHz throughout");
  EXPECT_EQ(frequency_evidence(s, SENSOR_REQUESTED_KHZ, "policy4", 4.5, 5.5),
            "policy4 requested frequency missing throughout");
  EXPECT_EQ(frequency_evidence(s, SENSOR_REQUESTED_KHZ, "policy4", 6.5, 9.0),
            "policy4 requested frequency: no sample");
  EXPECT_EQ(frequency_evidence(s, SENSOR_HARDWARE_KHZ, "policy4", 0.0, 9.0),
            "");
  // Beyond three changes, their count and the lowest frequency.
  s.readings = {khz(1000000), khz(2000000), khz(1000000), khz(2000000),
                khz(1000000), khz(2000000), khz(500000)};
  EXPECT_EQ(frequency_evidence(s, SENSOR_REQUESTED_KHZ, "policy4", 0.0, 6.0),
            "policy4 requested 1000 MHz, then 2000 MHz from 1 s, then 1000 "
            "MHz from 2 s, then 2000 MHz from 3 s, and 3 more changes, lowest "
            "500 MHz");
}

}  // namespace
