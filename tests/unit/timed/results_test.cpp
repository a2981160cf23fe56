// cpubench-timed's analysis step: the results record that analyse makes of
// constructed measurements, and what the reports take from it.
#include "results.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "constructed_runs.h"
#include "evidence.h"
#include "evidence_words.h"
#include "json_document.h"

namespace {

// A phone of two policies: CPUs 0-3 and 4-6.
Environment two_policies() {
  Environment env;
  env.policies_status = {READ_OK, "", 0};
  env.policies = {{"policy0", read_as("0 1 2 3"), read_as("schedutil"), {}, {}},
                  {"policy4", read_as("4 5 6"), read_as("schedutil"), {}, {}}};
  return env;
}

SensorReading khz(int value) {
  const std::string text = std::to_string(value);
  return parse_sensor(SENSOR_REQUESTED_KHZ, text.data(), text.size());
}

// policy4 requested 2419 MHz until 1003 s, then 1804 MHz; policy0 1804 MHz.
SensorSeries sampled() {
  SensorSeries s;
  s.status = {SAMPLER_OK, ""};
  s.interval = 1.0;
  s.sources = {{SENSOR_REQUESTED_KHZ, "policy0", "", "", ""},
               {SENSOR_REQUESTED_KHZ, "policy4", "", "", ""}};
  for (int t = 990; t < 1020; ++t) {
    s.t.push_back(t);
    s.readings.push_back(khz(1804800));
    s.readings.push_back(khz(t < 1003 ? 2419200 : 1804800));
  }
  return s;
}

TimedRun on_cpu(int cpu, int index, double trend = 1.0) {
  TimedRun r = run_of("dhrystone", index, 100.0 + index, RUN_CHECKED,
                      std::nullopt, trend);
  r.cpu = r.cpu_start = r.cpu_end = cpu;
  return r;
}

TEST(Results, EvidenceOnceForEachRunThatRanAndOnlyWithTheSensorsRead) {
  const Environment env = two_policies();
  const SensorSeries series = sampled();
  std::vector<TimedRun> runs = {on_cpu(4, 1),
                                run_of("dhrystone", 2, NAN, RUN_FAILED)};
  runs[0].wall_end = 1005.0;
  runs[0].cpu_share = 0.5;
  runs[1].wall_start = runs[1].wall_end = NAN;  // it never started
  Measurements m{kOptions, runs, {}};
  m.environment = &env;
  m.sensors = &series;
  const Results results = analyse(m);
  ASSERT_EQ(results.runs.size(), 2u);
  const std::string want =
      evidence_text(run_evidence(series, env, runs[0], 0.0));
  EXPECT_EQ(want,
            "policy4 requested 2419 MHz, then 1804 MHz from 1003 s; no "
            "thermal zone; CPU share 0.50");
  EXPECT_EQ(evidence_text(results.runs[0].evidence), want);
  EXPECT_FALSE(results.runs[1].evidence.given);
  // Both reports give that sentence, and the JSON null for the other run.
  const std::string text =
      captured([&](std::FILE* f) { print_timed_summary(f, results); });
  const Json doc =
      parse_json(captured([&](std::FILE* f) { print_timed_json(f, results); }));
  EXPECT_TRUE(has(text, "    sensors: " + want + "\n")) << text;
  EXPECT_EQ(doc["runs"][0]["sensors"].text, want);
  const Json& failed = doc["runs"][1];
  EXPECT_EQ(failed["time_in_state"].kind, Json::ARRAY);
  EXPECT_TRUE(failed["time_in_state"].items.empty());
  EXPECT_TRUE(failed["sensors"].is_null());
  EXPECT_TRUE(failed["measured_clock"]["before_mhz"].is_null());
  EXPECT_EQ(failed["measured_clock"]["before_status"].text, "not measured");

  for (const SamplerStatus& status :
       {SamplerStatus{SAMPLER_OFF, ""},
        SamplerStatus{SAMPLER_CANNOT_START, "Cannot allocate memory"}}) {
    SensorSeries unread = series;
    unread.status = status;
    m.sensors = &unread;
    for (const RunResult& r : analyse(m).runs) EXPECT_FALSE(r.evidence.given);
  }
  m.sensors = &series;
  m.environment = nullptr;
  EXPECT_FALSE(analyse(m).runs[0].evidence.given);
}

// The summaries of one CPU's runs point into the runs measured, however
// they were chosen, and the slowdown's evidence is its slowest run's.
TEST(Results, EachCpusSlowestRunIsOneOfTheRunsMeasured) {
  const Environment env = two_policies();
  const SensorSeries series = sampled();
  const std::vector<TimedRun> runs = {on_cpu(0, 1, 0.99), on_cpu(0, 2, 0.90),
                                      on_cpu(4, 1, 0.80), on_cpu(4, 2, 1.0)};
  Measurements m{kOptions, runs, {0, 4}};
  m.environment = &env;
  m.sensors = &series;
  const Results results = analyse(m);
  ASSERT_EQ(results.per_cpu.size(), 2u);
  const std::size_t slowest[] = {1, 2};  // its place in `runs`, for each CPU
  for (std::size_t i = 0; i < 2; ++i) {
    ASSERT_EQ(results.per_cpu[i].benchmarks.size(), 1u);
    const BenchmarkResult& b = results.per_cpu[i].benchmarks[0];
    EXPECT_EQ(b.runs.size(), 2u);
    EXPECT_TRUE(b.summary.slowdown);
    EXPECT_EQ(b.summary.slowest, &runs[slowest[i]]) << "CPU " << m.cpus[i];
    ASSERT_EQ(b.figure_warnings.size(), 1u);
    const Warning& w = b.figure_warnings[0];
    EXPECT_EQ(w.kind, WARNING_SLOWDOWN);
    EXPECT_EQ(w.run, runs[slowest[i]].index);
    EXPECT_TRUE(w.evidence.given);
    EXPECT_EQ(evidence_text(w.evidence),
              evidence_text(results.runs[slowest[i]].evidence));
  }
  // The clusters, by the policies.
  ASSERT_EQ(results.clusters.size(), 2u);
  EXPECT_EQ(results.clusters[1].cluster.policy, "policy4");
  EXPECT_EQ(results.clusters[1].summaries[0].runs, 2);
  // Without --cpu there is neither.
  m.cpus.clear();
  EXPECT_TRUE(analyse(m).per_cpu.empty());
  EXPECT_TRUE(analyse(m).clusters.empty());
}

TimeInState table(const char* text) { return parse_time_in_state(text); }

// A run's time at each frequency comes from its two readings of every
// policy's time_in_state; the text gives those of its own policy.
TEST(Results, ResidencyOfEachPolicyFromTheTablesAroundTheRun) {
  const Environment env = two_policies();
  std::vector<TimedRun> runs = {on_cpu(4, 1), on_cpu(-1, 2)};
  runs[1].cpu_start = runs[1].cpu_end = -1;  // its CPU not known
  for (TimedRun& r : runs) {
    r.time_in_state_before = {table("300000 10\n"),
                              table("1804800 0\n2419200 0\n")};
    r.time_in_state_after = {table("300000 20\n"),
                             table("1804800 25\n2419200 75\n")};
  }
  Measurements m{kOptions, runs, {}};
  m.environment = &env;
  const Results results = analyse(m);
  const RunResult& own = results.runs[0];
  ASSERT_EQ(own.residency.size(), 2u);
  EXPECT_EQ(own.residency[0].policy, "policy0");
  EXPECT_EQ(own.residency[1].khz, (std::vector<long>{2419200, 1804800}));
  EXPECT_EQ(own.residency[1].share, (std::vector<double>{0.75, 0.25}));
  ASSERT_EQ(own.own_residency.size(), 1u);
  EXPECT_EQ(own.own_residency[0].policy, "policy4");
  EXPECT_EQ(results.runs[1].own_residency.size(), 2u) << "every policy";
  const std::string text =
      captured([&](std::FILE* f) { print_timed_summary(f, results); });
  EXPECT_TRUE(has(text,
                  "    time at frequency, policy4: 2419 MHz 75 %, "
                  "1804 MHz 25 %\n  run 2:"))
      << text;
  // A table that could not be read, and one policy more than was read.
  runs[0].time_in_state_after = {table("")};
  const RunResult unread = analyse(m).runs[0];
  ASSERT_EQ(unread.residency.size(), 1u);
  EXPECT_EQ(unread.residency[0].status, RESIDENCY_NOT_READ);
  EXPECT_EQ(unread.residency[0].read.code, READ_NO_DATA);
}

// A round's evidence spans all its copies, and its time at each frequency
// is given only beside what the sensors saw.
TEST(Results, ARoundOfCopiesHasItsOwnEvidenceWithTheSensorsRead) {
  const Environment env = two_policies();
  const SensorSeries series = sampled();
  // One copy alone on each of the round's CPUs, 0 and 4, then the round.
  std::vector<TimedRun> runs = {
      copy_of(1, 1, 1, 10, 1.0), copy_of(1, 1, 1, 10, 1.0),
      copy_of(1, 2, 1, 10, 1.0), copy_of(1, 2, 2, 10, 6.0)};
  for (TimedRun& r : runs) {
    r.cpu = r.cpu_start = r.cpu_end = r.copy == 1 ? 0 : 4;
    r.wall_start = 1000.0;
    r.wall_end = r.copy == 1 ? 1001.0 : 1006.0;
    r.time_in_state_before = {table("300000 0\n"), table("1804800 0\n")};
    r.time_in_state_after = {table("300000 1\n"), table("1804800 5\n")};
  }
  runs[1].cpu = runs[1].cpu_start = runs[1].cpu_end = 4;
  runs[1].wall_end = 1002.0;  // CPU 4 alone does half what CPU 0 does
  Measurements m{kOptions, runs, {0, 4}, 2};
  m.environment = &env;
  m.sensors = &series;
  const Results results = analyse(m);
  ASSERT_EQ(results.copies.size(), 1u);
  ASSERT_EQ(results.copies[0].rounds.size(), 1u);
  const RoundResult& r = results.copies[0].rounds[0];
  const std::string said = evidence_text(r.evidence);
  EXPECT_EQ(said,
            evidence_text(round_evidence(series, env, r.round.runs, 0.0)));
  EXPECT_TRUE(has(said,
                  "policy0 requested 1804 MHz throughout; "
                  "policy4 requested 2419 MHz, then 1804 MHz "
                  "from 1003 s"))
      << said;
  EXPECT_EQ(r.own_residency.size(), 2u);
  // Against the mean of what each copy's CPU does alone.
  EXPECT_DOUBLE_EQ(r.single_rate.value(), (1000.0 + 500.0) / 2);
  EXPECT_DOUBLE_EQ(r.copies[1].wall_rate, 1000.0 / 6.0);
  EXPECT_DOUBLE_EQ(r.round.scaling.value(), (1000.0 + 1000.0 / 6.0) / 750.0);
  EXPECT_EQ(results.copies[0].scaling_against, YARDSTICK_ALONE_ON_EACH_CPU);

  SensorSeries off;
  m.sensors = &off;
  const RoundResult unsensed = analyse(m).copies[0].rounds[0];
  EXPECT_FALSE(unsensed.evidence.given);
  EXPECT_TRUE(unsensed.own_residency.empty());
  EXPECT_EQ(unsensed.copies[0].residency.size(), 2u) << "the JSON's";
}

TEST(Results, WarningsCountTheCheckedRunsThatSharedTheirCpuOrMoved) {
  std::vector<TimedRun> runs = {on_cpu(4, 1), on_cpu(4, 2), on_cpu(4, 3),
                                on_cpu(4, 4)};
  runs[0].cpu_share = 0.5;
  runs[1].cpu_end = 5;
  runs[2].cpu_share = 0.94;
  runs[2].cpu_end = 6;
  runs[3].status = RUN_TOO_SHORT;  // does not count, whatever it did
  runs[3].cpu_share = 0.1;
  runs[3].cpu_end = 7;
  const Results results = analyse(Measurements{kOptions, runs, {}});
  ASSERT_EQ(results.all.benchmarks.size(), 1u);
  const std::vector<Warning>& warned = results.all.benchmarks[0].run_warnings;
  ASSERT_EQ(warned.size(), 2u);
  EXPECT_EQ(warned[0].kind, WARNING_SHARED_CPU);
  EXPECT_EQ(warned[0].count, 2);
  EXPECT_EQ(warned[1].kind, WARNING_MOVED);
  EXPECT_EQ(warned[1].count, 2);
  EXPECT_TRUE(results.runs[3].migrated);
}

// What the text gives of the start, made once: the battery's temperature,
// where it reads as whole tenths of a degree, and the zones with the
// hottest and the coolest of those with a value.
TEST(Results, TheStartsTemperaturesAndTheirExtremes) {
  const std::vector<TimedRun> runs;
  Environment env;
  Provenance p;
  // A zone's start as the provenance reads it: a value, or none.
  const auto start = [](const char* name, const char* type, long value) {
    StartTemperature t;
    t.kind = std::string(name) == "battery" ? SENSOR_BATTERY_TENTHS_C
                                            : SENSOR_ZONE_MILLI_C;
    t.name = name;
    t.type = type;
    t.reading.status = value != 0 ? SAMPLE_OK : SAMPLE_MISSING;
    t.valued = value != 0;
    t.value = value;
    return t;
  };
  p.temperatures.push_back(start("battery", "", 900));
  p.temperatures.push_back(start("thermal_zone0", "cpu", 41000));
  p.temperatures.push_back(start("thermal_zone1", "gpu", 0));
  p.temperatures.push_back(start("thermal_zone2", "skin", 29500));
  p.temperatures.push_back(start("thermal_zone3", "modem", 35000));
  Measurements m{kOptions, runs, {}};
  m.environment = &env;
  m.provenance = &p;
  struct Case {
    const char* text;
    std::optional<double> celsius;
  };
  const Case cases[] = {{"315", 31.5},
                        {"-52", -5.2},
                        {"31.5", std::nullopt},
                        {"hot", std::nullopt}};
  for (const Case& c : cases) {
    env.battery_temp = read_as(c.text);
    EXPECT_EQ(analyse(m).battery_celsius, c.celsius) << c.text;
  }
  env.battery_temp = SystemValue{};
  const Results results = analyse(m);
  EXPECT_FALSE(results.battery_celsius);
  ASSERT_EQ(results.start_zones.size(), 4u);  // the battery apart
  ASSERT_NE(results.hottest_zone, nullptr);
  ASSERT_NE(results.coolest_zone, nullptr);
  EXPECT_EQ(results.hottest_zone->name, "thermal_zone0");
  EXPECT_EQ(results.coolest_zone->name, "thermal_zone2");
  EXPECT_EQ(results.unvalued_zones, 1u);
}

}  // namespace
