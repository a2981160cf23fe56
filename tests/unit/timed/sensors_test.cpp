// cpubench-timed's sensors: what a file's text reads as, time_in_state and
// the residency between two tables, and a slow source, from constructed
// text.
#include "sensors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "words.h"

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
      // A cap or a floor is a frequency; a cooling state may be 0.
      {SENSOR_MAX_KHZ, "1804800\n", "ok", 1804800},
      {SENSOR_MIN_KHZ, "0\n", "unparseable: '0'", 0},
      {SENSOR_COOLING_STATE, "0\n", "ok", 0},
      {SENSOR_COOLING_STATE, "3\n", "ok", 3},
      {SENSOR_COOLING_STATE, "-1\n", "unparseable: '-1'", 0},
      {SENSOR_COOLING_STATE, "1 2\n", "unparseable: '1 2'", 0},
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

// A rail's line of its meter's file: the counter, up to 2^63 - 1, and the
// meter's time of it; a bad value or time is quoted as it stands, never the
// file's first line, which is not the rail's.
TEST(Sensors, RailValuesAreReadOrQuoted) {
  struct Case {
    std::string line;  // the rail's, after "t=1000354\n"
    std::string status;
    std::int64_t value, ms;  // when ok
  };
  const Case cases[] = {
      {"CH0(T=1000350)[VDD_CPU], 0\n", "ok", 0, 1000350},
      {"CH0(T=1000350)[VDD_CPU], 123456789\r\n", "ok", 123456789, 1000350},
      {"CH0(T=1000350)[VDD_CPU], 4611686018427387904\n", "ok",
       4611686018427387904, 1000350},  // 2^62, of 19 digits
      {"CH0(T=1000350)[VDD_CPU], 9223372036854775807\n", "ok",
       9223372036854775807, 1000350},  // 2^63 - 1
      {"CH0(T=1000350)[VDD_CPU], 9223372036854775808\n",
       "unparseable: '922337203685477'...", 0, 0},  // 2^63
      {"CH0(T=1000350)[VDD_CPU], 99999999999999999999\n",
       "unparseable: '999999999999999'...", 0, 0},
      {"CH0(T=1000350)[VDD_CPU], 1e23\n", "unparseable: '1e23'", 0, 0},
      {"CH0(T=1000350)[VDD_CPU], -5\n", "unparseable: '-5'", 0, 0},
      {"CH0(T=1000350)[VDD_CPU], 12x\n", "unparseable: '12x'", 0, 0},
      {"CH0(T=1000350)[VDD_CPU], \n", "unparseable: ''", 0, 0},
      {"CH0(T=abc)[VDD_CPU], 5\n", "unparseable: 'CH0(T=abc)'", 0, 0},
      {"CH0[VDD_CPU], 5\n", "unparseable: 'CH0'", 0, 0},
      {"CH0(T=1)[VDD_MEM], 5\n", "unparseable: 't=1000354'", 0, 0},
  };
  for (const Case& c : cases) {
    const std::string text = "t=1000354\n" + c.line;
    const SensorReading r = parse_rail(text.data(), text.size(), "VDD_CPU");
    EXPECT_EQ(sensor_status(r), c.status) << c.line;
    EXPECT_EQ(r.valued, c.status == "ok") << c.line;
    if (r.valued) {
      EXPECT_EQ(r.value, c.value) << c.line;
      EXPECT_EQ(r.meter_ms, c.ms) << c.line;
    }
  }
}

