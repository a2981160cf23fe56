// cpubench-timed's sensors: what a file's text reads as, time_in_state and
// the residency between two tables, and a slow source, from constructed
// text.
#include "sensors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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
      {SENSOR_ZONE_MILLI_C, "-40000\n", "ok", -40000},
      {SENSOR_ZONE_MILLI_C, "150000\n", "ok", 150000},
      {SENSOR_ZONE_MILLI_C, "151\n", "ok", 151},
      // Outside -40...150 °C as millidegrees, or whole degrees.
      {SENSOR_ZONE_MILLI_C, "-40001\n", "implausible: '-40001'", 0},
      {SENSOR_ZONE_MILLI_C, "150001\n", "implausible: '150001'", 0},
      {SENSOR_ZONE_MILLI_C, "2147483647\n", "implausible: '2147483647'", 0},
      {SENSOR_ZONE_MILLI_C, "41\n", "implausible: '41'", 0},
      {SENSOR_ZONE_MILLI_C, "0\n", "implausible: '0'", 0},
      {SENSOR_ZONE_MILLI_C, "-40\n", "implausible: '-40'", 0},
      {SENSOR_ZONE_MILLI_C, "\n", "no data", 0},
      {SENSOR_ZONE_MILLI_C, "", "no data", 0},
      {SENSOR_BATTERY_TENTHS_C, "315", "ok", 315},
      {SENSOR_BATTERY_TENTHS_C, "-400", "ok", -400},
      {SENSOR_BATTERY_TENTHS_C, "1501", "implausible: '1501'", 0},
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

// A clock that only a reader moves: a read of the source named "slow"
// takes 6 ms of it, any other 1 ms, however long the reads really take.
double now = 0.0;
double read_now() { return now; }
SensorReading read_slowly(const SensorSource& s) {
  now += s.name == "slow" ? 0.006 : 0.001;
  return parse_sensor(s.kind, "1000\n", 5);
}

TEST(Sensors, ASlowSourceIsReadLessOftenAndSaysSo) {
  const std::vector<SensorSource> sources = {
      {SENSOR_ZONE_MILLI_C, "fast", "", "", ""},
      {SENSOR_ZONE_MILLI_C, "slow", "", "", ""}};
  std::vector<bool> slow(2, false);
  std::vector<std::string> fast_status, slow_status;
  std::vector<bool> slow_valued;
  // Under an emulator the first run of the reading code includes its
  // translation, which takes longer than a slow read: run it once first.
  {
    std::vector<bool> first(2, false);
    SensorReading row[2];
    sample_sources(sources, first, 0, row, read_slowly);
  }
  for (long k = 0; k < 2 * kSlowEvery + 1; ++k) {
    SensorReading row[2];
    sample_sources(sources, slow, k, row, read_slowly, read_now);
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

}  // namespace
