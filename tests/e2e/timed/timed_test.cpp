// Runs the real cpubench-timed executable, and its failure fixtures, and
// checks what they report.
#include <gtest/gtest.h>
#include <sched.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "json_document.h"
#include "run_program.h"

namespace {

Result run_timed(const std::string& args, const std::string& redirect = "") {
  return run_exe(CPUBENCH_TIMED_EXE, args, redirect);
}

TEST(TimedReport, WrongRunsAreMarkedAndLeftOut) {
  const Result r =
      run_exe(CPUBENCH_TIMED_WRONG_EXE, "--seconds 0.01 --repeat 2");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(lines_of(r.err).size(), 2u) << r.err;
  for (const char* name : {"Whetstone", "Dhrystone"}) {
    const std::string head = std::string("\n") + name + " summary: 1 run, ";
    const std::size_t at = r.out.find(head);
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string rest = r.out.substr(at);
    // Run 1 counts (an unpinned run may add that it moved to another CPU).
    const std::size_t run_1 = rest.find("\n  run 1: sustained ");
    ASSERT_NE(run_1, std::string::npos) << rest;
    const std::string line =
        rest.substr(run_1, rest.find('\n', run_1 + 1) - run_1);
    EXPECT_NE(line.find(", checked"), std::string::npos) << line;
    EXPECT_NE(rest.find("\n  run 2: invalid ("), std::string::npos) << rest;
  }
  EXPECT_NE(r.err.find("Whetstone benchmark gave a wrong result: "
                       "extern_array[7]"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("Dhrystone benchmark gave a wrong result: "
                       "Ptr_Glob->Int_Comp = 41, expected 17"),
            std::string::npos)
      << r.err;
}

// A refused reading, at a run's start or after one of its passes, gives no
// score and stops the runs; the report says so, and the program fails.
TEST(TimedReport, RefusedClockIsAnErrorWithoutScore) {
  const struct {
    const char* exe;
    const char* args;
    const char* error;
  } cases[] = {
      {CPUBENCH_TIMED_NO_CLOCK_EXE, "--seconds 0.01",
       "cpubench-timed: Whetstone benchmark could not read the CPU clock\n"},
      {CPUBENCH_TIMED_LATE_NO_CLOCK_EXE, "--seconds 5 --only dhrystone",
       "cpubench-timed: Dhrystone benchmark could not read the CPU clock\n"},
  };
  for (const auto& c : cases) {
    for (const char* format : {"text", "json"}) {
      SCOPED_TRACE(std::string(c.exe) + " " + format);
      const Result r =
          run_exe(c.exe, std::string(c.args) + " --format " + format);
      EXPECT_EQ(r.exit_status, 1);
      EXPECT_EQ(r.err, c.error);
      EXPECT_EQ(r.out.find("ran only"), std::string::npos) << r.out;
      if (std::string(format) == "json") {
        // The one run made, without a score; no other starts after it.
        const Json doc = parse_json(r.out);
        ASSERT_EQ(doc["runs"].items.size(), 1u) << r.out;
        EXPECT_EQ(doc["runs"][0]["status"].text, "no clock");
        EXPECT_TRUE(doc["runs"][0]["sustained"].is_null());
        EXPECT_TRUE(doc["runs"][0]["seconds"].is_null());
      } else {
        EXPECT_NE(r.out.find("  run 1: no CPU-clock reading, no score"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("  run 2:"), std::string::npos) << r.out;
      }
    }
  }
}

// In every copy of a round the third reading is refused: every copy, and
// the one copy before them, is without a score.
TEST(TimedReport, RefusedClockInCopiesIsAnError) {
  const Result r = run_exe(CPUBENCH_TIMED_LATE_NO_CLOCK_EXE,
                           "--seconds 5 --only dhrystone --repeat 1 "
                           "--copies 2 --format json");
  EXPECT_EQ(r.exit_status, 1);
  const Json doc = parse_json(r.out);
  EXPECT_EQ(doc["runs"].items.size(), 3u) << r.out;
  for (const Json& run : doc["runs"].items) {
    EXPECT_EQ(run["status"].text, "no clock");
    EXPECT_TRUE(run["sustained"].is_null());
  }
  EXPECT_NE(r.err.find("could not read the CPU clock"), std::string::npos)
      << r.err;
}

TEST(TimedReport, NoMemoryIsAnErrorNotAnAbort) {
  for (const char* exe :
       {CPUBENCH_TIMED_NO_MEMORY_EXE, CPUBENCH_TIMED_NO_NEW_EXE}) {
    SCOPED_TRACE(exe);
    const Result r = run_exe(exe, "--seconds 0.01 --repeat 1000");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "cpubench-timed: out of memory\n");
    EXPECT_EQ(r.out, "");
  }
}

// Dhrystone's records find no memory: the Whetstone runs that finished are
// reported, the failed run is marked, and the program fails.
TEST(TimedReport, NoMemoryForRecordsReportsWhatFinished) {
  const Result r =
      run_exe(CPUBENCH_TIMED_NO_RECORDS_EXE, "--seconds 0.01 --repeat 2");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.err,
            "cpubench-timed: Dhrystone benchmark could not allocate its "
            "records\n");
  EXPECT_NE(r.out.find("\nWhetstone summary: 2 runs, "), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\nDhrystone summary: no run lasted 0.01 CPU seconds"
                       " with the known results\n"
                       "  run 1: failed (could not allocate its records); "
                       "left out\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("  run 2: failed"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nBuilt with "), std::string::npos) << r.out;
}