// A cooling device's time_in_state_ms gives the run's time at each state,
// highest first, as a policy's gives it at each frequency.
TEST(Sensors, CoolingTimeInStateGivesTheRunsTimeAtEachState) {
  const TimeInState before =
      parse_cooling_time_in_state("state0\t1000\nstate1\t0\nstate2\t0\n");
  const TimeInState after =
      parse_cooling_time_in_state("state0\t5000\nstate1\t0\nstate2 1000\n");
  ASSERT_TRUE(after.status.ok());
  EXPECT_EQ(after.rows[2].khz, 2);
  EXPECT_EQ(after.rows[2].ticks, 1000);
  const Residency r = residency("cooling_device1", before, after, "states");
  ASSERT_EQ(r.status, RESIDENCY_OK);
  EXPECT_EQ(r.khz, (std::vector<long>{2, 1, 0}));
  EXPECT_EQ(r.share, (std::vector<double>{0.2, 0.0, 0.8}));
  struct Case {
    std::string before, after, status;
  };
  const Case cases[] = {
      {"state0\t1\n", "state0\t1\nstate1\t2\n",
       "not comparable: the states changed"},
      {"state0\t1\n", "state1\t2\n", "not comparable: the states changed"},
      {"state0\t1\n", "state0\t0\n", "not comparable: a time went back"},
      {"state0\t1\n", "0\t5\n", "unparseable: '0\\x095'"},
      {"state0\t1\n", "state\t5\n", "unparseable: 'state\\x095'"},
      {"state0\t1\n", "state0\t\n", "unparseable: 'state0\\x09'"},
      {"state0\t1\n", "state0\t-3\n", "unparseable: 'state0\\x09-3'"},
      {"state0\t1\n", "state0\t5 6\n", "unparseable: 'state0\\x095 6'"},
      {"state0\t1\n", "", "no data"},
  };
  for (const Case& c : cases) {
    const Residency bad =
        residency("cooling_device0", parse_cooling_time_in_state(c.before),
                  parse_cooling_time_in_state(c.after), "states");
    EXPECT_EQ(residency_status_text(bad), c.status) << c.after;
    EXPECT_TRUE(bad.khz.empty()) << c.after;
  }
}

// A zone's trip points are the trip_point_N_temp files of its folder, in
// the order of N, whatever else is there.
TEST(Sensors, TripPointsFromAZonesFolder) {
  EXPECT_EQ(trip_numbers({"temp", "trip_point_10_temp", "trip_point_2_type",
                          "trip_point_2_temp", "trip_point_0_temp",
                          "trip_point__temp", "trip_point_x_temp",
                          "trip_point_1_hyst", "mode"}),
            (std::vector<int>{0, 2, 10}));
  EXPECT_TRUE(trip_numbers({}).empty());
}

TEST(Sensors, TimeInStateGivesTheRunsResidency) {
  const TimeInState before =
      parse_time_in_state("300000 100\n1804800 50\n2419200 0\n");
  const TimeInState after =
      parse_time_in_state("300000 100\n1804800 80\n2419200 90\n");
  ASSERT_TRUE(before.status.ok());
  ASSERT_EQ(after.rows.size(), 3u);
  EXPECT_EQ(after.rows[2].khz, 2419200);
  EXPECT_EQ(after.rows[2].ticks, 90);
  const Residency r = residency("policy4", before, after);
  ASSERT_EQ(r.status, RESIDENCY_OK);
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
    EXPECT_EQ(residency_status_text(bad), c.status) << c.after;
    EXPECT_TRUE(bad.khz.empty()) << c.after;
  }
}

// A clock that only a reader moves, and a count of preemptions that only
// a reader raises: a read of a source takes the milliseconds its name's
// letters say for each sample ('6' is 6 ms, a long read; '1' is 1 ms; 'p'
// is 6 ms during which the sampler was preempted), the last letter for
// every sample after them.
double now = 0.0;
long preempted = 0;
long sample = 0;
long reads = 0;
double read_now() { return now; }
long read_preempted() { return preempted; }
SensorReading read_by_name(const SensorSource& s) {
  const char c = s.name[std::min<std::size_t>(sample, s.name.size() - 1)];
  ++reads;
  now += c == '1' ? 0.001 : 0.006;
  if (c == 'p') ++preempted;
  return parse_sensor(s.kind, "1000\n", 5);
}

