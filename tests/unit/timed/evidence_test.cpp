// cpubench-timed's evidence: a policy's frequency and the temperatures over
// a run in words, from constructed samples.
#include "evidence.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "sampler.h"
#include "sensors.h"

namespace {

SensorReading khz(int value) {
  const std::string text = std::to_string(value);
  return parse_sensor(SENSOR_REQUESTED_KHZ, text.data(), text.size());
}

TEST(Evidence, FrequencyInWordsFromTheRunsSamples) {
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

// Samples that end before the run does (a sampler that stopped early) tell
// nothing of the rest: no claim runs past the last one.
TEST(Evidence, NothingClaimedPastTheLastSample) {
  SensorSeries s;
  s.status = "stopped at 2 s, killed by signal 9 (SIGKILL)";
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
    EXPECT_EQ(
        frequency_evidence(s, SENSOR_REQUESTED_KHZ, "policy4", c.from, c.to),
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
  s.status = "ok";
  s.sources = {{SENSOR_ZONE_MILLI_C, "thermal_zone0", "cpu-0-0", "", ""},
               {SENSOR_ZONE_MILLI_C, "thermal_zone1", "", "", ""}};
  s.t = {0, 1, 2};
  // Zone 1 (no type: named by its folder) changes most.
  s.readings = {millidegrees(40000), millidegrees(39500), millidegrees(40500),
                millidegrees(45250), millidegrees(41000), millidegrees(52000)};
  EXPECT_EQ(temperature_evidence(s, 0.0, 2.0),
            "thermal_zone1 rose from 39.5 \u00b0C to 52.0 \u00b0C");
  s.readings = {millidegrees(46000), millidegrees(39000), millidegrees(46000),
                millidegrees(39000), millidegrees(46000), millidegrees(39000)};
  EXPECT_EQ(temperature_evidence(s, 0.0, 2.0),
            "temperatures steady, hottest cpu-0-0 at 46.0 \u00b0C");
  SensorReading denied;
  denied.status = SAMPLE_NOT_READABLE;
  denied.err = EACCES;
  s.readings.assign(6, denied);
  EXPECT_EQ(temperature_evidence(s, 0.0, 2.0),
            "temperatures not readable: Permission denied");
}

}  // namespace
