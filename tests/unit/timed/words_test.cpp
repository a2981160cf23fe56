// cpubench-timed's words of the codes: the measured clock's statuses, the
// limit events and the warnings, as both reports give them.
#include "words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "benchmark_info.h"

namespace {

TEST(Words, MeasuredClockStatuses) {
  EXPECT_STREQ(clock_status_name(CLOCK_OK), "ok");
  EXPECT_STREQ(clock_status_name(CLOCK_OFF), "off");
  EXPECT_STREQ(clock_status_name(CLOCK_NOT_MEASURED), "not measured");
  EXPECT_STREQ(clock_status_name(CLOCK_UNREADABLE), "clock not readable");
  EXPECT_STREQ(clock_status_name(CLOCK_STILL), "clock did not advance");
  EXPECT_STREQ(clock_status_name(CLOCK_UNCALIBRATED),
               "no calibrated loop for this architecture");
  // 99 is none of the codes above; it still gives a string, not null.
  EXPECT_STREQ(clock_status_name(99), "unknown");
}

// One event is changed step by step, so a field keeps its value until it is set again: the time
// stays 2.5 s from the second check to the last. Moving a check or dropping an assignment can
// change the texts expected after it.
TEST(Words, LimitEvents) {
  LimitEvent e;
  e.t = 4.0;
  e.name = "policy4";
  e.kind = EVENT_MAX_FELL;
  // Frequencies are held in kHz and printed in whole MHz, cut and not rounded: 1804800 gives 1804,
  // though 1804.8 is nearer to 1805.
  e.from = 2419200;
  e.to = 1804800;
  EXPECT_EQ(event_text(e), "policy4 maximum fell from 2419 to 1804 MHz at 4 s");
  // The numbers still hold the falling pair. The verb follows the kind, not a comparison of the
  // two, so the text says that 2419 rose to 1804.
  e.kind = EVENT_MIN_ROSE;
  e.t = 2.5;
  EXPECT_EQ(event_text(e),
            "policy4 minimum rose from 2419 to 1804 MHz at 2.5 s");
  e.kind = EVENT_COOLING_ROSE;
  e.name = "cooling_device1";
  // With this type set, the text names the device by it, and cooling_device1 does not appear.
  e.type = "thermal-cpufreq-4";
  e.from = 0;
  e.to = 1;
  e.max_state = 2;
  EXPECT_EQ(event_text(e),
            "thermal-cpufreq-4 rose from state 0 to 1 of 2 at 2.5 s");
  e.type = "";
  // A maximum of -1 leaves out the "of 2" that the text above has after its states.
  e.max_state = -1;
  e.kind = EVENT_COOLING_FELL;
  e.from = 1;
  e.to = 0;
  EXPECT_EQ(event_text(e), "cooling_device1 fell from state 1 to 0 at 2.5 s");
  e.kind = EVENT_TRIP_PASSED;
  e.name = "thermal_zone1";
  e.type = "cpu-1-0";
  e.trip = 0;
  e.trip_type = "passive";
  // Temperatures are held in thousandths of a degree and printed with one decimal: 47000 gives
  // 47.0, and 47500 in `to` gives 47.5. The old `from`, still 1 from the cooling event, does not
  // show in the text.
  e.trip_milli_c = 47000;
  e.to = 47500;
  EXPECT_EQ(event_text(e),
            "cpu-1-0 passed its passive trip point of 47.0 \u00b0C at 2.5 s "
            "(47.5 \u00b0C)");
  e.kind = EVENT_TRIP_LEFT;
  e.trip_type = "";
  e.to = 46000;
  EXPECT_EQ(event_text(e),
            "cpu-1-0 fell below its trip point of 47.0 \u00b0C at 2.5 s "
            "(46.0 \u00b0C)");
}

// The benchmark supplies the name in "the Whetstone scores". The count stays 0 for kinds whose
// words use other fields, such as the run number of a slowdown.
Warning warning(WarningKind kind, int count = 0) {
  Warning w;
  w.kind = kind;
  w.benchmark = find_benchmark("whetstone");
  w.count = count;
  return w;
}

// Each kind's lines in the text report, in the singular and the plural,
// and its code; the JSON's text is the same words without "warning: ".
TEST(Words, Warnings) {
  struct Case {
    Warning w;
    const char* code;
    // The unstable kind has two lines, the second being advice; the other kinds have one.
    std::vector<std::string> lines;
  };
  Warning shared = warning(WARNING_SHARED_CPU, 1);
  shared.limit = 0.95;
  // A copy with one field changed shows that the count alone switches the wording, from "1 run
  // had" to "2 runs had".
  Warning shared2 = shared;
  shared2.count = 2;
  Warning unstable = warning(WARNING_UNSTABLE);
  unstable.limit = 5.0;
  // The text states the limit of 5 %, not this spread.
  unstable.sustained_spread = 7.5;
  Warning disturbed = warning(WARNING_DISTURBED, 1);
  disturbed.limit = 90.0;
  Warning disturbed3 = disturbed;
  disturbed3.count = 3;
  Warning slowdown = warning(WARNING_SLOWDOWN);
  slowdown.run = 3;
  // Both figures are rounded in print: 12.34 to 12.3 %, and the share of 0.987 to 0.99.
  slowdown.percent = 12.34;
  slowdown.cpu_share = 0.987;
  Warning sensed = slowdown;
  // Given evidence replaces "CPU frequency not read" and also the source of the share: the text's
  // 0.50 is the evidence's, not the 0.987 copied from the slowdown.
  sensed.evidence.given = true;
  sensed.evidence.no_policy = true;
  sensed.evidence.cpu_share = 0.5;
  Warning copies = warning(WARNING_COPIES_SHARED_CPUS, 8);
  copies.cpus = 1;
  Warning copies2 = copies;
  // The wording follows the number of CPUs here, as the count is 8 in both: "that CPU gives"
  // becomes "those CPUs give".
  copies2.cpus = 2;
  Warning copy = warning(WARNING_COPY_MOVED);
  copy.copy = 2;
  copy.from_cpu = 1;
  copy.to_cpu = 3;
  const Case cases[] = {
      {shared,
       "shared_cpu",
       {"warning: 1 run had a CPU share below 0.95: another process shared "
        "the CPU, and took wall time from it."}},
      {shared2,
       "shared_cpu",
       {"warning: 2 runs had a CPU share below 0.95: another process shared "
        "the CPU, and took wall time from it."}},
      {warning(WARNING_MOVED, 1),
       "moved",
       {"warning: 1 run moved to another CPU while it ran; its figures mix "
        "two CPUs."}},
      {warning(WARNING_MOVED, 2),
       "moved",
       {"warning: 2 runs moved to another CPU while they ran; their figures "
        "mix two CPUs."}},
      {unstable,
       "unstable",
       {"warning: the Whetstone scores spread by more than 5 %; the figures "
        "are unstable.",
        "Run on an idle machine, pin to one core with --cpu, and use the "
        "performance governor."}},
      {disturbed,
       "disturbed",
       {"warning: 1 run was disturbed: the slowest tenth of its windows ran "
        "below 90 % of the fastest tenth."}},
      {disturbed3,
       "disturbed",
       {"warning: 3 runs were disturbed: the slowest tenth of their windows "
        "ran below 90 % of the fastest tenth."}},
      {slowdown,
       "slowdown",
       {"warning: run 3's rate fell 12.3 % from its first third to its last; "
        "CPU share 0.99; CPU frequency not read."}},
      {sensed,
       "slowdown",
       {"warning: run 3's rate fell 12.3 % from its first third to its last; "
        "no cpufreq policy; no thermal zone; CPU share 0.50."}},
      {copies,
       "copies_shared_cpus",
       {"warning: 8 copies shared 1 CPU; each gave its work over wall time, "
        "so together they give what that CPU gives."}},
      {copies2,
       "copies_shared_cpus",
       {"warning: 8 copies shared 2 CPUs; each gave its work over wall time, "
        "so together they give what those CPUs give."}},
      {copy, "copy_moved", {"copy 2: warning: moved from CPU 1 to 3"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(warning_lines(c.w), c.lines) << c.code;
    EXPECT_STREQ(warning_code(c.w.kind), c.code);
    const std::string& first = c.lines.front();
    // The text is the first line from just after "warning: ", which is 9 characters long. That
    // drops anything before it too: in "copy 2: warning: moved from CPU 1 to 3" the prefix starts
    // at 8, so the text starts at 17 with "moved". The advice line of the unstable kind is not
    // part of it.
    EXPECT_EQ(warning_text(c.w), first.substr(first.find("warning: ") + 9));
  }
}

}  // namespace
