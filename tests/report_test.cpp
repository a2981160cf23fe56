// Runs the real cpubench executable and checks its report to the byte.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Starts the built cpubench and cpubench-timed programs, and special builds of them, as child
// processes and compares exit status, standard output and standard error with the text a user
// should see. run_exe launches through the shell and returns a Result; run and run_timed bind it
// to the two ordinary executables. The tests then take the captured text apart with lines_of,
// field and plain searches. A launch has its own pair of temporary files, which are removed once
// their contents are in the Result, so the tests share no state and can run in any order.
struct Result {
  // Stays -1 when std::system fails or the shell does not exit normally. Real exit statuses are 0
  // to 255, so a comparison with 0, 1 or 2 cannot match it by accident.
  int exit_status = -1;
  std::string out;
  std::string err;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  // Inserting an empty buffer sets failbit on s, which does no harm here: str() still gives the
  // empty string. A file that cannot be opened therefore reads the same as an empty one.
  s << in.rdbuf();
  return s.str();
}

// A file of its own for every capture, so that copies of the suite that
// run at the same time never share one.
struct TempFile {
  std::string path;
  TempFile() {
    std::string pattern = testing::TempDir() + "cpubench_XXXXXX";
    // mkstemp writes the chosen name over the six X's, so it needs the string's own writable
    // buffer, and path may be set from pattern only afterwards.
    const int fd = mkstemp(&pattern[0]);
    EXPECT_GE(fd, 0) << pattern;
    // The name is what is needed: the shell opens the file again for its redirection. The file
    // stays on disk meanwhile, which keeps the name taken.
    if (fd >= 0) close(fd);
    path = pattern;
  }
  ~TempFile() { std::remove(path.c_str()); }
  // A copy would remove the same path a second time, and the first removal could come while the
  // other object still needs the file.
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
};

// Runs `exe` with `args`; `redirect` replaces the capture of standard
// output (for example "> /dev/full").
Result run_exe(const char* exe, const std::string& args,
               const std::string& redirect = "") {
  // Both files must live until slurp has read them at the end of the function. With a `redirect`
  // this one is still created but stays empty, so r.out is then empty too.
  const TempFile out;
  const TempFile err;
  // The shell splits `args`, so a caller can pass several arguments in one string, and '' in it
  // becomes an empty argument. The program's path and the capture paths are in single quotes, so
  // blanks in them are harmless but a single quote would end the quoting early.
  const std::string cmd =
      std::string(CPUBENCH_EMULATOR) + " '" + exe + "' " + args + " " +
      (redirect.empty() ? "> '" + out.path + "'" : redirect) + " 2> '" +
      err.path + "'";
  Result r;
  const int raw = std::system(cmd.c_str());
  // WEXITSTATUS has a meaning only after WIFEXITED holds, and -1 from std::system is no wait
  // status at all.
  if (raw != -1 && WIFEXITED(raw)) r.exit_status = WEXITSTATUS(raw);
  r.out = slurp(out.path);
  r.err = slurp(err.path);
  return r;
}

Result run(const std::string& args, const std::string& redirect = "") {
  return run_exe(CPUBENCH_EXE, args, redirect);
}

Result run_timed(const std::string& args, const std::string& redirect = "") {
  return run_exe(CPUBENCH_TIMED_EXE, args, redirect);
}

