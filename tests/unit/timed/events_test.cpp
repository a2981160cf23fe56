// cpubench-timed's limit events, from constructed samples: a cap or floor
// that moved, a cooling state that changed, a zone that passed a trip
// point or fell below it; when each happened and which runs they belong
// to (report/words.h words them).
#include "events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "constructed_runs.h"
#include "sampler.h"
#include "sensors.h"

namespace {

constexpr std::int64_t kMissing = -999999;

SensorReading reading(std::int64_t value) {
  SensorReading r;
  if (value == kMissing) return r;  // missing, no value
  r.value = value;
  r.status = SAMPLE_OK;
  r.valued = true;
  return r;
}

// One source of `kind`, sampled once a second from 1 s.
SensorSeries series(SensorKind kind, const std::string& name,
                    const std::vector<std::int64_t>& values) {
  SensorSeries s;
  s.status = {SAMPLER_OK, ""};
  s.sources = {{kind, name, name == "thermal_zone1" ? "cpu-1-0" : "", "", ""}};
  for (std::size_t i = 0; i < values.size(); ++i) {
    s.t.push_back(1.0 + static_cast<double>(i));
    s.readings.push_back(reading(values[i]));
  }
  return s;
}

TripPoint trip(int index, long milli_c, const std::string& type) {
  TripPoint t;
  t.index = index;
  t.temp = read_as(std::to_string(milli_c));
  t.milli_c = milli_c;
  t.type = type.empty() ? SystemValue{} : read_as(type);
  return t;
}

Environment machine() {
  Environment env;
  Zone z{"thermal_zone1", read_as("cpu-1-0"), {}};
  z.trips = {trip(0, 47000, "passive"), trip(1, 95000, "")};
  TripPoint unread;
  unread.index = 2;
  unread.temp = read_denied();
  z.trips.push_back(unread);
  env.zones = {z, Zone{"thermal_zone2", read_as("gpu"), {}}};
  CoolingDevice c;
  c.name = "cooling_device1";
  c.max = 2;
  env.cooling = {c};
  return env;
}

struct Want {
  double t, after;
  LimitEventKind kind;
  std::int64_t from, to;
  int trip;  // -1 for none
};

TEST(LimitEvents, FoundAtTheSampleThatShowsThem) {
  struct Case {
    const char* what;
    SensorKind kind;
    std::string name;
    std::vector<std::int64_t> values;
    std::vector<Want> want;
  };
  const Case cases[] = {
      {"a cap lowered, then raised",
       SENSOR_MAX_KHZ,
       "policy4",
       {2419200, 2419200, 1804800, 1804800, 2419200},
       {{3, 2, EVENT_MAX_FELL, 2419200, 1804800, -1},
        {5, 4, EVENT_MAX_ROSE, 1804800, 2419200, -1}}},
      {"the first sample is no event, nor a value that holds",
       SENSOR_MAX_KHZ,
       "policy4",
       {1804800, 1804800, 1804800},
       {}},
      {"a sample without a value: compared with the last one with one",
       SENSOR_MAX_KHZ,
       "policy4",
       {2419200, kMissing, kMissing, 1804800},
       {{4, 1, EVENT_MAX_FELL, 2419200, 1804800, -1}}},
      {"nothing but missing readings",
       SENSOR_MAX_KHZ,
       "policy4",
       {kMissing, kMissing},
       {}},
      {"a floor raised and lowered",
       SENSOR_MIN_KHZ,
       "policy0",
       {300000, 1017600, 300000},
       {{2, 1, EVENT_MIN_ROSE, 300000, 1017600, -1},
        {3, 2, EVENT_MIN_FELL, 1017600, 300000, -1}}},
      {"a cooling state that steps up twice and down at once",
       SENSOR_COOLING_STATE,
       "cooling_device1",
       {0, 1, 2, 0},
       {{2, 1, EVENT_COOLING_ROSE, 0, 1, -1},
        {3, 2, EVENT_COOLING_ROSE, 1, 2, -1},
        {4, 3, EVENT_COOLING_FELL, 2, 0, -1}}},
      // 47 °C reached exactly passes it; one degree-thousandth below
      // leaves it; a jump over two trip points passes both; a trip point
      // that could not be read is never passed.
      {"a zone through its trip points",
       SENSOR_ZONE_MILLI_C,
       "thermal_zone1",
       {45000, 47000, 50000, 46999, 96000, 96000, 40000},
       {{2, 1, EVENT_TRIP_PASSED, 45000, 47000, 0},
        {4, 3, EVENT_TRIP_LEFT, 50000, 46999, 0},
        {5, 4, EVENT_TRIP_PASSED, 46999, 96000, 0},
        {5, 4, EVENT_TRIP_PASSED, 46999, 96000, 1},
        {7, 6, EVENT_TRIP_LEFT, 96000, 40000, 0},
        {7, 6, EVENT_TRIP_LEFT, 96000, 40000, 1}}},
      {"a zone that starts above its trip point has not passed it",
       SENSOR_ZONE_MILLI_C,
       "thermal_zone1",
       {60000, 61000},
       {}},
      {"a zone without trip points",
       SENSOR_ZONE_MILLI_C,
       "thermal_zone2",
       {30000, 99000},
       {}},
      {"a zone the environment does not know",
       SENSOR_ZONE_MILLI_C,
       "thermal_zone9",
       {30000, 99000},
       {}},
      {"a frequency is no limit",
       SENSOR_REQUESTED_KHZ,
       "policy4",
       {2419200, 1804800},
       {}},
  };
  const Environment env = machine();
  for (const Case& c : cases) {
    const std::vector<LimitEvent> got =
        limit_events(series(c.kind, c.name, c.values), env);
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      const Want& w = c.want[i];
      EXPECT_EQ(got[i].t, w.t) << c.what << " " << i;
      EXPECT_EQ(got[i].after, w.after) << c.what << " " << i;
      EXPECT_EQ(got[i].kind, w.kind) << c.what << " " << i;
      EXPECT_EQ(got[i].from, w.from) << c.what << " " << i;
      EXPECT_EQ(got[i].to, w.to) << c.what << " " << i;
      EXPECT_EQ(got[i].trip, w.trip) << c.what << " " << i;
      EXPECT_EQ(got[i].name, c.name) << c.what;
    }
  }
}

