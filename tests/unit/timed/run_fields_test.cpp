// cpubench-timed's table of a run's fields, and a run through the copies'
// pipe as one line of them.
#include "run_fields.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

std::uint64_t bits(double v) {
  std::uint64_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Every field of the table, in `run`, set from one value of each kind.
void fill(TimedRun& run, double real, int integer, unsigned long count,
          bool flag, RunStatus status, const std::string& text) {
  for (const RunField& f : run_fields()) {
    const FieldPlace p = f.in(run);
    if (p.real != nullptr) *p.real = real;
    if (p.maybe != nullptr) *p.maybe = real;
    if (p.integer != nullptr) *p.integer = integer;
    if (p.count != nullptr) *p.count = count;
    if (p.flag != nullptr) *p.flag = flag;
    if (p.status != nullptr) *p.status = status;
    if (p.text != nullptr) *p.text = text;
    if (p.reals != nullptr) *p.reals = {real, -real, 1.0};
  }
}

// The field of `run` as the same bits, whatever its kind: NaN as NaN,
// whatever its payload.
void expect_same(const RunField& f, TimedRun& got, TimedRun& sent) {
  const FieldPlace a = f.in(got), b = f.in(sent);
  SCOPED_TRACE(f.name);
  const auto same_real = [](double x, double y) {
    if (std::isnan(y)) {
      EXPECT_TRUE(std::isnan(x));
    } else {
      EXPECT_EQ(bits(x), bits(y)) << x << " against " << y;
    }
  };
  if (b.real != nullptr) same_real(*a.real, *b.real);
  if (b.maybe != nullptr) {
    ASSERT_EQ(a.maybe->has_value(), b.maybe->has_value());
    if (b.maybe->has_value()) same_real(**a.maybe, **b.maybe);
  }
  if (b.integer != nullptr) {
    EXPECT_EQ(*a.integer, *b.integer);
  }
  if (b.count != nullptr) {
    EXPECT_EQ(*a.count, *b.count);
  }
  if (b.flag != nullptr) {
    EXPECT_EQ(*a.flag, *b.flag);
  }
  if (b.status != nullptr) {
    EXPECT_EQ(*a.status, *b.status);
  }
  if (b.text != nullptr) {
    EXPECT_EQ(*a.text, *b.text);
  }
  if (b.reals != nullptr) {
    ASSERT_EQ(a.reals->size(), b.reals->size());
    for (std::size_t i = 0; i < b.reals->size(); ++i)
      same_real((*a.reals)[i], (*b.reals)[i]);
  }
}

TEST(RunFields, EveryFieldArrivesAsItWasSent) {
  struct Case {
    double real;
    int integer;
    unsigned long count;
    bool flag;
    RunStatus status;
    std::string text;
  };
  const Case cases[] = {
      {0.0, 0, 0, false, RUN_CHECKED, ""},
      {-0.0, -1, 1, true, RUN_MOVED, "ran on 13, not 12"},
      {5e-324, INT_MIN, ULONG_MAX, true, RUN_FAILED, "a\nline; and \"quotes\""},
      {2.2250738585072009e-308, INT_MAX, ULONG_MAX - 1, false, RUN_INVALID,
       std::string("a null \0 inside", 15)},
      {DBL_MIN, 7, 12345, true, RUN_NO_CLOCK, " leading and trailing "},
      {DBL_MAX, 1, 2, false, RUN_TOO_SHORT, "12:34 looks like a length"},
      {-DBL_MAX, 2, 3, true, RUN_INTERRUPTED, "\xff\x01 bytes"},
      {INFINITY, 3, 4, false, RUN_CHECKED, "x"},
      {-INFINITY, 4, 5, true, RUN_CHECKED, "y"},
      {NAN, 5, 6, false, RUN_CHECKED, "z"},
      {-NAN, 6, 7, true, RUN_CHECKED, "w"},
      {0.1 + 0.2, 8, 9, false, RUN_CHECKED, "v"},
      {1e21 + 65536.0, 9, 10, true, RUN_CHECKED, "u"},
      {1.0 / 3.0, 10, 11, false, RUN_CHECKED, "t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.real);
    TimedRun sent;
    fill(sent, c.real, c.integer, c.count, c.flag, c.status, c.text);
    TimedRun got;
    ASSERT_TRUE(decode_run(encode_run(sent), got)) << encode_run(sent);
    for (const RunField& f : run_fields()) expect_same(f, got, sent);
  }
}

// A figure that a run could not have arrives as none, and one that it has
// as itself.
TEST(RunFields, AFigureNotHadArrivesAsNone) {
  TimedRun sent;
  sent.windows.trend = 0.5;
  TimedRun got;
  got.peak = 1.0;
  ASSERT_TRUE(decode_run(encode_run(sent), got)) << encode_run(sent);
  EXPECT_FALSE(got.peak.has_value());
  EXPECT_FALSE(got.windows.peak_rate.has_value());
  EXPECT_FALSE(got.timeline.slow_from.has_value());
  EXPECT_EQ(got.windows.trend, std::optional<double>(0.5));
}

// Each line of the table names a field of its own.
TEST(RunFields, EachFieldIsAPlaceOfItsOwn) {
  TimedRun run;
  std::set<const void*> places;
  std::set<std::string> names;
  for (const RunField& f : run_fields()) {
    const FieldPlace p = f.in(run);
    const void* at[] = {p.real, p.maybe,  p.integer, p.count,
                        p.flag, p.status, p.text,    p.reals};
    int set = 0;
    for (const void* a : at) {
      if (a == nullptr) continue;
      ++set;
      EXPECT_TRUE(places.insert(a).second) << f.name;
    }
    EXPECT_EQ(set, 1) << f.name;
    EXPECT_TRUE(names.insert(f.name).second) << f.name;
  }
  // What the parent knows itself does not cross the pipe.
  EXPECT_EQ(places.count(&run.benchmark), 0u);
  EXPECT_EQ(places.count(&run.cpu), 0u);
  EXPECT_EQ(places.count(&run.copy), 0u);
}

TEST(RunFields, ALineThatIsNotAWholeRunIsRefused) {
  TimedRun sent;
  fill(sent, 1.5, 3, 4, true, RUN_CHECKED, "a problem");
  const std::string line = encode_run(sent);
  // Every line cut short.
  for (std::size_t n = 0; n < line.size(); ++n) {
    TimedRun got;
    EXPECT_FALSE(decode_run(line.substr(0, n), got)) << n;
  }
  TimedRun got;
  EXPECT_TRUE(decode_run(line, got));
  // The first field is the status: one out of range, or not a number.
  const std::string rest = line.substr(line.find(' ', 4));
  for (const char* status : {"run 7", "run -1", "run x", "run  0", "run 0.5"}) {
    EXPECT_FALSE(decode_run(status + rest, got)) << status;
  }
  EXPECT_FALSE(decode_run(line.substr(0, line.size() - 1) + " 1\n", got))
      << "more than a run";
  EXPECT_FALSE(decode_run("ran" + line.substr(3), got));
  // A text longer than the line, and columns of different lengths.
  const std::size_t text = line.find(" 9:a problem");
  ASSERT_NE(text, std::string::npos);
  std::string longer = line;
  longer.replace(text, 3, " 99:");
  EXPECT_FALSE(decode_run(longer, got));
  TimedRun uneven = sent;
  uneven.timeline.rate.pop_back();
  EXPECT_FALSE(decode_run(encode_run(uneven), got));
}

}  // namespace
