// Whole benchmark runs under the probe control unit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "known_answers.h"
#include "pagemap.h"
#include "prefault.h"
#include "probe.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Runs whetstone() and dhrystone() whole inside the test process and checks their status, output
// arguments, printed lines and the state they leave behind. The two run_ helpers capture standard
// output and gather the results in a struct. Tests steer a run through the global probe, which
// sets passes, scripts or refuses clock readings and calls a hook at the start, and they follow
// the Dhrystone records through the global heap. Both globals outlive a test, so the fixture
// resets probe and run_dhrystone resets heap. The result checks are tested as well, by altering a
// good state one element at a time.
constexpr double kUnset = -12345.0;

struct WhetstoneRun {
  int status;
  // The outputs start from a negative value that no rate or time can have, so a test can tell an
  // output left alone by a failed run from one that was set to zero.
  double flops = kUnset;
  double seconds = kUnset;
  std::string out;
};

WhetstoneRun run_whetstone() {
  WhetstoneRun r{};
  // googletest allows one capture of standard output at a time, so it must be ended by
  // GetCapturedStdout before the next run begins.
  CaptureStdout();
  r.status = whetstone(r.flops, r.seconds, 10.0);
  r.out = GetCapturedStdout();
  return r;
}

struct DhrystoneRun {
  int status;
  double vax_mips = kUnset;
  double runs = kUnset;
  double seconds = kUnset;
  std::string out;
};

// Starts from a fresh heap, so the counts and records afterwards belong to this run alone. It
// leaves probe as it is, because callers set passes, scripts and refusals there beforehand. A
// heap.fail_call set by the caller would be lost.
DhrystoneRun run_dhrystone() {
  DhrystoneRun r{};
  heap = Heap{};
  heap.watching = true;
  CaptureStdout();
  r.status = dhrystone(r.vax_mips, r.runs, r.seconds, 10.0);
  r.out = GetCapturedStdout();
  // Watching ends before the test looks at the results; the records and counts stay readable in
  // heap until the next reset.
  heap.watching = false;
  return r;
}

class Runs : public testing::Test {
 protected:
  // An earlier test may have left a script, a pass count or a start hook in the global probe, and
  // this run would follow it.
  void SetUp() override { probe = Probe{}; }
};

// Nothing but the pass between the two clock readings: its state, stack and
// library code are all touched at setup.  Under emulation or a sanitizer
// the runtime itself maps memory as it goes, so only native builds count.
TEST_F(Runs, NoPageFaultInsideTheTimedRegion) {
#if defined(CPUBENCH_NO_FAULT_CHECK)
  GTEST_SKIP() << "an emulator or a sanitizer runtime maps memory as it goes";
#endif
  ASSERT_EQ(run_whetstone().status, BENCH_OK);
  // Read directly after its own run, because the Dhrystone run below uses the same probe.
  EXPECT_EQ(probe.faults_in_pass, 0) << "Whetstone";
  ASSERT_EQ(run_dhrystone().status, BENCH_OK);
  EXPECT_EQ(probe.faults_in_pass, 0) << "Dhrystone";
}

// A read-only table of this program that nothing reads, and what of it was
// mapped when the start hook ran: the setup must map every page of the
// program's read-only segments before the clock starts.
extern const unsigned char kUntouchedTable[512 * 1024];
// Nothing reads the table, so the attribute is what keeps it in the program. With 4 KiB pages its
// 512 KiB span 128 pages, or 129 when it does not begin on a page boundary.
__attribute__((used)) const unsigned char kUntouchedTable[512 * 1024] = {1};
// Set by the start hook. -1 means that the hook has not run since the last reset, or that the page
// map could not be read.
long table_pages_at_start = -1;