// Several sources: the events of all of them, in the order of time.
TEST(LimitEvents, InTheOrderOfTime) {
  SensorSeries s;
  s.status = {SAMPLER_OK, ""};
  s.sources = {
      {SENSOR_MAX_KHZ, "policy4", "", "", ""},
      {SENSOR_COOLING_STATE, "cooling_device1", "thermal-cpufreq-4", "", ""}};
  s.t = {1, 2, 3};
  s.readings = {reading(2419200), reading(0),       reading(2419200),
                reading(1),       reading(1804800), reading(1)};
  const std::vector<LimitEvent> got = limit_events(s, machine());
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].kind, EVENT_COOLING_ROSE);
  EXPECT_EQ(got[0].t, 2);
  EXPECT_EQ(got[0].type, "thermal-cpufreq-4");
  EXPECT_EQ(got[0].max_state, 2);
  EXPECT_EQ(got[1].kind, EVENT_MAX_FELL);
  EXPECT_EQ(got[1].t, 3);
}

// An event belongs to a span where the time between the sample before it
// and its own overlaps it: the change came somewhere in there.
TEST(LimitEvents, WithinASpan) {
  LimitEvent e;
  e.t = 3.0;
  e.after = 2.5;
  struct Case {
    double from, to;
    bool within;
  };
  const Case cases[] = {
      {2.6, 4.0, true},   // the span starts between the two samples
      {1.0, 2.7, true},   // it ends between them
      {3.0, 4.0, true},   // at the sample itself
      {3.1, 4.0, false},  // after the sample that showed it
      {1.0, 2.5, false},  // before the sample that had the old value
  };
  for (const Case& c : cases) {
    EXPECT_EQ(events_within({e}, c.from, c.to).size(), c.within ? 1u : 0u)
        << c.from << " " << c.to;
  }
}

}  // namespace
