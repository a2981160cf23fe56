// cpubench-timed's summary, text and JSON, from constructed runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "build_info.h"
#include "cpus.h"
#include "report.h"
#include "stats.h"
#include "summary.h"

namespace {

// Builds runs by hand, sends them through the summary and report functions, and checks the numbers
// and the text or JSON that come out. run_of makes a consistent run whose passes and seconds
// follow from its index; on_cpu and copy_of start from it and change what their tests need. The
// printers write to a FILE, which captured turns into a string, and json_value and summary_of then
// search that string without a full JSON parser. Later tests group runs by CPU frequency and by
// rounds of parallel copies.
TimedRun run_of(const char* benchmark, int index, double sustained,
                RunStatus status = RUN_CHECKED, double peak = NAN,
                double trend = 1.0) {
  TimedRun r;
  r.benchmark = find_benchmark(benchmark);
  // EXPECT and not ASSERT, since a fatal assertion can only be used in a function that returns
  // void. The run is still returned after a failure, then with a null benchmark.
  EXPECT_NE(r.benchmark, nullptr) << benchmark;
  r.index = index;
  r.passes = 10 * static_cast<unsigned long>(index);
  // Quarters are exact in binary, so sums of them print without rounding doubt: runs 1 to 3 last
  // 1.25, 1.5 and 1.75 s, 4.50 s in total, with 10 + 20 + 30 = 60 passes.
  r.seconds = 1.0 + 0.25 * index;
  r.wall_start = 1000.0;  // a CPU to itself: wall time as long as CPU time
  r.wall_end = r.wall_start + r.seconds;
  r.cpu_share = 1.0;
  r.score = sustained;
  // 1757 Dhrystones per second are one VAX MIPS, so score and rate agree for a Dhrystone run.
  r.per_second = sustained * 1757.0;
  r.status = status;
  r.peak = peak;
  // A peak needs 50 windows. A run made without a peak therefore gets 20, too few, and one with a
  // peak gets 60, which keeps the two fields consistent.
  r.windows.windows = std::isnan(peak) ? 20 : 60;
  r.windows.seconds_for_peak = 2.5;
  r.windows.trend = trend;
  if (status == RUN_INVALID) r.problem = "Int_Glob = 6, expected 5";
  return r;
}

// Defaults throughout; the ten seconds among them show up in the message about runs that were too
// short.
const TimedOptions kOptions{};

// What `print` writes, as a string.
template <typename Print>
std::string captured(Print print) {
  // open_memstream allocates the buffer and sets both variables, but they are only valid after a
  // flush or close. The stream must therefore be closed before the string is made from them.
  char* buf = nullptr;
  std::size_t size = 0;
  std::FILE* f = open_memstream(&buf, &size);
  print(f);
  std::fclose(f);
  std::string s(buf, size);
  // The buffer belongs to the caller and comes from malloc, so free releases it, after the copy.
  std::free(buf);
  return s;
}

// The empty list means that no CPUs were chosen, and the 0 after it that no parallel copies were
// asked for. A signal other than 0 marks the set as interrupted.
std::string text_of(const std::vector<TimedRun>& runs, int signal = 0) {
  return captured([&](std::FILE* f) {
    print_timed_summary(f, TimedReport{kOptions, runs, {}, 0, signal});
  });
}

std::string json_of(const std::vector<TimedRun>& runs, int signal = 0) {
  return captured([&](std::FILE* f) {
    print_timed_json(f, TimedReport{kOptions, runs, {}, 0, signal});
  });
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The value after `"key": ` from `from` on: a number, or NaN for null.
double json_value(const std::string& doc, const std::string& key,
                  std::size_t from = 0) {
  // The quotes and colon make the key match as a whole, so peak does not find peak_needs_seconds.
  // The search does not stop at the end of an object: a key absent from one object is found in a
  // later one, so the start position matters.
  const std::string k = "\"" + key + "\": ";
  const std::size_t at = doc.find(k, from);
  EXPECT_NE(at, std::string::npos) << key;
  // The failure is already recorded; returning here avoids forming a pointer from npos.
  if (at == std::string::npos) return NAN;
  const char* v = doc.c_str() + at + k.size();
  if (std::string(v, 4) == "null") return NAN;
  // strtod stops at the comma or bracket after the number. For a value that is a string, an object
  // or an array it returns 0, not NaN.
  return std::strtod(v, nullptr);
}

std::size_t summary_of(const std::string& doc, const char* benchmark) {
  // Run objects open with the same benchmark key, so the search must begin at the summary array,
  // or it would find the first run.
  const std::size_t summary = doc.find("\"summary\": [");
  return doc.find(std::string("{\"benchmark\": \"") + benchmark + "\"",
                  summary);
}

TEST(TimedSummary, MinMedianMaxInOrderAndASpreadOfFiftyPercent) {
  // Out of order on purpose, so the median needs sorting. The spread is the sample standard
  // deviation over the mean: deviations of 1, -1 and 0 give 1, over a mean of 2 that is 50 %.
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
  // A benchmark without runs gets no summary.
  EXPECT_FALSE(has(text, "Dhrystone"));
}

TEST(TimedSummary, WarnsAboveFivePercentOnly) {
  // For two runs the standard deviation is their difference over the square root of 2: for 100 and
  // 107 it is 4.95 over a mean of 103.5. A plain difference of 7 % thus stays below the limit.
  const struct {
    double a, b;
    bool warned;
  } cases[] = {{100.0, 107.0, false},  // 4.78 %
               {100.0, 108.0, true},   // 5.44 %
               {100.0, 200.0, true}};  // 47.1 %
  for (const auto& c : cases) {
    const std::vector<TimedRun> runs = {run_of("dhrystone", 1, c.a),
                                        run_of("dhrystone", 2, c.b)};
    const std::vector<BenchmarkSummary> s = summarise(runs);
    ASSERT_EQ(s.size(), 1u);
    // The flag, the text and the JSON are checked for the same runs, so the three cannot disagree
    // about the warning.
    EXPECT_EQ(s[0].sustained.unstable, c.warned) << c.b;
    EXPECT_EQ(has(text_of(runs), "spread by more than 5 %"), c.warned) << c.b;
    EXPECT_EQ(has(json_of(runs), "\"unstable\": true"), c.warned) << c.b;
  }
}

TEST(TimedSummary, OnlyCheckedRunsCountAndEveryRunIsMarked) {
  const std::vector<TimedRun> runs = {
      run_of("dhrystone", 1, 100.0, RUN_CHECKED, 110.0),
      run_of("dhrystone", 2, 900.0, RUN_TOO_SHORT),
      run_of("dhrystone", 3, 900.0, RUN_INVALID),
      run_of("dhrystone", 4, 900.0, RUN_INTERRUPTED),
      run_of("dhrystone", 5, NAN, RUN_NO_CLOCK)};
  const std::string text = text_of(runs, SIGINT);
  // One run with its own 10 passes and 1.25 s. The runs left out score 900 or NaN, so counting one
  // of them would move the totals and the median.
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
  // A sample standard deviation needs two values, so one run has no spread; the JSON gives null
  // for it below.
  EXPECT_TRUE(has(text,
                  "sustained VAX MIPS: median 100.00, min 100.00, max "
                  "100.00, spread n/a (1 run)\n"))
      << text;
  EXPECT_TRUE(has(text, "\nInterrupted by SIGINT"));

  const std::string doc = json_of(runs, SIGINT);
  EXPECT_TRUE(has(doc, "\"interrupted_by\": \"SIGINT\""));
  for (const char* status :
       {"checked", "too short", "invalid", "interrupted", "no clock"}) {
    EXPECT_TRUE(has(doc, std::string("\"status\": \"") + status + "\""))
        << status;
  }
  const std::size_t s = summary_of(doc, "dhrystone");
  EXPECT_EQ(json_value(doc, "runs", s), 1.0);
  EXPECT_EQ(json_value(doc, "invalid_runs", s), 1.0);
  EXPECT_TRUE(std::isnan(json_value(doc, "cv_percent", s))) << "one run";
  // The run without a clock has no score at all: null, never 0.
  const std::size_t no_clock = doc.find("\"status\": \"no clock\"");
  EXPECT_TRUE(std::isnan(json_value(doc, "sustained", no_clock)));
  // run_of gave this run 2.25 seconds, so the null comes from its status and not from a NaN in the
  // field.
  EXPECT_TRUE(std::isnan(json_value(doc, "seconds", no_clock)));
}

TEST(TimedSummary, NoRunThatCountsSaysSo) {
  const std::vector<TimedRun> runs = {
      run_of("whetstone", 1, 5.0, RUN_TOO_SHORT)};
  const std::string text = text_of(runs);
  // The line names the requested length, not the 1.25 s the run lasted, and no line of medians
  // follows.
  EXPECT_TRUE(has(text, "Whetstone summary: no run lasted 10 CPU seconds"))
      << text;
  EXPECT_FALSE(has(text, "median"));
}

TEST(TimedSummary, InfiniteAndNanScoresAreNullInJson) {
  std::vector<TimedRun> runs = {
      run_of("whetstone", 1, INFINITY),
      run_of("whetstone", 2, NAN, RUN_CHECKED, NAN, NAN)};
  const std::string doc = json_of(runs);
  // This searches the entire document, so a key or text that merely contains these letters would
  // fail the test as well.
  EXPECT_FALSE(has(doc, "inf")) << doc;
  EXPECT_FALSE(has(doc, "nan")) << doc;
  EXPECT_TRUE(has(doc, "\"sustained\": null"));
  EXPECT_TRUE(has(doc, "\"trend\": null"));
  // Only JSON lacks a way to write infinity; the text report prints it.
  EXPECT_TRUE(has(text_of(runs), "sustained inf MIPS"));
}

// Every number of the JSON reads back as the very double the program
// computed, including those that need all 17 digits.
TEST(TimedSummary, JsonNumbersReadBackExactly) {
  // 0.1 + 0.2 differs from 0.3 only in its 17th digit. 5e-324 is the smallest double above 0 and
  // 1.7976931348623157e308 the largest finite one.
  const double values[] = {0.1 + 0.2,        1.0 / 3.0,
                           2.0 / 3.0 * 1e-5, 123456789.123456789,
                           5e-324,           1.7976931348623157e308,
                           1e21 + 65536.0};
  for (double v : values) {
    SCOPED_TRACE(v);
    // Different factors keep the fields apart, so a swapped pair would show. For 5e-324 both v / 7
    // and v / 3 round to 0, which must read back too.
    TimedRun r = run_of("dhrystone", 1, v, RUN_CHECKED, v * 0.7, v / 7.0);
    r.seconds = v;
    r.per_second = v / 3.0;
    const std::string doc = json_of({r});
    // Starting at the array of runs skips keys of the same name that stand before it.
    const std::size_t at = doc.find("\"runs\": [");
    EXPECT_EQ(json_value(doc, "sustained", at), r.score);
    EXPECT_EQ(json_value(doc, "seconds", at), r.seconds);
    EXPECT_EQ(json_value(doc, "dhrystones_per_second", at), r.per_second);
    EXPECT_EQ(json_value(doc, "peak", at), r.peak);
    EXPECT_EQ(json_value(doc, "trend", at), r.windows.trend);
  }
}

TEST(TimedSummary, SlowdownAndDisturbanceWarn) {
  std::vector<TimedRun> runs = {
      run_of("dhrystone", 1, 100.0, RUN_CHECKED, 105.0, 0.93),
      run_of("dhrystone", 2, 100.0, RUN_CHECKED, 105.0, 0.99)};
  // run_of has no parameter for this flag, so it is set afterwards. The run still counts as
  // checked; the mark only adds a warning.
  runs[1].windows.disturbed = true;
  const std::string text = text_of(runs);
  // A trend is the ratio of the last third's rate to the first third's, printed as a change: 0.93
  // becomes -7.0 %.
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
  EXPECT_TRUE(has(text, "warning: 1 run was disturbed"));
  const std::string doc = json_of(runs);
  const std::size_t s = summary_of(doc, "dhrystone");
  EXPECT_DOUBLE_EQ(json_value(doc, "slowest_trend", s), 0.93);
  // Searching from the summary on keeps the match out of the run objects.
  EXPECT_TRUE(has(doc.substr(s), "\"slowdown\": true"));
  EXPECT_EQ(json_value(doc, "disturbed_runs", s), 1.0);

  runs[0].windows.trend = 0.96;  // a 4 % slowdown is within the noise
  EXPECT_FALSE(has(text_of(runs), "rate fell"));
}

TEST(TimedSummary, PeakWithoutEnoughWindowsSaysWhatWouldGiveIt) {
  const std::vector<TimedRun> runs = {run_of("whetstone", 1, 3000.0)};
  const std::string text = text_of(runs);
  // The run has 20 windows of the 50 needed, and seconds_for_peak supplies the length that would
  // give enough.
  EXPECT_TRUE(has(text, "peak n/a (20 windows; --seconds 2.5 gives 50)"))
      << text;
  EXPECT_TRUE(has(text, "  peak MIPS: n/a\n")) << text;
  const std::string doc = json_of(runs);
  EXPECT_TRUE(std::isnan(json_value(doc, "peak")));
  EXPECT_EQ(json_value(doc, "peak_needs_seconds"), 2.5);
}

// Every number of the JSON summary agrees with the runs it summarises.
TEST(TimedSummary, JsonSummaryAgreesWithItsRuns) {
  const std::vector<TimedRun> runs = {
      run_of("whetstone", 1, 3000.0, RUN_CHECKED, 3100.0),
      run_of("whetstone", 2, 3300.0, RUN_CHECKED, 3350.0),
      run_of("whetstone", 3, 9999.0, RUN_TOO_SHORT),
      run_of("dhrystone", 1, 18000.0, RUN_CHECKED, 19000.0),
      run_of("dhrystone", 2, 17000.0, RUN_CHECKED),
      run_of("dhrystone", 3, 16000.0, RUN_CHECKED, 18000.0)};
  const std::string doc = json_of(runs);
  for (const char* name : {"whetstone", "dhrystone"}) {
    SCOPED_TRACE(name);
    std::vector<double> sustained, peak;
    double passes = 0.0, seconds = 0.0;
    // Walks the run objects of one benchmark: each step searches one character past the last hit
    // and ends in the summary. If nothing is found, npos is larger than end and ends the loop too.
    for (std::size_t at = doc.find("\"runs\": ["),
                     end = doc.find("\"summary\"");
         (at = doc.find(std::string("{\"benchmark\": \"") + name, at + 1)) <
         end;) {
      // 21 characters hold the key and the status word, and stop before text further on could
      // match.
      const std::string status = doc.substr(doc.find("\"status\": ", at), 21);
      if (status.find("checked") == std::string::npos) continue;
      passes += json_value(doc, "passes", at);
      seconds += json_value(doc, "seconds", at);
      sustained.push_back(json_value(doc, "sustained", at));
      const double p = json_value(doc, "peak", at);
      // The second Dhrystone run has no peak, so peaks and sustained scores differ in number: two
      // peaks with a median of 18500, three scores with a median of 17000.
      if (!std::isnan(p)) peak.push_back(p);
      if (std::string(name) == "dhrystone") {
        EXPECT_DOUBLE_EQ(json_value(doc, "dhrystones_per_second", at) / 1757.0,
                         sustained.back());
      }
    }
    const std::size_t s = summary_of(doc, name);
    EXPECT_EQ(json_value(doc, "runs", s), sustained.size());
    EXPECT_EQ(json_value(doc, "passes", s), passes);
    EXPECT_DOUBLE_EQ(json_value(doc, "seconds", s), seconds);
    const Spread want = spread_of(sustained);
    // The opening brace tells the summary's object from a run's plain number of the same name. Its
    // keys are then read from that position, since runs exists in the summary and again inside
    // each spread.
    const std::size_t sus = doc.find("\"sustained\": {", s);
    EXPECT_EQ(json_value(doc, "runs", sus), sustained.size());
    EXPECT_DOUBLE_EQ(json_value(doc, "median", sus), want.median);
    EXPECT_DOUBLE_EQ(json_value(doc, "min", sus), want.min);
    EXPECT_DOUBLE_EQ(json_value(doc, "max", sus), want.max);
    EXPECT_DOUBLE_EQ(json_value(doc, "cv_percent", sus), want.cv_percent);
    const std::size_t pk = doc.find("\"peak\": {", s);
    EXPECT_EQ(json_value(doc, "runs", pk), peak.size());
    EXPECT_DOUBLE_EQ(json_value(doc, "median", pk), spread_of(peak).median);
  }
}

// Four little cores at 1.8 GHz, two big ones at 2.8 GHz.
long phone_khz(int cpu) { return cpu < 4 ? 1800000 : 2800000; }
// A negative value says that the frequency could not be read.
long unreadable_khz(int /*cpu*/) { return -1; }

TimedRun on_cpu(int cpu, double score) {
  TimedRun r = run_of("dhrystone", 1, score, RUN_CHECKED, score * 1.01);
  // Equal start and end CPUs mean a run that did not move; a test changes cpu_end to make one that
  // did.
  r.cpu = r.cpu_start = r.cpu_end = cpu;
  return r;
}

TEST(Clusters, GroupCpusOfOneMaximumFrequencyAndGiveTheirMedians) {
  const std::vector<int> cpus = {0, 1, 4, 5};
  const std::vector<Cluster> c = clusters_of(cpus, phone_khz);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].max_khz, 1800000);
  EXPECT_EQ(c[0].cpus, (std::vector<int>{0, 1}));
  EXPECT_EQ(c[1].cpus, (std::vector<int>{4, 5}));
  // Without frequencies there is no basis for grouping, so the result is empty and not one cluster
  // of all CPUs.
  EXPECT_TRUE(clusters_of(cpus, unreadable_khz).empty());

