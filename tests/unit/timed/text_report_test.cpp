// cpubench-timed's text report, from constructed runs.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "constructed_runs.h"
#include "cpus.h"
#include "fake_khz.h"
#include "json_document.h"
#include "report.h"

namespace {

// The passes and CPU seconds are totals over the three runs. The spread is the sample standard
// deviation over the mean: scores 1, 2 and 3 have a mean of 2 and a deviation of 1, hence 50 %.
TEST(TextReport, MinMedianMaxInOrderAndASpreadOfFiftyPercent) {
  const std::vector<TimedRun> runs = {run_of("whetstone", 1, 3.0),
                                      run_of("whetstone", 2, 1.0),
                                      run_of("whetstone", 3, 2.0)};
  const std::string text = text_of(runs);
  EXPECT_TRUE(has(text,
                  "\nWhetstone summary: 3 runs, 60 passes, 4.50 CPU "
                  "seconds\n"))
      << text;
  EXPECT_TRUE(has(text,
                  "  sustained MIPS: median 2.00, min 1.00, max 3.00, "
                  "spread 50.00 %\n"))
      << text;
  EXPECT_TRUE(
      has(text, "warning: the Whetstone scores spread by more than 5 %"));
  // A benchmark without runs gets no section at all.
  EXPECT_FALSE(has(text, "Dhrystone"));
}

// Each run keeps its line with the reason it was left out, but the summary's count, passes,
// seconds and median come from run 1 alone.
TEST(TextReport, OnlyCheckedRunsCountAndEveryRunIsMarked) {
  const std::string text = text_of(checked_and_left_out_runs(), SIGINT);
  EXPECT_TRUE(has(text,
                  "Dhrystone summary: 1 run, 10 passes, 1.25 CPU "
                  "seconds\n"))
      << text;
  EXPECT_TRUE(has(text,
                  "  run 1: sustained 100.00 VAX MIPS, peak 110.00, "
                  "trend +0.0 %, wall 1.25 s, CPU share 1.00, checked\n"))
      << text;
  EXPECT_TRUE(has(text, "  run 2: too short, 1.50 CPU seconds; left out\n"));
  EXPECT_TRUE(has(text,
                  "  run 3: invalid (Int_Glob = 6, expected 5); left "
                  "out\n"));
  EXPECT_TRUE(has(text,
                  "  run 4: interrupted after 2.00 CPU seconds; left "
                  "out\n"));
  EXPECT_TRUE(has(text, "  run 5: no CPU-clock reading, no score; left out\n"));
  // One score has no spread, so the report writes n/a here, although spread_of gives 0 for a
  // single value.
  EXPECT_TRUE(has(text,
                  "sustained VAX MIPS: median 100.00, min 100.00, max "
                  "100.00, spread n/a (1 run)\n"))
      << text;
  EXPECT_TRUE(has(text, "\nInterrupted by SIGINT"));
}

TEST(TextReport, NoRunThatCountsSaysSo) {
  // Runs stopped by a signal, and only those, are said to be stopped.
  const struct {
    // The signal is blamed only when every run was interrupted. A single run that was too short
    // brings back the general heading, even beside an interrupted one.
    std::vector<RunStatus> statuses;
    const char* heading;
  } cases[] = {
      {{RUN_TOO_SHORT}, "no run lasted 10 CPU seconds with the known results"},
      {{RUN_INTERRUPTED}, "no run finished before a signal stopped the runs"},
      {{RUN_TOO_SHORT, RUN_INTERRUPTED},
       "no run lasted 10 CPU seconds with the known results"},
      {{RUN_INVALID}, "no run lasted 10 CPU seconds with the known results"},
  };
  for (const auto& c : cases) {
    std::vector<TimedRun> runs;
    for (RunStatus status : c.statuses)
      runs.push_back(
          run_of("whetstone", static_cast<int>(runs.size()) + 1, 5.0, status));
    const std::string text = text_of(runs, SIGINT);
    EXPECT_TRUE(
        has(text, std::string("\nWhetstone summary: ") + c.heading + "\n"))
        << text;
    // With no score that counts there is nothing to take a median of, so the line of figures must
    // be absent.
    EXPECT_FALSE(has(text, "median")) << text;
  }
}

TEST(TextReport, CopiesStoppedBeforeTheirFirstRoundHaveTheHeadline) {
  // Stopped in the copy alone, before the copies at once: the headline and
  // the legend end the report as they end a plain stopped one.
  const std::vector<TimedRun> runs = {
      copy_of(1, 1, 1, 10, 1.0, RUN_INTERRUPTED)};
  // Two copies were asked for, but the only run is the one of a copy alone, so there is no round
  // to aggregate.
  const std::string text = captured([&](std::FILE* f) {
    print_timed_summary(f,
                        analyse(Measurements{kOptions, runs, {}, 2, SIGINT}));
  });
  EXPECT_TRUE(has(text,
                  "\nInterrupted by SIGINT: the runs that finished are "
                  "above.\n\nWhetstone  no aggregate figure: no run counts\n"
                  "Sustained: "))
      << text;
}

TEST(TextReport, InfiniteScoresAreWrittenOut) {
  // Both runs are marked as checked, so the NaN score and its absent peak and trend pass through
  // the same summary as the infinite one. Only the wording of the infinite score is asserted.
  std::vector<TimedRun> runs = {
      run_of("whetstone", 1, INFINITY),
      run_of("whetstone", 2, NAN, RUN_CHECKED, std::nullopt, std::nullopt)};
  EXPECT_TRUE(has(text_of(runs), "sustained inf MIPS"));
}

TEST(TextReport, SlowdownAndDisturbanceWarn) {
  std::vector<TimedRun> runs = slowed_and_disturbed_runs();
  const std::string text = text_of(runs);
  // The trend is the last third's rate over the first third's, printed as a change: 0.93 reads as
  // -7.0 %. A disturbed run is still a checked one and says both.
  EXPECT_TRUE(has(text, "trend -7.0 %, wall 1.25 s, CPU share 1.00, checked\n"))
      << text;
  EXPECT_TRUE(has(text,
                  "trend -1.0 %, wall 1.50 s, CPU share 1.00, checked, "
                  "disturbed\n"))
      << text;
  EXPECT_TRUE(has(text,
                  "warning: run 1's rate fell 7.0 % from its first third to "
                  "its last; CPU share 1.00; CPU frequency not read.\n"))
      << text;
  EXPECT_TRUE(has(text,
                  "  warning: 1 run was disturbed: the slowest tenth of its "
                  "windows ran below 90 % of the fastest tenth.\n"))
      << text;
  // A copy is changed here, so that runs still has its single disturbed run for the check at the
  // end.
  std::vector<TimedRun> both = runs;
  both[0].windows.disturbed = true;
  const std::string two = text_of(both);
  EXPECT_TRUE(has(two,
                  "  warning: 2 runs were disturbed: the slowest tenth of "
                  "their windows ran below 90 % of the fastest tenth.\n"))
      << two;

  // Run 2's trend of -1.0 % is within the bound too, so once run 1 is at 0.96 no slowdown warning
  // may remain anywhere in the text.
  runs[0].windows.trend = 0.96;  // a 4 % slowdown is within the noise
  EXPECT_FALSE(has(text_of(runs), "rate fell"));
}

TEST(TextReport, PeakWithoutEnoughWindowsSaysWhatWouldGiveIt) {
  // This run is given no peak. The advice works out at 0.05 CPU seconds a window: 50 windows need
  // 2.5 seconds.
  const std::string text = text_of({run_of("whetstone", 1, 3000.0)});
  EXPECT_TRUE(has(text, "peak n/a (20 windows; --seconds 2.5 gives 50)"))
      << text;
  EXPECT_TRUE(has(text, "  peak MIPS: n/a\n")) << text;
}

// The peak is 1 % above the sustained score, so the two medians can be told apart. The run starts
// and ends on the CPU it is listed under, so it counts as not moved until a test changes cpu_end.
// Every run gets index 1; a test that needs distinct numbers sets them itself.
TimedRun on_cpu(int cpu, double score) {
  TimedRun r = run_of("dhrystone", 1, score, RUN_CHECKED, score * 1.01);
  r.cpu = r.cpu_start = r.cpu_end = cpu;
  return r;
}

// CPUs with the same maximum frequency form one cluster. For CPUs 0 and 1 the sustained median is
// (100 + 110) / 2 = 105, and the peak median (101 + 111.1) / 2 = 106.05.
TEST(TextReport, ClustersOfOneMaximumFrequencyGiveTheirMedians) {
  const std::vector<int> cpus = {0, 1, 4, 5};
  std::vector<TimedRun> runs = {on_cpu(0, 100.0), on_cpu(1, 110.0),
                                on_cpu(4, 300.0), on_cpu(5, 320.0)};
  // Only the end changes: the run stays listed under CPU 5, and its 320 still counts in the
  // cluster's median, (300 + 320) / 2 = 310. The move adds a note and a warning but does not leave
  // the run out.
  runs[3].cpu_end = 6;  // moved while it ran
  const TimedOptions options;
  const std::string text = captured([&](std::FILE* f) {
    print_timed_summary(
        f, analyse(Measurements{options, runs, cpus, 0, 0, phone_khz}));
  });
  EXPECT_TRUE(has(text, "\nCPU 4:\n")) << text;
  EXPECT_TRUE(has(text,
                  "  1.80 GHz, CPUs 0-1: Dhrystone median sustained "
                  "105.00 peak 106.05 VAX MIPS\n"))
      << text;
  EXPECT_TRUE(has(text,
                  "  2.80 GHz, CPUs 4-5: Dhrystone median sustained "
                  "310.00"))
      << text;
  EXPECT_TRUE(has(text, ", migrated: CPU 5 to 6\n")) << text;
  EXPECT_TRUE(has(text, "warning: 1 run moved to another CPU")) << text;

  // The same runs with no readable frequency: there is nothing to group the CPUs by, and the
  // report says so instead of guessing clusters.
  const std::string unknown = captured([&](std::FILE* f) {
    print_timed_summary(
        f, analyse(Measurements{options, runs, cpus, 0, 0, unreadable_khz}));
  });
  EXPECT_TRUE(has(unknown, "not known: ")) << unknown;
}

// One run that moved is "it", more are "they".
TEST(TextReport, TheMovedRunsWarningAgreesWithItsCount) {
  struct Case {
    int moved;
    const char* warning;
  };
  const Case cases[] = {
      {1,
       "  warning: 1 run moved to another CPU while it ran; its figures "
       "mix two CPUs.\n"},
      {2,
       "  warning: 2 runs moved to another CPU while they ran; their "
       "figures mix two CPUs.\n"},
  };
  for (const Case& c : cases) {
    std::vector<TimedRun> runs;
    // The first c.moved of the three runs end on CPU 3, the rest stay on 2. They are renumbered
    // because on_cpu gives each of them index 1.
    for (int i = 0; i < 3; ++i) {
      runs.push_back(on_cpu(2, 100.0 + i));
      runs.back().index = i + 1;
      if (i < c.moved) runs.back().cpu_end = 3;
    }
    const std::string text = text_of(runs);
    EXPECT_TRUE(has(text, c.warning)) << c.moved << "\n" << text;
  }
}

// The sensors line counts its samples in the singular and the plural, and
// says where and how a sampler that stopped early ended, or why one never
// started.
TEST(TextReport, TheSensorsLineAgreesWithItsCountOfSamples) {
  // The time of the stop is that of the last sample, written without needless zeros: 1.5 s, but 2
  // s. With no samples there is no such time, so the line says "before its first sample". A
  // sampler that could not start has no count or interval in its line, only the reason.
  struct Case {
    std::vector<double> t;
    SamplerStatus status;
    const char* line;
  };
  const SamplerStatus ok{SAMPLER_OK, ""};
  const SamplerStatus killed{SAMPLER_STOPPED, "killed by signal 9 (SIGKILL)"};
  const Case cases[] = {
      {{0.5}, ok, "  sensors: 1 sample, every 1 s, by a process of its own:"},
      {{0.5, 1.5},
       ok,
       "  sensors: 2 samples, every 1 s, by a process of its own:"},
      {{0.5, 1.5},
       killed,
       "  sensors: 2 samples, every 1 s, by a process of its own, stopped at "
       "1.5 s, killed by signal 9 (SIGKILL):"},
      {{1, 2}, killed, "own, stopped at 2 s, killed by signal 9 (SIGKILL):"},
      {{},
       killed,
       "  sensors: 0 samples, every 1 s, by a process of its own, stopped "
       "before its first sample, killed by signal 9 (SIGKILL):"},
      {{},
       {SAMPLER_CANNOT_START, "Cannot allocate memory"},
       "  sensors: cannot start: Cannot allocate memory\n"},
  };
  const std::vector<TimedRun> runs = {run_of("dhrystone", 1, 100.0)};
  const TimedOptions options;
  for (const Case& c : cases) {
    SensorSeries sensors;
    sensors.status = c.status;
    sensors.interval = 1.0;
    sensors.t = c.t;
    Measurements m{options, runs, {}, 0, 0, phone_khz};
    // Measurements takes a pointer, so the series has to outlive the analysis and the printing;
    // both happen within this pass of the loop.
    m.sensors = &sensors;
    const std::string text =
        captured([&](std::FILE* f) { print_timed_summary(f, analyse(m)); });
    EXPECT_TRUE(has(text, c.line)) << text;
  }
}

// A run with many limit events: its sensors line names the first, the
// list under it gives the first 8 and how many more, and the JSON each.
TEST(TextReport, ManyLimitEventsAreCountedPastTheFirstEight) {
  const std::vector<TimedRun> runs = {run_of("dhrystone", 1, 100.0)};
  // The environment supplies what the samples lack: the device's highest state, which the events
  // print as "of 3". The device and the sensor source below carry the same name, cooling_device0.
  Environment env;
  env.cooling_status = {READ_OK, "", 0};
  CoolingDevice fan;
  fan.name = "cooling_device0";
  fan.type = read_as("Fan");
  fan.max_state = read_as("3");
  fan.max = 3;
  env.cooling = {fan};
  SensorSeries sensors;
  sensors.status = {SAMPLER_OK, ""};
  sensors.interval = 0.1;
  // There is one source, so the loop adds exactly one reading for each time in t; the two lists
  // must stay in step.
  sensors.sources = {{SENSOR_COOLING_STATE, "cooling_device0", "Fan", "", ""}};
  // The run spans 1 s to 2.25 s of the axis: 13 samples, 12 changes.
  for (int i = 0; i <= 12; ++i) {
    sensors.t.push_back(1.0 + 0.1 * i);
    SensorReading r;
    r.status = SAMPLE_OK;
    r.valued = true;
    // The state alternates 0, 1, 0, and so on, so every sample after the first is a change: odd
    // ones rise, even ones fall. The first event is therefore a rise at 1.1 s.
    r.value = i % 2;
    sensors.readings.push_back(r);
  }
  Measurements m{kOptions, runs, {}, 0, 0, phone_khz};
  m.sensors = &sensors;
  m.environment = &env;
  // The origin is the clock time at which the sensors' axis has its zero; the run's wall marks are
  // set against it to find the samples that fall within the run.
  m.origin = 999.0;
  const Results results = analyse(m);
  const std::string text =
      captured([&](std::FILE* f) { print_timed_summary(f, results); });
  EXPECT_TRUE(has(text,
                  "; first of 12 limit events: Fan rose from state 0 "
                  "to 1 of 3 at 1.1 s;"))
      << text;
  EXPECT_TRUE(has(text,
                  "\n    limit events: Fan rose from state 0 to 1 of 3 "
                  "at 1.1 s; Fan fell from state 1 to 0 of 3 at 1.2 s; "))
      << text;
  // The eighth event is at sample 8, 1.0 + 0.8 = 1.8 s, and being even it is a fall. The 12 - 8 =
  // 4 others are only counted.
  EXPECT_TRUE(has(text,
                  "Fan fell from state 1 to 0 of 3 at 1.8 s; and 4 more "
                  "(each in the JSON report)\n"))
      << text;
  // The JSON has every one, in the run's and in the series'.
  const Json doc =
      parse_json(captured([&](std::FILE* f) { print_timed_json(f, results); }));
  for (const Json* events :
       {&doc["runs"][0]["limit_events"], &doc["sensors"]["events"]}) {
    // This must be an ASSERT: with fewer events the loop below would index past the end.
    ASSERT_EQ(events->items.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) {
      SCOPED_TRACE(i);
      const Json& e = (*events)[i];
      // Event i comes from sample i + 1, so here the even ones are the rises.
      EXPECT_EQ(e["event"].text,
                i % 2 == 0 ? "cooling state rose" : "cooling state fell");
      EXPECT_EQ(e["source"].text, "cooling_device0");
      EXPECT_EQ(e["max_state"].num(), 3.0);
    }
  }
}

// Together the copies give what the CPU gives, and the report says they
// shared it.
TEST(TextReport, CopiesThatShareACpuSaySo) {
  const std::vector<TimedRun> runs = copies_sharing_a_cpu();
  const std::string text = captured([&](std::FILE* f) {
    print_timed_summary(f, analyse(Measurements{kOptions, runs, {}, 8, 0}));
  });
  // Each copy does an eighth of what the CPU gives, and the eight add up to 1000 MIPS, no more
  // than one copy alone reaches: 1.00 x.
  EXPECT_TRUE(has(text,
                  " = 1000.00 MIPS, 1.00 x one copy; together 8.00 of "
                  "8.00 wall seconds\n"))
      << text;
  // One CPU second in eight wall seconds is 0.125. That value is exact in binary, so printf rounds
  // the tie to the even digit and gives 0.12, not 0.13.
  EXPECT_TRUE(has(text,
                  "    CPU share of each copy: 0.12 0.12 0.12 0.12 "
                  "0.12 0.12 0.12 0.12\n"))
      << text;
  EXPECT_TRUE(has(text, "    warning: 8 copies shared 1 CPU; ")) << text;
  // A single round leaves nothing to compare, so the spread is n/a, as it is for a single run.
  EXPECT_TRUE(has(text,
                  "\nWhetstone  1000.00 MIPS aggregate of 8 copies, "
                  "median of 1 round in 8 processes, spread n/a\n"))
      << text;
}

// Under a round, each copy's line in the order of the copies: what went
// wrong with one that failed, the warning of one that counts and moved.
TEST(TextReport, EachCopysLineUnderItsRound) {
  // The first run is the copy alone; the next three are copies 1 to 3 of the same round, so
  // runs[1] is copy 1 and runs[2] is copy 2.
  std::vector<TimedRun> runs = {
      copy_of(1, 1, 1, 10, 1.0), copy_of(1, 3, 1, 10, 1.0),
      copy_of(1, 3, 2, 10, 1.0, RUN_FAILED), copy_of(1, 3, 3, 10, 1.0)};
  // All start and end on CPU 1, so the only moves are the two made below.
  for (TimedRun& r : runs) r.cpu_start = r.cpu_end = 1;
  runs[1].cpu_end = 3;
  runs[2].problem = "killed by signal 9 (SIGKILL)";
  runs[2].cpu_end = 2;  // it does not count: no warning of its move
  const std::string text = captured([&](std::FILE* f) {
    print_timed_summary(f, analyse(Measurements{kOptions, runs, {}, 3, 0}));
  });
  // The expected text is one unbroken string up to the aggregate line, which also shows that copy
  // 3, with nothing to report, gets no line, and that copy 2's move is not mentioned.
  EXPECT_TRUE(has(text,
                  "    copy 1: warning: moved from CPU 1 to 3\n"
                  "    copy 2: killed by signal 9 (SIGKILL)\n"
                  "  aggregate"))
      << text;
}

}  // namespace