// Splits after each newline and keeps it with its line, so a comparison also notices a missing
// one. "a\nb" gives "a\n" and "b", "a\n" gives one line, and empty text gives none.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos;
       start = nl + 1) {
    lines.push_back(text.substr(start, nl + 1 - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// `fmt` must take exactly one double. Text longer than 127 characters is cut, which then shows up
// in field as a mismatch.
std::string format(const char* fmt, double v) {
  char buf[128];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

// Parses the number that follows `prefix` in `line` and checks that the
// line is exactly that prefix with the number printed through `fmt`.
double field(const std::string& line, const std::string& prefix,
             const char* fmt) {
  EXPECT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;
  // strtod skips the blanks that pad the number and also accepts "inf", which the report prints
  // when no time was measured.
  const double v = std::strtod(line.c_str() + prefix.size(), nullptr);
  // Printing the parsed value again must give back the same text: "  0.25 seconds \n" reads as
  // 0.25, and "%6.2f seconds \n" makes the same line of it. Another width, another number of
  // decimals or trailing text breaks the equality.
  EXPECT_EQ(line, prefix + format(fmt, v)) << "width or precision";
  return v;
}

// Returns void because the ASSERT macros leave the function with a plain return. They end this
// check but not the test that called it.
void expect_report(const Result& r) {
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = lines_of(r.out);
  // Has to stop here on a wrong count, since lines[0] to lines[3] are indexed below.
  ASSERT_EQ(lines.size(), 4u) << r.out;

  const std::string whet = "C Converted Double Precision Whetstones: ";
  const bool mips = lines[0].find(" MIPS\n") != std::string::npos;
  const double score =
      field(lines[0], whet, mips ? "%.1f MIPS\n" : "%.1f KIPS\n");
  EXPECT_GT(score, 0.0);
  // From 1000 KIPS up the score is printed in MIPS, so a KIPS figure has to be below that.
  if (!mips) {
    EXPECT_LT(score, 1000.0);
  }

  // "%12.0f runs %6.2f seconds \n": split at the fixed text.
  ASSERT_GE(lines[1].size(), 12u);
  // The run count is fixed because plain cpubench makes one Dhrystone pass of 16000 runs. Seven
  // blanks and five digits fill the 12 columns, and " runs " brings the prefix to 18 characters.
  EXPECT_EQ(lines[1].substr(0, 18), "       16000 runs ");
  field(lines[1], "       16000 runs ", "%6.2f seconds \n");

  const double per_second = field(
      lines[2], "Dhrystones per Second:                      ", "%10.0f \n");
  const double vax_mips = field(
      lines[3], "VAX  MIPS rating =                          ", "%12.2f \n");
  EXPECT_GT(per_second, 0.0);
  // With no measured time both figures are infinite, and the difference of two infinities is NaN,
  // so a tolerance would say nothing. Otherwise the rating is the rate over 1757: 64000 per second
  // gives 36.43.
  if (std::isfinite(per_second)) {
    // Both printed values are rounded: 0.5 and 0.005.
    EXPECT_NEAR(vax_mips, per_second / 1757.0, 0.005 + 0.5 / 1757.0 + 1e-9);
  }
}

TEST(Report, FourLinesInTheFixedFormat) { expect_report(run("")); }

TEST(Report, ArgumentsChangeNothing) {
  // Even --help yields the ordinary report here. The shell strips the quotes of the last entry, so
  // the program gets one empty argument.
  for (const char* args : {"--help", "-x 10 whetstone", "''"}) {
    SCOPED_TRACE(args);
    expect_report(run(args));
  }
}

TEST(Report, FailedWriteIsAnErrorNotSuccess) {
  // Opening /dev/full works but writing to it fails for lack of space, while >&- starts the
  // program with standard output closed. Both failures have to reach the exit status.
  for (const char* redirect : {"> /dev/full", ">&-"}) {
    SCOPED_TRACE(redirect);
    const Result r = run("", redirect);
    EXPECT_NE(r.exit_status, 0);
    // rfind from position 0 can match only at the very start, so this is a starts-with test. The
    // system's reason after the colon is left open.
    EXPECT_EQ(r.err.rfind("cpubench: cannot write the report: ", 0), 0u)
        << r.err;
    EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
  }
}

TEST(Report, RefusedClockIsAnErrorWithoutScore) {
  const Result r = run_exe(CPUBENCH_NO_CLOCK_EXE, "");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.out, "");
  // The whole text is compared: after the refusal in Whetstone no message about Dhrystone may
  // follow.
  EXPECT_EQ(r.err,
            "cpubench: Whetstone benchmark could not read the CPU clock\n");
}

TEST(Report, NoMemoryForDhrystoneIsAnError) {
  const Result r = run_exe(CPUBENCH_NO_MEMORY_EXE, "");
  EXPECT_EQ(r.exit_status, 1);
  // Whetstone has finished before Dhrystone asks for its records, so its line is already part of
  // the output although the program fails.
  EXPECT_EQ(r.out.rfind("C Converted Double Precision Whetstones: ", 0), 0u);
  EXPECT_EQ(lines_of(r.out).size(), 1u) << "no Dhrystone score: " << r.out;
  EXPECT_EQ(r.err,
            "cpubench: Dhrystone benchmark could not allocate its records\n");
}

// A run whose results are not the known ones still prints its report, but
// the program says what differs and fails.
TEST(Report, WrongResultsAreAnError) {
  // Dhrystone's differing value is an integer, so its line is given to the end. The Whetstone
  // entries stop before the digits, and the fast-math one even before the index, which leaves open
  // which element is named.
  const struct {
    const char* exe;
    const char* error;  // the start of the line
  } cases[] = {
      {CPUBENCH_WRONG_WHETSTONE_EXE,
       "cpubench: Whetstone benchmark gave a wrong result: extern_array[7] = "},
      {CPUBENCH_WRONG_DHRYSTONE_EXE,
       "cpubench: Dhrystone benchmark gave a wrong result: "
       "Ptr_Glob->Int_Comp = 41, expected 17\n"},
      {CPUBENCH_FAST_MATH_EXE,
       "cpubench: Whetstone benchmark gave a wrong result: extern_array["},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exe);
    const Result r = run_exe(c.exe, "");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err.rfind(c.error, 0), 0u) << r.err;
    EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
    EXPECT_EQ(lines_of(r.out).size(), 4u) << "the whole report: " << r.out;
  }
}

TEST(TimedReport, WrongRunsAreMarkedAndLeftOut) {
  // Two runs of each benchmark are asked for, and the second of each gives a wrong result. The
  // summaries must therefore count 1 run and still list run 2 as invalid.
  const Result r =
      run_exe(CPUBENCH_TIMED_WRONG_EXE, "--seconds 0.01 --repeat 2");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(lines_of(r.err).size(), 2u) << r.err;
  for (const char* name : {"Whetstone", "Dhrystone"}) {
    const std::string head = std::string("\n") + name + " summary: 1 run, ";
    const std::size_t at = r.out.find(head);
    ASSERT_NE(at, std::string::npos) << r.out;
    // Searching from the heading on keeps run lines above it from being taken for this
    // benchmark's.
    const std::string rest = r.out.substr(at);
    // Run 1 counts (an unpinned run may add that it moved to another CPU).
    const std::size_t run_1 = rest.find("\n  run 1: sustained ");
    ASSERT_NE(run_1, std::string::npos) << rest;
    // run_1 is the position of the newline before the line, so the search for its end starts one
    // character later. Otherwise it would find that same newline and the line would be empty.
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

TEST(TimedReport, RefusedClockIsAnErrorWithoutScore) {
  for (const char* format : {"text", "json"}) {
    SCOPED_TRACE(format);
    const Result r = run_exe(CPUBENCH_TIMED_NO_CLOCK_EXE,
                             std::string("--seconds 0.01 --format ") + format);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err,
              "cpubench-timed: Whetstone benchmark could not read the CPU "
              "clock\n");
    EXPECT_EQ(r.out.find("ran only"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("MIPS rating"), std::string::npos) << r.out;
    // `format` is a char pointer, so it is made a string first: a plain == would compare
    // addresses.
    if (std::string(format) == "json") {
      EXPECT_NE(r.out.find("\"status\": \"no clock\""), std::string::npos);
      // JSON has no NaN, so a missing score is written as null.
      EXPECT_NE(r.out.find("\"sustained\": null"), std::string::npos) << r.out;
    } else {
      EXPECT_NE(r.out.find("  run 1: no CPU-clock reading, no score"),
                std::string::npos)
          << r.out;
    }
  }
}

TEST(TimedReport, NoMemoryIsAnErrorNotAnAbort) {
  for (const char* exe :
       {CPUBENCH_TIMED_NO_MEMORY_EXE, CPUBENCH_TIMED_NO_NEW_EXE}) {
    SCOPED_TRACE(exe);
    // 1000 is the largest count --repeat accepts, so the program has room to find for the most
    // runs it can be asked for.
    const Result r = run_exe(exe, "--seconds 0.01 --repeat 1000");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "cpubench-timed: out of memory\n");
    // Not even a partial report may appear, unlike plain cpubench, which has printed its Whetstone
    // line by the time Dhrystone runs out of memory.
    EXPECT_EQ(r.out, "");
  }
}

TEST(TimedReport, ShortRunsRepeatPassesAndSummarise) {
  const Result r = run_timed(std::string("--seconds ") +
                             CPUBENCH_TIMED_SECONDS + " --repeat 2");
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "") << "no progress when standard error is no terminal";
  const std::vector<std::string> lines = lines_of(r.out);
  int whet_lines = 0;
  int runs_lines = 0;
  for (const std::string& line : lines) {
    double v = 0.0;
    // sscanf returns the number of values it converted, so 1 means that the text before the score
    // matched. The unit after the score does not change the count.
    if (std::sscanf(line.c_str(),
                    "C Converted Double Precision Whetstones: %lf MIPS",
                    &v) == 1) {
      ++whet_lines;
      EXPECT_TRUE(std::isfinite(v) && v > 0.0) << line;
    }
    double seconds = 0.0;
    if (std::sscanf(line.c_str(), "%lf runs %lf seconds", &v, &seconds) == 2) {
      ++runs_lines;
      EXPECT_GT(v, 16000.0) << "more than one pass: " << line;
      // Seconds are printed with two decimals, so the shown figure can be up to 0.005 below the
      // real one: 0.204 prints as 0.20.
      EXPECT_GE(seconds, std::atof(CPUBENCH_TIMED_SECONDS) - 0.005) << line;
    }
  }
  EXPECT_EQ(whet_lines, 2) << r.out;
  EXPECT_EQ(runs_lines, 2) << r.out;
  // At least a pass a run, whatever the speed (a slow emulator fits one
  // Whetstone pass in the time); Dhrystone passes are short everywhere.
  for (const char* name : {"Whetstone", "Dhrystone"}) {
    const std::string head = std::string("\n") + name + " summary: 2 runs, ";
    const std::size_t at = r.out.find(head);
    ASSERT_NE(at, std::string::npos) << r.out;
    // The number right after "2 runs, " is the total of passes over both runs, so 2 is the least
    // it can be.
    const unsigned long passes =
        std::strtoul(r.out.c_str() + at + head.size(), nullptr, 10);
    EXPECT_GE(passes, 2u) << name;
    if (name[0] == 'D') {
      EXPECT_GT(passes, 2u);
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
      "[--format text|json] [--help] [--version]\n";
  // A CPU this process may not run on: one past the last it may.
  cpu_set_t set;
  CPU_ZERO(&set);
  // A child process inherits the affinity mask, so the CPUs found here are those cpubench-timed
  // may use as well. Fixed CPU numbers would fail where the tests themselves are confined to some
  // CPUs.
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  int first = -1, last = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &set)) continue;
    if (first < 0) first = cpu;
    last = cpu;
  }
  const std::string inside = std::to_string(first);
  // One past the highest allowed CPU is outside the mask even when the mask has gaps: for CPUs 0,
  // 2 and 5, `inside` is 0 and `outside` is 6.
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
  };
  for (const auto& c : cases) {
    // The valid option comes first, so the bad argument is met after one that was accepted. If it
    // were accepted too, the run would be short.
    const Result r = run_timed("--seconds 0.01 " + c.args);
    // Status 2 marks a bad command line, apart from the 1 of a benchmark that failed.
    EXPECT_EQ(r.exit_status, 2) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_EQ(r.err, c.error + usage) << c.args;
  }
}

TEST(TimedReport, HelpAndVersion) {
  const Result help = run_timed("--help");
  EXPECT_EQ(help.exit_status, 0);
  // Asked for, the usage goes to standard output with status 0; after bad input it goes to
  // standard error with status 2.
  EXPECT_EQ(help.out.rfind("usage: cpubench-timed ", 0), 0u) << help.out;
  const Result version = run_timed("--version");
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.out.rfind("cpubench-timed ", 0), 0u) << version.out;
  EXPECT_EQ(lines_of(version.out).size(), 1u);
}

TEST(TimedReport, FailedWriteIsAnError) {
  // Text and JSON are printed by different functions, so a failed write is tried with both.
  for (const char* args : {"--seconds 0.01 --repeat 1",
                           "--seconds 0.01 --repeat 1 --format json"}) {
    const Result r = run_timed(args, "> /dev/full");
    EXPECT_NE(r.exit_status, 0) << args;
    EXPECT_EQ(r.err.rfind("cpubench-timed: cannot write the report: ", 0), 0u)
        << r.err;
  }
}

}  // namespace