  std::vector<TimedRun> runs = {on_cpu(0, 100.0), on_cpu(1, 110.0),
                                on_cpu(4, 300.0), on_cpu(5, 320.0)};
  // The run is marked and warned about but stays in its cluster: the median of 300 and 320 is
  // still 310.
  runs[3].cpu_end = 6;  // moved while it ran
  const TimedOptions options;
  const std::string text = captured([&](std::FILE* f) {
    // The last field is the function that gives a CPU's maximum frequency, so the report can be
    // tested without reading the machine.
    print_timed_summary(f, TimedReport{options, runs, cpus, 0, 0, phone_khz});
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

  const std::string unknown = captured([&](std::FILE* f) {
    print_timed_summary(f,
                        TimedReport{options, runs, cpus, 0, 0, unreadable_khz});
  });
  EXPECT_TRUE(has(unknown, "not known: ")) << unknown;
}

// A Whetstone copy (100 MIPS a pass per second) that made `passes` passes
// in `wall` seconds, all of them started at once.
TimedRun copy_of(int round, int copies, int copy, unsigned long passes,
                 double wall, RunStatus status = RUN_CHECKED, int cpus = 4) {
  // The score of 1.0 has nothing to do with the passes. An aggregate taken from scores, not from
  // passes over wall time, would therefore be far off.
  TimedRun r = run_of("whetstone", round, 1.0, status);
  r.copies = copies;
  r.copy = copy;
  r.copy_cpus = cpus;
  r.passes = passes;
  r.seconds = 1.0;
  r.wall_start = 500.0;
  r.wall_end = 500.0 + wall;
  r.cpu_share = r.seconds / wall;
  return r;
}

// The aggregate is each copy's work over its wall time, summed.
TEST(Copies, AggregateIsTheWorkOverWallTimeAndAFailedCopyMakesItUnavailable) {
  // In round 1 the three copies make 900 + 950 + 850 = 2700 MIPS against 1000 for the copy alone,
  // a scaling of 2.7. In round 2 the second copy fails.
  const std::vector<TimedRun> runs = {
      copy_of(1, 1, 1, 10, 1.0),  // 1000 MIPS alone
      copy_of(1, 3, 1, 9, 1.0),   // 900
      copy_of(1, 3, 2, 19, 2.0),  // 950
      copy_of(1, 3, 3, 17, 2.0),  // 850
      copy_of(2, 1, 1, 10, 1.0),
      copy_of(2, 3, 1, 9, 1.0),
      copy_of(2, 3, 2, 0, 1.0, RUN_FAILED),
      copy_of(2, 3, 3, 8, 1.0),
  };
  const std::vector<CopyRound> rounds = copy_rounds(runs);
  ASSERT_EQ(rounds.size(), 2u);
  // The copy that ran alone is the reference for the scaling and is not among the round's runs.
  EXPECT_EQ(rounds[0].runs.size(), 3u);
  EXPECT_DOUBLE_EQ(rounds[0].aggregate, 2700.0);
  EXPECT_DOUBLE_EQ(rounds[0].scaling, 2.7);
  EXPECT_DOUBLE_EQ(rounds[0].together, 1.0);  // until the first one ended
  EXPECT_DOUBLE_EQ(rounds[0].longest, 2.0);
  EXPECT_EQ(rounds[1].failed, 1);
  // Summing the two copies that worked would give 1700 MIPS, which would look like a slower
  // machine. NaN also keeps the round out of the median, so one of two rounds counts below.
  EXPECT_TRUE(std::isnan(rounds[1].aggregate)) << "not smaller: unavailable";
  EXPECT_TRUE(std::isnan(rounds[1].scaling));
  const std::vector<CopiesSummary> s = summarise_copies(rounds);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].aggregate.runs, 1);
  EXPECT_EQ(s[0].aggregate.spread.median, 2700.0);
  // The single copies count as the benchmark's runs, the rest apart.
  EXPECT_EQ(summarise(runs)[0].runs, 2);
}

