// The rules of --reportable over constructed runs: a set that meets them
// all, and each rule missed in turn, with the words that name it.
#include "reportable.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "constructed_runs.h"
#include "words.h"

namespace {

// Three checked runs of each benchmark a little apart, on a machine
// without a charger, measured for 10 CPU seconds each.
std::vector<TimedRun> good_runs() {
  std::vector<TimedRun> runs;
  for (int i = 1; i <= 3; ++i)
    runs.push_back(run_of("whetstone", i, 100.0 + i));
  for (int i = 1; i <= 3; ++i)
    runs.push_back(run_of("dhrystone", i, 200.0 - i));
  return runs;
}

struct Machine {
  TimedOptions options;
  Environment environment;
  Provenance provenance;
  Machine() {
    options.seconds = 10.0;
    provenance.power_supplies_status = {READ_OK, "", 0};
    provenance.power_supplies = {{"ac", read_as("0")}};
  }
  std::vector<ReportableMiss> misses(const std::vector<TimedRun>& runs,
                                     int signal = 0) {
    Measurements m{options, runs, {}, 0, signal};
    m.environment = &environment;
    m.provenance = &provenance;
    return reportable_misses(m, charger_state(provenance));
  }
  std::string verdict(const std::vector<TimedRun>& runs, int signal = 0) {
    return reportable_verdict(misses(runs, signal));
  }
};

TEST(Reportable, AllRulesMet) {
  Machine machine;
  EXPECT_EQ(machine.verdict(good_runs()), "reportable");
  // No power supply with an online file: a machine on the mains.
  machine.provenance.power_supplies.clear();
  EXPECT_EQ(machine.verdict(good_runs()), "reportable");
}

TEST(Reportable, EachRuleMissedInTurn) {
  struct Case {
    const char* what;
    void (*spoil)(Machine&, std::vector<TimedRun>&, int&);
    const char* said;
    ReportableRule first;  // the code of the first rule missed
  };
  const Case cases[] = {
      {"short runs",
       [](Machine& m, std::vector<TimedRun>&, int&) {
         m.options.seconds = 9.5;
       },
       "estimate: runs of 9.5 CPU seconds, below 10", MISSED_SECONDS},
      {"two runs",
       [](Machine&, std::vector<TimedRun>& r, int&) { r.pop_back(); },
       "estimate: 2 checked runs of Dhrystone, fewer than 3",
       MISSED_CHECKED_RUNS},
      {"a run not checked",
       [](Machine&, std::vector<TimedRun>& r, int&) {
         r[1].status = RUN_INVALID;
       },
       "estimate: 2 checked runs of Whetstone, fewer than 3; 1 run not "
       "checked",
       MISSED_CHECKED_RUNS},
      {"a wide spread",
       // 80, 102 and 103: a standard deviation of 13 over a mean of 95
       [](Machine&, std::vector<TimedRun>& r, int&) { r[0].score = 80.0; },
       "estimate: a spread of 13.68 % in Whetstone's sustained scores, above "
       "3.50 %",
       MISSED_SPREAD},
      {"a shared CPU",
       [](Machine&, std::vector<TimedRun>& r, int&) { r[4].cpu_share = 0.94; },
       "estimate: 1 run with a CPU share below 0.95", MISSED_SHARED_CPU},
      {"a fake root",
       [](Machine& m, std::vector<TimedRun>&, int&) {
         m.environment.root = "/tmp/x";
       },
       "estimate: a fake sysfs root", MISSED_FAKE_ROOT},
      {"a charger",
       [](Machine& m, std::vector<TimedRun>&, int&) {
         m.provenance.power_supplies.push_back({"usb", read_as("1")});
       },
       "estimate: on a charger", MISSED_ON_CHARGER},
      {"a charger that cannot be read",
       [](Machine& m, std::vector<TimedRun>&, int&) {
         m.provenance.power_supplies[0].online.status = {
             READ_NOT_READABLE, "Permission denied", EACCES};
       },
       "estimate: the charger state not known", MISSED_CHARGER_NOT_KNOWN},
      {"interrupted",
       [](Machine&, std::vector<TimedRun>&, int& signal) { signal = 2; },
       "estimate: interrupted", MISSED_INTERRUPTED},
  };
  for (const Case& c : cases) {
    Machine machine;
    std::vector<TimedRun> runs = good_runs();
    int signal = 0;
    c.spoil(machine, runs, signal);
    EXPECT_EQ(machine.verdict(runs, signal), c.said) << c.what;
    const std::vector<ReportableMiss> misses = machine.misses(runs, signal);
    ASSERT_FALSE(misses.empty()) << c.what;
    EXPECT_EQ(misses[0].rule, c.first) << c.what;
  }
}

// The charger is a code, which the reports give in words, and the JSON
// as its own code too: each state of the supplies' online files, and no
// folder of supplies at all.
TEST(Reportable, ChargerStates) {
  struct Case {
    const char* what;
    ReadCode folder;
    std::vector<PowerSupply> supplies;
    Charger state;
    const char* said;
    const char* code;  // the JSON's
  };
  const Case cases[] = {
      {"none online",
       READ_OK,
       {{"ac", read_as("0")}},
       CHARGER_OFF,
       "not on a charger",
       "not_on_charger"},
      {"one online",
       READ_OK,
       {{"ac", read_as("0")}, {"usb", read_as("1")}},
       CHARGER_ON,
       "on a charger",
       "on_charger"},
      {"no supply", READ_OK, {}, CHARGER_NONE, "no charger", "no_charger"},
      {"no folder", READ_MISSING, {}, CHARGER_NONE, "no charger", "no_charger"},
      {"an online file not read",
       READ_OK,
       {{"ac", read_denied()}},
       CHARGER_NOT_KNOWN,
       "not known",
       "not_known"},
      {"an online of 2",
       READ_OK,
       {{"ac", read_as("2")}},
       CHARGER_NOT_KNOWN,
       "not known",
       "not_known"},
  };
  for (const Case& c : cases) {
    Provenance p;
    p.power_supplies_status = {c.folder, "", 0};
    p.power_supplies = c.supplies;
    EXPECT_EQ(charger_state(p), c.state) << c.what;
    EXPECT_STREQ(charger_text(charger_state(p)), c.said) << c.what;
    EXPECT_STREQ(charger_code(charger_state(p)), c.code) << c.what;
  }
}

TEST(Reportable, CountsEachCpuApart) {
  // Three runs on CPU 0 and two on CPU 4: CPU 4 misses, CPU 0 does not.
  Machine machine;
  std::vector<TimedRun> runs;
  for (int i = 1; i <= 5; ++i) {
    runs.push_back(run_of("dhrystone", i, 100.0));
    runs.back().cpu = i <= 3 ? 0 : 4;
  }
  EXPECT_EQ(machine.verdict(runs),
            "estimate: 2 checked runs of Dhrystone on CPU 4, fewer than 3");
  EXPECT_LT(sustained_spread(runs, *runs[0].benchmark, 0), 0.01);
  EXPECT_LT(sustained_spread({runs[0]}, *runs[0].benchmark, 0),
            0.0);  // one run: none
}

// The spread rule is each benchmark's and CPU's own: a CPU a third slower
// than the other, each steady, pools to a spread above 20 % but is
// reportable; a spread within one CPU is named with that CPU.
TEST(Reportable, SpreadOfEachCpuApart) {
  Machine machine;
  std::vector<TimedRun> runs;
  for (int cpu : {0, 4}) {
    for (int i = 1; i <= 3; ++i) {
      runs.push_back(run_of("dhrystone", i, (cpu == 0 ? 150.0 : 100.0) + i));
      runs.back().cpu = cpu;
    }
  }
  const BenchmarkInfo& dhrystone = *runs[0].benchmark;
  EXPECT_LT(sustained_spread(runs, dhrystone, 0), 1.0);
  EXPECT_LT(sustained_spread(runs, dhrystone, 4), 1.0);
  EXPECT_EQ(machine.verdict(runs), "reportable");
  // 80, 102 and 103 on CPU 4 alone.
  runs[3].score = 80.0;
  EXPECT_EQ(machine.verdict(runs),
            "estimate: a spread of 13.68 % in Dhrystone on CPU 4's sustained "
            "scores, above 3.50 %");
  EXPECT_LT(sustained_spread(runs, dhrystone, 0), 1.0);
}

}  // namespace
