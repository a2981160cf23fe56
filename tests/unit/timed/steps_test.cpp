// A sweep's steps and their check: the listed frequencies, those of
// --frequencies, and whether a step took from what was read.
#include "steps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One word that is not a positive number empties the whole result, so a sweep never runs on part
// of a garbled list: "300000 fast" gives nothing, not 300000.
TEST(ParseFrequencies, LowestFirstWithoutRepeats) {
  EXPECT_EQ(parse_frequencies("1804800 300000 1017600 300000 \n"),
            (std::vector<long>{300000, 1017600, 1804800}));
  EXPECT_TRUE(parse_frequencies("").empty());
  EXPECT_TRUE(parse_frequencies("300000 fast\n").empty());
  EXPECT_TRUE(parse_frequencies("0\n").empty());
}

TEST(ChosenSteps, TheListedOnesThatArePolicySteps) {
  const std::vector<long> steps{300000, 1017600, 1804800};
  // With no frequencies asked for, every step is chosen. Otherwise each MHz value takes a step
  // within 500 kHz of it: 1017.9 MHz is 300 kHz from 1017600 and matches, while 1018.2 MHz is 600
  // kHz away and goes to missed. 300 and 300.1 both land on 300000, which is chosen once.
  struct Case {
    std::vector<double> mhz;
    std::vector<long> chosen;
    std::vector<double> missed;
  } cases[] = {
      {{}, steps, {}},
      {{1804.8, 300}, {300000, 1804800}, {}},
      {{1017.9}, {1017600}, {}},  // within half a MHz
      {{1018.2, 300}, {300000}, {1018.2}},
      {{300, 300.1}, {300000}, {}},
  };
  for (const Case& c : cases) {
    std::vector<double> missed;
    EXPECT_EQ(chosen_steps(steps, c.mhz, missed), c.chosen);
    EXPECT_EQ(missed, c.missed);
  }
  std::vector<double> missed;
  // With no policy steps to match against, the requested values themselves become the steps,
  // turned into kHz and sorted.
  EXPECT_EQ(chosen_steps({}, {1200, 600.5}, missed),
            (std::vector<long>{600500, 1200000}));
}

// A loop_mhz of 0 stands for a loop that gave no clock, and -1 for a file that was not read.
StepReading limits(long min, long max, long hardware, double loop_mhz) {
  StepReading r;
  r.min_khz = min;
  r.max_khz = max;
  r.hardware_khz = hardware;
  if (loop_mhz > 0) {
    r.loop.mhz = loop_mhz;
    r.loop.status = CLOCK_OK;
  } else {
    r.loop.status = CLOCK_UNCALIBRATED;
  }
  return r;
}

TEST(JudgeStep, EveryReadingMustAgree) {
  const long k = 1017600;
  // The loop may be almost 5 % off (967.7 of 1017.6 MHz passes), but the hardware reading is held
  // tighter: 987000 is 3 % low and fails. An unread hardware frequency is passed over, whereas an
  // unread limit fails the step.
  struct Case {
    const char* name;
    StepReading r;
    StepStatus status;
    std::string detail;
    std::string measured_by;
  } cases[] = {
      {"all agree", limits(k, k, k, 1020.0), STEP_SET, "", "loop"},
      {"no loop: the hardware", limits(k, k, k, 0), STEP_SET, "",
       "cpuinfo_cur_freq"},
      {"neither: read back alone", limits(k, k, -1, 0), STEP_SET, "", ""},
      {"loop 4.9 % low", limits(k, k, -1, 967.7), STEP_SET, "", "loop"},
      {"loop 5.1 % low", limits(k, k, -1, 965.7), STEP_NOT_SET,
       "the calibrated loop measured 965.7 MHz", "loop"},
      {"a cap held the maximum", limits(k, 806400, 806400, 806.0), STEP_NOT_SET,
       "scaling_max_freq reads 806400; cpuinfo_cur_freq reads 806400; the "
       "calibrated loop measured 806.0 MHz",
       "loop"},
      {"hardware 3 % off", limits(k, k, 987000, 0), STEP_NOT_SET,
       "cpuinfo_cur_freq reads 987000", "cpuinfo_cur_freq"},
      {"minimum not read", limits(-1, k, k, 0), STEP_NOT_SET,
       "scaling_min_freq reads nothing", "cpuinfo_cur_freq"},
  };
  for (const Case& c : cases) {
    const StepCheck check = judge_step(k, SET_BY_LIMITS, c.r);
    EXPECT_EQ(check.status, c.status) << c.name;
    EXPECT_EQ(check.detail, c.detail) << c.name;
    EXPECT_EQ(check.measured_by, c.measured_by) << c.name;
  }
}

TEST(JudgeStep, SetspeedReadsBackAndWritesMustSucceed) {
  // The limits differ from the step on purpose: set by setspeed, they are not held against it.
  StepReading r = limits(300000, 2419200, 1804800, 0);
  r.setspeed_khz = 1804800;
  EXPECT_EQ(judge_step(1804800, SET_BY_SETSPEED, r).status, STEP_SET);
  r.setspeed_khz = 2419200;
  EXPECT_EQ(judge_step(1804800, SET_BY_SETSPEED, r).detail,
            "scaling_setspeed reads 2419200");
  // The read-back agrees again, so the failed write alone makes the step fail. On Linux, errno 22
  // is EINVAL, "Invalid argument".
  r.setspeed_khz = 1804800;
  r.write_error = 22;
  r.write_file = "/sys/x/scaling_setspeed";
  const StepCheck c = judge_step(1804800, SET_BY_SETSPEED, r);
  EXPECT_EQ(c.status, STEP_NOT_SET);
  EXPECT_EQ(c.detail,
            "writing /sys/x/scaling_setspeed failed: Invalid argument");
}

}  // namespace