// Eight copies on one CPU, each a full CPU second in eight wall seconds:
// together they give what the CPU gives, and the report says they shared it.
TEST(Copies, CopiesThatShareACpuGiveNoMoreThanIt) {
  std::vector<TimedRun> runs = {copy_of(1, 1, 1, 10, 1.0, RUN_CHECKED, 1)};
  for (int c = 1; c <= 8; ++c) {
    // Each copy makes 10 passes in 8 wall seconds, 125 MIPS; eight of them give 1000, the same as
    // the single copy.
    runs.push_back(copy_of(1, 8, c, 10, 8.0, RUN_CHECKED, 1));
  }
  const std::vector<CopyRound> rounds = copy_rounds(runs);
  ASSERT_EQ(rounds.size(), 1u);
  EXPECT_DOUBLE_EQ(rounds[0].aggregate, 1000.0);
  EXPECT_DOUBLE_EQ(rounds[0].scaling, 1.0);
  const std::string text = captured([&](std::FILE* f) {
    print_timed_summary(f, TimedReport{kOptions, runs, {}, 8, 0});
  });
  EXPECT_TRUE(has(text,
                  " = 1000.00 MIPS, 1.00 x one copy; together 8.00 of "
                  "8.00 wall seconds\n"))
      << text;
  // The share is 1 / 8 = 0.125, an exact tie in binary, which printf rounds to the even digit:
  // 0.12 and not 0.13.
  EXPECT_TRUE(has(text,
                  "    CPU share of each copy: 0.12 0.12 0.12 0.12 "
                  "0.12 0.12 0.12 0.12\n"))
      << text;
  EXPECT_TRUE(has(text, "    warning: 8 copies shared 1 CPU; ")) << text;
  EXPECT_TRUE(has(text,
                  "\nWhetstone  1000.00 MIPS aggregate of 8 copies, "
                  "median of 1 round in 8 processes, spread n/a\n"))
      << text;
}

TEST(BuildInfo, NamesCompilerAndArchitecture) {
  EXPECT_FALSE(build_compiler().empty());
  // A digit is asked for because the compiler's name should come with its version; the name itself
  // is left open so that the test passes with different compilers.
  EXPECT_NE(build_compiler().find_first_of("0123456789"), std::string::npos);
  EXPECT_NE(build_arch(), "unknown architecture");
  EXPECT_NE(build_flags(), "unknown");
}

}  // namespace