TEST(Sensors, ASlowSourceIsReadLessOftenAndSaysSo) {
  struct Case {
    const char* reads;   // as read_by_name takes them
    const char* shown;   // the status of each of 21 samples: o ok, s slow
    const char* valued;  // which of them were read: x
  };
  const Case cases[] = {
      // Slow from its second long read on, then read every kSlowEvery-th;
      // only long reads in a row that no preemption explains count.
      {"6", "ossssssssssssssssssss", "xx........x.........x"},
      {"1116", "oooosssssssssssssssss", "xxxxx.....x.........x"},
      // A long read alone, or long reads apart, prove nothing.
      {"6111", "ooooooooooooooooooooo", "xxxxxxxxxxxxxxxxxxxxx"},
      {"61616161", "ooooooooooooooooooooo", "xxxxxxxxxxxxxxxxxxxxx"},
      // Nor reads during which the sampler was preempted: they neither
      // count nor break a row.
      {"p", "ooooooooooooooooooooo", "xxxxxxxxxxxxxxxxxxxxx"},
      {"p66", "oosssssssssssssssssss", "xxx.......x.........x"},
      {"6p6", "oosssssssssssssssssss", "xxx.......x.........x"},
  };
  // Under an emulator the first run of the reading code includes its
  // translation, which takes longer than a long read: run it once first.
  {
    const std::vector<SensorSource> any = {
        {SENSOR_ZONE_MILLI_C, "1", "", "", ""}};
    std::vector<int> slow(1, 0);
    SensorReading row[1];
    sample_sources(any, slow, 0, row, read_by_name);
  }
  for (const Case& c : cases) {
    const std::vector<SensorSource> sources = {
        {SENSOR_ZONE_MILLI_C, "1", "", "", ""},
        {SENSOR_ZONE_MILLI_C, c.reads, "", "", ""}};
    std::vector<int> slow(2, 0);
    std::string fast_shown, shown, valued;
    for (sample = 0; sample < 2 * kSlowEvery + 1; ++sample) {
      SensorReading row[2];
      sample_sources(sources, slow, sample, row, read_by_name, read_now,
                     read_preempted);
      fast_shown += sensor_status(row[0]) == "ok" ? 'o' : '?';
      const std::string status = sensor_status(row[1]);
      shown += status == "ok" ? 'o' : status == "slow" ? 's' : '?';
      valued += row[1].valued ? 'x' : '.';
    }
    EXPECT_EQ(fast_shown, std::string(2 * kSlowEvery + 1, 'o')) << c.reads;
    EXPECT_EQ(shown, c.shown) << c.reads;
    EXPECT_EQ(valued, c.valued) << c.reads;
  }
}

// What a run's energy is integrated from is read at every sample, slow or
// not: a gauge skipped nine samples in ten would leave every run without
// a figure.  Its readings still say so.
TEST(Sensors, AGaugeThatReadsSlowlyIsStillReadAtEverySample) {
  for (const SensorKind kind :
       {SENSOR_BATTERY_CURRENT, SENSOR_BATTERY_MICROVOLTS,
        SENSOR_BATTERY_ENERGY_UWH, SENSOR_BATTERY_CHARGE_UAH,
        SENSOR_BATTERY_STATUS, SENSOR_SUPPLY_ONLINE,
        SENSOR_RAIL_MICROWATT_SECONDS}) {
    const std::vector<SensorSource> sources = {{kind, "6", "", "", ""}};
    std::vector<int> slow(1, 0);
    std::string shown;
    reads = 0;
    for (sample = 0; sample < 2 * kSlowEvery + 1; ++sample) {
      SensorReading row[1];
      sample_sources(sources, slow, sample, row, read_by_name, read_now,
                     read_preempted);
      shown += sensor_status(row[0]) == "slow" ? 's' : 'o';
    }
    EXPECT_EQ(shown.substr(1), std::string(2 * kSlowEvery, 's')) << kind;
    EXPECT_EQ(reads, 2 * kSlowEvery + 1) << kind;
  }
}

}  // namespace