TEST(TimedReport, ShortRunsRepeatPassesAndSummarise) {
  const Result r = run_timed(std::string("--seconds ") +
                             CPUBENCH_TIMED_SECONDS + " --repeat 2");
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "") << "no progress when standard error is no terminal";
  const std::vector<std::string> lines = lines_of(r.out);
  int whet_lines = 0;
  int runs_lines = 0;
  double dhrystone_runs = 0.0;
  for (const std::string& line : lines) {
    double v = 0.0;
    if (std::sscanf(line.c_str(),
                    "C Converted Double Precision Whetstones: %lf MIPS",
                    &v) == 1) {
      ++whet_lines;
      EXPECT_TRUE(std::isfinite(v) && v > 0.0) << line;
    }
    double seconds = 0.0;
    if (std::sscanf(line.c_str(), "%lf runs %lf seconds", &v, &seconds) == 2) {
      ++runs_lines;
      dhrystone_runs += v;
      EXPECT_GT(v, 16000.0) << "more than one pass: " << line;
      EXPECT_GE(seconds, std::atof(CPUBENCH_TIMED_SECONDS) - 0.005) << line;
    }
  }
  EXPECT_EQ(whet_lines, 2) << r.out;
  EXPECT_EQ(runs_lines, 2) << r.out;
  // Each run lasts at least the seconds asked for; Dhrystone's passes are
  // the runs its lines report, 16000 a pass.
  const double asked = std::atof(CPUBENCH_TIMED_SECONDS);
  for (const char* name : {"Whetstone", "Dhrystone"}) {
    const std::string head = std::string("\n") + name + " summary: 2 runs, ";
    const std::size_t at = r.out.find(head);
    ASSERT_NE(at, std::string::npos) << r.out;
    unsigned long passes = 0;
    double seconds = 0.0;
    ASSERT_EQ(std::sscanf(r.out.c_str() + at + head.size(),
                          "%lu passes, %lf CPU seconds", &passes, &seconds),
              2)
        << r.out.substr(at, 80);
    EXPECT_GE(seconds, 2 * asked - 0.005) << name;
    if (name[0] == 'D') {
      EXPECT_EQ(static_cast<double>(passes) * 16000.0, dhrystone_runs) << r.out;
    }
  }
  EXPECT_NE(r.out.find("\nBuilt with "), std::string::npos) << r.out;
}