void unmap_the_table() {
  const long page = sysconf(_SC_PAGESIZE);
  const auto begin = reinterpret_cast<std::uintptr_t>(kUntouchedTable);
  // The start is rounded up and the end down, so that only pages lying wholly in the table are
  // dropped; the edge pages may hold other data. With 4096-byte pages and a table at 5000, the
  // table ends at 529288, first is 8192 and last is 528384: 127 of the 129 pages it touches.
  const std::uintptr_t first = (begin + page - 1) / page * page;
  const std::uintptr_t last = (begin + sizeof kUntouchedTable) / page * page;
  // The table is unmodified file data, so dropping its pages loses nothing: the next access maps
  // them again from the file. The result is not looked at here, as the caller counts the pages
  // that remain.
  madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

// The hook takes no arguments and returns nothing, so the count is handed to the test through
// table_pages_at_start.
void count_table_pages() {
  const auto begin = reinterpret_cast<std::uintptr_t>(kUntouchedTable);
  table_pages_at_start = present_pages(begin, begin + sizeof kUntouchedTable);
}

TEST_F(Runs, ReadOnlyPagesAreMappedBeforeTheClockStarts) {
#if defined(CPUBENCH_NO_FAULT_CHECK)
  GTEST_SKIP() << "an emulator's page map is its own, not the program's";
#endif
  const auto begin = reinterpret_cast<std::uintptr_t>(kUntouchedTable);
  // Counts the edge pages too, so the count taken in the hook equals it only if the whole table is
  // mapped.
  const long pages = pages_of(begin, begin + sizeof kUntouchedTable);
  probe.at_start = count_table_pages;
  for (const char* name : {"Whetstone", "Dhrystone"}) {
    // Done again for the second benchmark, because the setup of the first has just mapped the
    // table.
    unmap_the_table();
    const long before = present_pages(begin, begin + sizeof kUntouchedTable);
    if (before < 0) GTEST_SKIP() << "no readable /proc/self/pagemap";
    ASSERT_LT(before, pages) << "already mapped: the test would show nothing";
    // Without this reset the count from the Whetstone turn could pass for Dhrystone's if the hook
    // did not run.
    table_pages_at_start = -1;
    const int status =
        name[0] == 'W' ? run_whetstone().status : run_dhrystone().status;
    ASSERT_EQ(status, BENCH_OK) << name;
    EXPECT_EQ(table_pages_at_start, pages) << name;
  }
}

TEST_F(Runs, WhetstonePassLeavesTheKnownValues) {
  const WhetstoneRun r = run_whetstone();
  ASSERT_EQ(r.status, BENCH_OK);
  // A fresh probe allows one pass, and the stop hook is asked once after a pass.
  EXPECT_EQ(probe.stop_calls, 1);
  CheckFailure f{};
  EXPECT_TRUE(check_whetstone(extern_array, f))
      << f.element << " = " << f.got << ", expected " << f.expected;
  // What the modules' arithmetic says without the table.
  for (int i = 0; i < 4; ++i) EXPECT_LT(extern_array[i], 0.0) << i;
  EXPECT_LT(extern_array[3], -1.0);
  EXPECT_GT(extern_array[4], -1.0);  // so module 4 starts from j = 0
  EXPECT_LT(extern_array[4], 0.0);
  EXPECT_EQ(extern_array[5], 1.0);
  EXPECT_EQ(extern_array[6], 0.0);
  EXPECT_EQ(extern_array[9], 3.0);
  EXPECT_EQ(extern_array[11], 1.0);
}

// Every element is exact but those of modules 5 and 8, which go through the
// maths library: the table must say so.
TEST(KnownAnswers, OnlyTheMathsLibraryElementsHaveATolerance) {
  for (int i = 0; i < 12; ++i) {
    // Elements 7 and 10 are the results of modules 5 and 8. A flag wrong in either direction
    // fails, so an exact element cannot quietly gain a tolerance.
    EXPECT_EQ(whetstone_answers[i].exact, i != 7 && i != 10) << i;
  }
}

// The check sees one unit in the last place of an exact element, and a
// relative 1e-9 of a maths-library one; it names the element.
TEST_F(Runs, WhetstoneCheckCatchesEveryElement) {
  ASSERT_EQ(run_whetstone().status, BENCH_OK);
  for (int i = 0; i < 12; ++i) {
    // A fresh copy for each turn, so that one element differs at a time and the name in the
    // failure can be checked.
    double values[12];
    std::memcpy(values, extern_array, sizeof values);
    const bool exact = i != 7 && i != 10;
    // nextafter moves to the next larger double, and that works for element 6 as well: it is 0,
    // which a factor would leave at 0. The tolerance is a relative 1e-10, so a change of 1e-9 is
    // ten times too large, and the 1e-12 further down is well within it.
    values[i] =
        exact ? std::nextafter(values[i], 1e300) : values[i] * (1.0 + 1e-9);
    CheckFailure f{};
    EXPECT_FALSE(check_whetstone(values, f)) << i;
    EXPECT_EQ(std::string(f.element),
              "extern_array[" + std::to_string(i) + "]");
  }
  // Within the tolerance, a maths-library element still passes.
  double values[12];
  std::memcpy(values, extern_array, sizeof values);
  values[7] *= 1.0 + 1e-12;
  values[10] *= 1.0 - 1e-12;
  CheckFailure f{};
  EXPECT_TRUE(check_whetstone(values, f)) << f.element;
  // -0.0 == 0.0 is true in C++, so the check has to tell them apart by more than ==, and the
  // failure text has to show the sign.
  values[6] = -0.0;  // the sign bit counts too
  EXPECT_FALSE(check_whetstone(values, f));
  EXPECT_STREQ(f.element, "extern_array[6]");
  EXPECT_STREQ(f.got, "-0");
  EXPECT_STREQ(f.expected, "0");
}

TEST_F(Runs, WhetstoneReportsItsScore) {
  const WhetstoneRun r = run_whetstone();
  ASSERT_EQ(r.status, BENCH_OK);
  ASSERT_GT(r.seconds, 0.0);
  // The score is in KIPS, with 100000 for one pass in one second. A pass of 0.05 seconds gives
  // 2000000 KIPS, printed as 2000.0 MIPS.
  const double score = 100000.0 / r.seconds;
  EXPECT_DOUBLE_EQ(r.flops, score * 1000.0);
  char line[128];
  if (score >= 1000.0) {
    std::snprintf(line, sizeof line,
                  "C Converted Double Precision Whetstones: %.1f MIPS\n",
                  score / 1000.0);
  } else {
    std::snprintf(line, sizeof line,
                  "C Converted Double Precision Whetstones: %.1f KIPS\n",
                  score);
  }
  EXPECT_EQ(r.out, line);
}

// The score's unit and rounding at the edges, from scripted clock readings.
TEST_F(Runs, WhetstoneLineAtTheEdgesOfItsUnits) {
  // A pass of 100 seconds gives exactly 1000 KIPS, the point where the unit changes, and must
  // print as 1.0 MIPS. 100.5 seconds give 995.02, still KIPS. With equal readings the score is
  // infinite, which is above 1000 and so takes the MIPS form.
  const struct {
    double readings[2];
    const char* line;
  } cases[] = {
      {{5.0, 105.0}, "C Converted Double Precision Whetstones: 1.0 MIPS\n"},
      {{0.0, 100.5}, "C Converted Double Precision Whetstones: 995.0 KIPS\n"},
      {{0.0, 0.05}, "C Converted Double Precision Whetstones: 2000.0 MIPS\n"},
      {{1.0, 1.0}, "C Converted Double Precision Whetstones: inf MIPS\n"},
  };
  for (const auto& c : cases) {
    // The loop runs inside one test, so SetUp does not come between the cases; the reset makes the
    // next script start at its first reading.
    probe = Probe{};
    probe.script = c.readings;
    const WhetstoneRun r = run_whetstone();
    EXPECT_EQ(r.status, BENCH_OK);
    EXPECT_EQ(r.out, c.line);
    // Exact equality: the seconds returned are the plain difference of the two readings, not the
    // rounded figure of a report.
    EXPECT_EQ(r.seconds, c.readings[1] - c.readings[0]);
  }
}

// The report from scripted readings, to the byte: runs, seconds, rates and
// their widths, and no measured time at all.
TEST_F(Runs, DhrystoneLinesFromScriptedReadings) {
  // The figures follow from 16000 runs a pass: 3 passes in 0.5 seconds are 48000 runs, 96000 a
  // second, and 96000 / 1757 is 54.64. The case of 1000 passes has eight digits in the 12-column
  // run count and rounds 129600.83 up to 129601.
  const struct {
    int passes;
    double readings[2];
    const char* lines;
    double vax_mips;
  } cases[] = {
      {1,
       {1.0, 1.25},
       "       16000 runs   0.25 seconds \n"
       "Dhrystones per Second:                           64000 \n"
       "VAX  MIPS rating =                                 36.43 \n",
       64000.0 / 1757.0},
      {3,
       {10.0, 10.5},
       "       48000 runs   0.50 seconds \n"
       "Dhrystones per Second:                           96000 \n"
       "VAX  MIPS rating =                                 54.64 \n",
       96000.0 / 1757.0},
      {1000,
       {0.0, 123.456},
       "    16000000 runs 123.46 seconds \n"
       "Dhrystones per Second:                          129601 \n"
       "VAX  MIPS rating =                                 73.76 \n",
       16000000.0 / 123.456 / 1757.0},
      {1,
       {2.0, 2.0},
       "       16000 runs   0.00 seconds \n"
       "Dhrystones per Second:                             inf \n"
       "VAX  MIPS rating =                                   inf \n",
       INFINITY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.passes);
    probe = Probe{};
    probe.passes = c.passes;
    probe.script = c.readings;
    const DhrystoneRun r = run_dhrystone();
    EXPECT_EQ(r.status, BENCH_OK);
    EXPECT_EQ(r.out, c.lines);
    EXPECT_EQ(r.runs, 16000.0 * c.passes);
    // Compared without tolerance, so the expected values divide in the benchmark's order: runs by
    // seconds, then by 1757. Another order could differ in the last bit.
    EXPECT_EQ(r.vax_mips, c.vax_mips);
  }
}

TEST_F(Runs, WhetstonePassesRepeatToTheSameValues) {
  ASSERT_EQ(run_whetstone().status, BENCH_OK);
  double one_pass[12];
  std::memcpy(one_pass, extern_array, sizeof one_pass);
  probe.passes = 3;
  const WhetstoneRun r = run_whetstone();
  ASSERT_EQ(r.status, BENCH_OK);
  // The first run has already asked once, so 3 also shows that the count starts afresh with a run.
  EXPECT_EQ(probe.stop_calls, 3);
  // memcmp compares the bytes, so a difference in the last bit or in the sign of a zero counts. It
  // shows that a pass does not depend on what the pass before left in the array.
  EXPECT_EQ(std::memcmp(one_pass, extern_array, sizeof one_pass), 0);
  EXPECT_DOUBLE_EQ(r.flops, 3 * 100000.0 / r.seconds * 1000.0);
}

TEST_F(Runs, DhrystoneLeavesTheKnownState) {
  for (int passes : {1, 3}) {
    probe = Probe{};
    probe.passes = passes;
    const DhrystoneRun r = run_dhrystone();
    ASSERT_EQ(r.status, BENCH_OK);
    EXPECT_EQ(r.runs, 16000.0 * passes);
    ASSERT_GT(r.seconds, 0.0);
    EXPECT_DOUBLE_EQ(r.vax_mips, r.runs / r.seconds / 1757.0);

    // Both records are freed, Next_Ptr_Glob (allocated first) first.
    ASSERT_EQ(heap.freed_count, 2);
    // heap keeps the contents of the records as they were when released, so they can be examined
    // although the benchmark has freed them.
    const Record& next = heap.freed[0];
    const Record& glob = heap.freed[1];
    // allocated[0] is the address of the record allocated first, Next_Ptr_Glob, and both records
    // must point to it.
    EXPECT_EQ(glob.Ptr_Comp, heap.allocated[0]);
    EXPECT_EQ(glob.Discr, Ident_1);
    EXPECT_EQ(glob.Enum_Comp, Ident_3);
    EXPECT_EQ(glob.Int_Comp, 17);
    EXPECT_EQ(next.Ptr_Comp, heap.allocated[0]);  // links to itself
    EXPECT_EQ(next.Discr, Ident_1);
    EXPECT_EQ(next.Enum_Comp, Ident_2);
    EXPECT_EQ(next.Int_Comp, 18);
    EXPECT_STREQ(glob.Str_Comp, "DHRYSTONE PROGRAM, SOME STRING");
    EXPECT_STREQ(next.Str_Comp, "DHRYSTONE PROGRAM, SOME STRING");

    // The state kept for the check, and the check itself.
    const DhrystoneFinal& f = dhrystone_final;
    EXPECT_EQ(f.passes, static_cast<unsigned>(passes));
    // The element grows by one a run from 10, so it is the one value here that depends on the
    // passes: 16010 after one and 48010 after three.
    EXPECT_EQ(f.d.Arr_2_Glob[8][7], 10 + 16000 * passes);
    EXPECT_EQ(f.locals.Int_1_Loc, 5);
    EXPECT_EQ(f.locals.Int_3_Loc, 7);
    EXPECT_EQ(f.locals.Enum_Loc, Ident_2);
    // The records are gone by now, so the final state holds the two links as plain facts instead
    // of pointers to follow.
    EXPECT_TRUE(f.glob_links_to_next && f.next_links_to_itself);
    CheckFailure failure{};
    EXPECT_TRUE(check_dhrystone(f, failure))
        << failure.element << " = " << failure.got;
  }
}

// Every element of the known state is checked, and named when it differs.
TEST_F(Runs, DhrystoneCheckCatchesEveryElement) {
  ASSERT_EQ(run_dhrystone().status, BENCH_OK);
  const DhrystoneFinal good = dhrystone_final;
  using Change = void (*)(DhrystoneFinal&);
  // `got` is the text the failure must show: characters and enumerators appear as numbers ('B' as
  // 66, Ident_1 as 0), and an unprintable character in a string as '?'. Setting passes to 2 alters
  // the expected value, not the element, so 16010 is reported as found. Filling Str_Comp with 31
  // letters overwrites its final zero, so the text must end at the array's end.
  const struct {
    Change change;
    const char* element;
    const char* got;
  } cases[] = {
      {[](DhrystoneFinal& s) { s.d.Int_Glob = 6; }, "Int_Glob", "6"},
      {[](DhrystoneFinal& s) { s.d.Bool_Glob = false; }, "Bool_Glob", "0"},
      {[](DhrystoneFinal& s) { s.d.Ch_1_Glob = 'B'; }, "Ch_1_Glob", "66"},
      {[](DhrystoneFinal& s) { s.d.Ch_2_Glob = 'C'; }, "Ch_2_Glob", "67"},
      {[](DhrystoneFinal& s) { s.d.Arr_1_Glob[8] = 0; }, "Arr_1_Glob[8]", "0"},
      {[](DhrystoneFinal& s) { s.d.Arr_2_Glob[8][7] += 1; }, "Arr_2_Glob[8][7]",
       "16011"},
      {[](DhrystoneFinal& s) { s.passes = 2; }, "Arr_2_Glob[8][7]", "16010"},
      {[](DhrystoneFinal& s) { s.glob_links_to_next = false; },
       "Ptr_Glob->Ptr_Comp is Next_Ptr_Glob", "0"},
      {[](DhrystoneFinal& s) { s.glob.Int_Comp = 18; }, "Ptr_Glob->Int_Comp",
       "18"},
      {[](DhrystoneFinal& s) { s.next.Enum_Comp = Ident_1; },
       "Next_Ptr_Glob->Enum_Comp", "0"},
      {[](DhrystoneFinal& s) { s.next_links_to_itself = false; },
       "Next_Ptr_Glob->Ptr_Comp is itself", "0"},
      {[](DhrystoneFinal& s) { s.locals.Int_1_Loc = 1; }, "Int_1_Loc", "1"},
      {[](DhrystoneFinal& s) { s.locals.Enum_Loc = Ident_1; }, "Enum_Loc", "0"},
      {[](DhrystoneFinal& s) { s.next.Str_Comp[0] = 'd'; },
       "Next_Ptr_Glob->Str_Comp", "\"dHRYSTONE PROGRAM, SOME STRING\""},
      {[](DhrystoneFinal& s) { std::strcpy(s.Str_2_Loc, "\x01x"); },
       "Str_2_Loc", "\"?x\""},
      {[](DhrystoneFinal& s) { std::memset(s.glob.Str_Comp, 'A', 31); },
       "Ptr_Glob->Str_Comp", "\"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\""},
  };
  for (const auto& c : cases) {
    // Works on a copy, so a change does not carry over into the next case.
    DhrystoneFinal s = good;
    c.change(s);
    CheckFailure f{};
    EXPECT_FALSE(check_dhrystone(s, f)) << c.element;
    EXPECT_STREQ(f.element, c.element);
    EXPECT_STREQ(f.got, c.got) << c.element;
  }
}

TEST(KnownAnswers, RunCounterElementWrapsInUnsignedArithmetic) {
  EXPECT_EQ(dhrystone_run_counter_element(1), 16010);
  // 268436 passes are 4294976000 runs: 8704 past 2^32.
  EXPECT_EQ(dhrystone_run_counter_element(268436), 8714);
  // 134218 passes are 2147488000 runs, just past 2^31. With the 10 added and read as a signed int,
  // that is 2147488010 - 4294967296 = -2147479286.
  EXPECT_EQ(dhrystone_run_counter_element(134218), -2147479286);
}

TEST(KnownAnswers, FailureIsOneLineNamingBenchmarkElementAndValues) {
  CheckFailure f{};
  double values[12];
  // Filled from the table itself, so the element changed below is the only one that can fail and
  // no benchmark has to run.
  for (int i = 0; i < 12; ++i) values[i] = whetstone_answers[i].value;
  values[7] = 0.5;
  ASSERT_FALSE(check_whetstone(values, f));
  char buf[256];
  std::FILE* mem = fmemopen(buf, sizeof buf, "w");
  ASSERT_NE(mem, nullptr);
  print_check_failure(mem, "cpubench", "Whetstone", f);
  // The stream is buffered, so the text is certain to be in buf, with its closing zero, only after
  // fclose.
  std::fclose(mem);
  EXPECT_STREQ(buf,
               "cpubench: Whetstone benchmark gave a wrong result: "
               "extern_array[7] = 0.5, expected 0.49039896006732275 within "
               "a relative 1e-10\n");
}

TEST_F(Runs, DhrystoneReportsRunsSecondsAndRatings) {
  const DhrystoneRun r = run_dhrystone();
  ASSERT_EQ(r.status, BENCH_OK);
  char expected[256];
  // Rebuilds the report from the returned values under unscripted readings, so the printed figures
  // and the outputs must come from the same run.
  std::snprintf(expected, sizeof expected,
                "%12.0f runs %6.2f seconds \n"
                "Dhrystones per Second:                      %10.0f \n"
                "VAX  MIPS rating =                          %12.2f \n",
                r.runs, r.seconds, r.runs / r.seconds, r.vax_mips);
  EXPECT_EQ(r.out, expected);
}

TEST_F(Runs, DhrystoneWithoutMemoryFailsCleanly) {
  for (int fail_call : {1, 2}) {
    probe = Probe{};
    heap = Heap{};
    // Set directly, not through run_dhrystone, which would put a fresh heap in place and lose the
    // request to fail.
    heap.fail_call = fail_call;
    heap.watching = true;
    double a = kUnset, b = kUnset, c = kUnset;
    CaptureStdout();
    const int status = dhrystone(a, b, c, 10.0);
    const std::string out = GetCapturedStdout();
    heap.watching = false;
    EXPECT_EQ(status, BENCH_NO_MEMORY) << fail_call;
    EXPECT_EQ(out, "");
    EXPECT_EQ(probe.readings, 0) << "no clock without records";
    // The last call is the one that failed. With fail_call 1 there is nothing to free; with 2 the
    // first record was allocated and must be released, so one is freed after two calls.
    EXPECT_EQ(heap.freed_count, heap.calls - 1)
        << "every record that was allocated is released";
    // On failure the outputs keep their old values, so a caller must look at the status before
    // using them.
    EXPECT_EQ(a, kUnset);
    EXPECT_EQ(b, kUnset);
    EXPECT_EQ(c, kUnset);
  }
}

// A refused reading, at the start or at the end, gives no score at all.
TEST_F(Runs, RefusedClockReadingPrintsNoScore) {
  // Reading 1 is the one before the pass and reading 2 the one after it, so the second case fails
  // when the work is already done.
  for (int refused : {1, 2}) {
    probe = Probe{};
    probe.refuse_reading = refused;
    const WhetstoneRun w = run_whetstone();
    EXPECT_EQ(w.status, BENCH_NO_CLOCK) << refused;
    EXPECT_EQ(w.out, "");
    EXPECT_EQ(w.flops, kUnset);
    EXPECT_EQ(w.seconds, kUnset);

    probe = Probe{};
    probe.refuse_reading = refused;
    const DhrystoneRun d = run_dhrystone();
    EXPECT_EQ(d.status, BENCH_NO_CLOCK) << refused;
    EXPECT_EQ(d.out, "");
    EXPECT_EQ(d.runs, kUnset);
    EXPECT_EQ(d.seconds, kUnset);
    // The records are allocated before the clock is first read, so both must be released even when
    // the very first reading is refused.
    EXPECT_EQ(heap.freed_count, 2) << "records released";
  }
}

}  // namespace
