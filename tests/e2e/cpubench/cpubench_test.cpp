// Runs the real cpubench executable and checks its report to the byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

Result run(const std::string& args, const std::string& redirect = "") {
  return run_exe(CPUBENCH_EXE, args, redirect);
}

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
  const double v = std::strtod(line.c_str() + prefix.size(), nullptr);
  EXPECT_EQ(line, prefix + format(fmt, v)) << "width or precision";
  return v;
}

void expect_report(const Result& r) {
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.out;

  const std::string whet = "C Converted Double Precision Whetstones: ";
  const bool mips = lines[0].find(" MIPS\n") != std::string::npos;
  const double score =
      field(lines[0], whet, mips ? "%.1f MIPS\n" : "%.1f KIPS\n");
  EXPECT_GT(score, 0.0);
  if (!mips) {
    EXPECT_LT(score, 1000.0);
  }

  // "%12.0f runs %6.2f seconds \n": split at the fixed text.
  ASSERT_GE(lines[1].size(), 12u);
  EXPECT_EQ(lines[1].substr(0, 18), "       16000 runs ");
  field(lines[1], "       16000 runs ", "%6.2f seconds \n");

  const double per_second = field(
      lines[2], "Dhrystones per Second:                      ", "%10.0f \n");
  const double vax_mips = field(
      lines[3], "VAX  MIPS rating =                          ", "%12.2f \n");
  EXPECT_GT(per_second, 0.0);
  if (std::isfinite(per_second)) {
    // Both printed values are rounded: 0.5 and 0.005.
    EXPECT_NEAR(vax_mips, per_second / 1757.0, 0.005 + 0.5 / 1757.0 + 1e-9);
  }
}

TEST(Report, FourLinesInTheFixedFormat) { expect_report(run("")); }

TEST(Report, ArgumentsChangeNothing) {
  for (const char* args : {"--help", "-x 10 whetstone", "''"}) {
    SCOPED_TRACE(args);
    expect_report(run(args));
  }
}

TEST(Report, FailedWriteIsAnErrorNotSuccess) {
  for (const char* redirect : {"> /dev/full", ">&-"}) {
    SCOPED_TRACE(redirect);
    const Result r = run("", redirect);
    EXPECT_NE(r.exit_status, 0);
    EXPECT_EQ(r.err.rfind("cpubench: cannot write the report: ", 0), 0u)
        << r.err;
    EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
  }
}

TEST(Report, RefusedClockIsAnErrorWithoutScore) {
  const Result r = run_exe(CPUBENCH_NO_CLOCK_EXE, "");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "cpubench: Whetstone benchmark could not read the CPU clock\n");
}

TEST(Report, NoMemoryForDhrystoneIsAnError) {
  const Result r = run_exe(CPUBENCH_NO_MEMORY_EXE, "");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.out.rfind("C Converted Double Precision Whetstones: ", 0), 0u);
  EXPECT_EQ(lines_of(r.out).size(), 1u) << "no Dhrystone score: " << r.out;
  EXPECT_EQ(r.err,
            "cpubench: Dhrystone benchmark could not allocate its records\n");
}

// A run whose results are not the known ones still prints its report, but
// the program says what differs and fails.
TEST(Report, WrongResultsAreAnError) {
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

}  // namespace