TEST(TimedReport, OnlyOneBenchmark) {
  const Result r = run_timed("--seconds 0.05 --repeat 1 --only dhrystone");
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out.find("Whetstone"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Dhrystone summary: 1 run, "), std::string::npos);
}

TEST(TimedReport, BadInputExitsTwoAndRunsNothing) {
  const std::string usage =
      "usage: cpubench-timed [--seconds S] [--repeat N] "
      "[--only whetstone|dhrystone] [--cpu LIST] [--copies N|all] "
      "[--sensors off|S] [--energy] [--idle S] [--current-unit uA|mA|nA] "
      "[--sweep] [--frequencies LIST] [--cool-to C] "
      "[--format text|json] [--label TEXT] [--reportable] "
      "[--help] [--version]\n";
  // A CPU this process may not run on: one past the last it may.
  cpu_set_t set;
  CPU_ZERO(&set);
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  int first = -1, last = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &set)) continue;
    if (first < 0) first = cpu;
    last = cpu;
  }
  const std::string inside = std::to_string(first);
  const std::string outside = std::to_string(last + 1);
  const struct {
    std::string args;
    std::string error;
  } cases[] = {
      {"--cpu " + outside, "cpubench-timed: --cpu: CPU " + outside +
                               " is not one this process may run on\n"},
      {"--cpu " + inside + "," + outside,
       "cpubench-timed: --cpu: CPU " + outside +
           " is not one this process may run on\n"},
      {"--cpu 3-1", "cpubench-timed: --cpu: reversed range: '3-1'\n"},
      {"--cpu " + inside + ",," + inside,
       "cpubench-timed: --cpu: not a CPU or a range of CPUs: "
       "''\n"},
      {"--cpu ''", "cpubench-timed: --cpu: empty CPU list\n"},
      {"--cpu one",
       "cpubench-timed: --cpu: not a CPU or a range of CPUs: "
       "'one'\n"},
      {"--copies 0",
       "cpubench-timed: --copies: out of range (1 to 1024): "
       "'0'\n"},
      {"--copies most",
       "cpubench-timed: --copies: not a whole number or "
       "all: 'most'\n"},
      {"--seconds 2x",
       "cpubench-timed: --seconds: not a decimal number: '2x'\n"},
      {"''", "cpubench-timed: '': unexpected argument\n"},
      {"--repeat", "cpubench-timed: --repeat: missing value\n"},
      {"--repeat 999999999999",
       "cpubench-timed: --repeat: out of range (1 to 1000): "
       "'999999999999'\n"},
      {"--bogus", "cpubench-timed: '--bogus': unknown option\n"},
      {"--idle 1", "cpubench-timed: --idle: needs --energy\n"},
      // A label goes into both reports as it is: no UTF-8, no label.
      {"--label \"$(printf '\\377\\376 bad')\"",
       "cpubench-timed: --label: not UTF-8 text: '\\xff\\xfe bad'\n"},
  };
  for (const auto& c : cases) {
    const Result r = run_timed("--seconds 0.01 " + c.args);
    EXPECT_EQ(r.exit_status, 2) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_EQ(r.err, c.error + usage) << c.args;
  }
}

TEST(TimedReport, HelpAndVersion) {
  const Result help = run_timed("--help");
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_EQ(help.out.rfind("usage: cpubench-timed ", 0), 0u) << help.out;
  const Result version = run_timed("--version");
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.out, "cpubench-timed " CPUBENCH_VERSION "\n");
}

// A report that cannot be written is an error in every mode: to a full
// disk, or to a standard output that is closed (where a pipe of the copies
// would otherwise take its number).
TEST(TimedReport, FailedWriteIsAnError) {
  for (const char* redirect : {"> /dev/full", ">&-"}) {
    for (const char* args :
         {"--seconds 0.01 --repeat 1",
          "--seconds 0.01 --repeat 1 --format json",
          "--seconds 0.01 --repeat 1 --copies 2", "--help", "--version"}) {
      SCOPED_TRACE(std::string(args) + " " + redirect);
      const Result r = run_timed(args, redirect);
      EXPECT_EQ(r.exit_status, 1);
      EXPECT_EQ(r.err.rfind("cpubench-timed: cannot write the report: ", 0), 0u)
          << r.err;
      EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
    }
  }
}

// The first run whose lines cannot be written ends the runs: a thousand
// runs of three seconds would not end within the test's time otherwise.
TEST(TimedReport, FailedWriteStopsAtTheFirstRun) {
  const Result r =
      run_timed("--seconds 3 --repeat 1000 --only dhrystone", "> /dev/full");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.err,
            "cpubench-timed: cannot write the report: No space left "
            "on device\n");
}

// Limits that cannot hold the runs are refused before anything runs, with
// the status of bad input and one line that names the option whose value
// the limit refuses, without the usage line: the option is well formed.  The
// CPU time needed has a margin for start-up and the runs' last passes (its
// total counts what start-up took already, hence a pattern); where the soft
// limit is the hard one, as `ulimit -t` sets them, the runs must also leave
// its last second, in which the program is warned and reports.
// Whether `text` is `pattern`, where each "#" of the pattern stands for one
// or more digits.
bool matches(const std::string& text, const char* pattern) {
  std::size_t at = 0;
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (*p != '#') {
      if (at >= text.size() || text[at] != *p) return false;
      ++at;
      continue;
    }
    const std::size_t digits_from = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == digits_from) return false;
  }
  return at == text.size();
}

TEST(TimedReport, LimitsBelowTheWorkAreRefused) {
  const struct {
    const char* limit;
    const char* args;
    const char* error;  // "#" stands for one or more digits
  } cases[] = {
      {"ulimit -t 1", "--seconds 0.6 --repeat 1",
       "cpubench-timed: --seconds 0.6: the runs need 1.2 CPU seconds, 2.# with "
       "a margin for start-up and their last passes, more than the 0 that the "
       "CPU-time limit of 1 second leaves (ulimit -t; its last second is "
       "kept to report)\n"},
      {"ulimit -t 2", "--seconds 1 --repeat 2 --only dhrystone",
       "cpubench-timed: --seconds 1: the runs need 2 CPU seconds, 3.# with a "
       "margin for start-up and their last passes, more than the 1 that the "
       "CPU-time limit of 2 seconds leaves (ulimit -t; its last second is "
       "kept to report)\n"},
      // Once passed the check, and killed with no output at the limit.
      {"ulimit -t 2", "--seconds 0.99 --repeat 2 --only dhrystone",
       "cpubench-timed: --seconds 0.99: the runs need 1.98 CPU seconds, 3.# "
       "with a margin for start-up and their last passes, more than the 1 that "
       "the CPU-time limit of 2 seconds leaves (ulimit -t; its last second "
       "is kept to report)\n"},
      // Within the limit with the margin, but not within its last second.
      {"ulimit -t 3", "--seconds 0.7 --repeat 2 --only dhrystone",
       "cpubench-timed: --seconds 0.7: the runs need 1.4 CPU seconds, 2.# with "
       "a margin for start-up and their last passes, more than the 2 that the "
       "CPU-time limit of 3 seconds leaves (ulimit -t; its last second is "
       "kept to report)\n"},
      // A soft limit below the hard one: the whole soft limit is the runs'.
      {"ulimit -t 60 && ulimit -S -t 3",
       "--seconds 1 --repeat 2 --only dhrystone",
       "cpubench-timed: --seconds 1: the runs need 2 CPU seconds, 3.# with a "
       "margin for start-up and their last passes, more than the CPU-time "
       "limit of 3 seconds (ulimit -t)\n"},
      {"ulimit -n 20", "--seconds 0.01 --copies 30",
       "cpubench-timed: --copies 30 needs 38 file descriptors, more than the "
       "limit of 20 (ulimit -n)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.limit) + " " + c.args);
    const TempFile out;
    const TempFile err;
    const std::string cmd = std::string(c.limit) + " && " + CPUBENCH_EMULATOR +
                            " '" CPUBENCH_TIMED_EXE "' " + c.args + " > '" +
                            out.path + "' 2> '" + err.path + "'";
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    EXPECT_EQ(slurp(out.path), "");
    const std::string text = slurp(err.path);
    EXPECT_TRUE(matches(text, c.error)) << text;
  }
}

}  // namespace
