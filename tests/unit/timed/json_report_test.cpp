// cpubench-timed's JSON report, from constructed runs.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <set>
#include <string>
#include <vector>

#include "constructed_runs.h"
#include "run_fields.h"
#include "stats.h"

namespace {

TEST(JsonReport, OnlyCheckedRunsCountAndEveryRunIsMarked) {
  const std::string doc = json_of(checked_and_left_out_runs(), SIGINT);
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
  EXPECT_TRUE(std::isnan(json_value(doc, "seconds", no_clock)));
}

TEST(JsonReport, InfiniteAndNanScoresAreNullInJson) {
  std::vector<TimedRun> runs = {
      run_of("whetstone", 1, INFINITY),
      run_of("whetstone", 2, NAN, RUN_CHECKED, std::nullopt, std::nullopt)};
  const std::string doc = json_of(runs);
  EXPECT_FALSE(has(doc, "inf")) << doc;
  EXPECT_FALSE(has(doc, "nan")) << doc;
  EXPECT_TRUE(has(doc, "\"sustained\": null"));
  EXPECT_TRUE(has(doc, "\"trend\": null"));
}

// Every number of the JSON reads back as the very double the program
// computed, including those that need all 17 digits.
TEST(JsonReport, JsonNumbersReadBackExactly) {
  const double values[] = {0.1 + 0.2,        1.0 / 3.0,
                           2.0 / 3.0 * 1e-5, 123456789.123456789,
                           5e-324,           1.7976931348623157e308,
                           1e21 + 65536.0};
  for (double v : values) {
    SCOPED_TRACE(v);
    TimedRun r = run_of("dhrystone", 1, v, RUN_CHECKED, v * 0.7, v / 7.0);
    r.seconds = v;
    r.per_second = v / 3.0;
    const std::string doc = json_of({r});
    const std::size_t at = doc.find("\"runs\": [");
    EXPECT_EQ(json_value(doc, "sustained", at), r.score);
    EXPECT_EQ(json_value(doc, "seconds", at), r.seconds);
    EXPECT_EQ(json_value(doc, "dhrystones_per_second", at), r.per_second);
    EXPECT_EQ(json_value(doc, "peak", at), r.peak);
    EXPECT_EQ(json_value(doc, "trend", at), r.windows.trend);
  }
}

TEST(JsonReport, SlowdownAndDisturbanceWarn) {
  const std::string doc = json_of(slowed_and_disturbed_runs());
  const std::size_t s = summary_of(doc, "dhrystone");
  EXPECT_DOUBLE_EQ(json_value(doc, "slowest_trend", s), 0.93);
  EXPECT_TRUE(has(doc.substr(s), "\"slowdown\": true"));
  EXPECT_EQ(json_value(doc, "disturbed_runs", s), 1.0);
}

TEST(JsonReport, PeakWithoutEnoughWindowsSaysWhatWouldGiveIt) {
  const std::string doc = json_of({run_of("whetstone", 1, 3000.0)});
  EXPECT_TRUE(std::isnan(json_value(doc, "peak")));
  EXPECT_EQ(json_value(doc, "peak_needs_seconds"), 2.5);
}

// Every number of the JSON summary agrees with the runs it summarises.
TEST(JsonReport, JsonSummaryAgreesWithItsRuns) {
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
    for (std::size_t at = doc.find("\"runs\": ["),
                     end = doc.find("\"summary\"");
         (at = doc.find(std::string("{\"benchmark\": \"") + name, at + 1)) <
         end;) {
      const std::string status = doc.substr(doc.find("\"status\": ", at), 21);
      if (status.find("checked") == std::string::npos) continue;
      passes += json_value(doc, "passes", at);
      seconds += json_value(doc, "seconds", at);
      sustained.push_back(json_value(doc, "sustained", at));
      const double p = json_value(doc, "peak", at);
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

// Each field that a run measured, as the table of a run's fields names it,
// stands in the run's JSON object, or the JSON gives it in another form.
TEST(JsonReport, EveryFieldOfARunIsInItsObject) {
  const std::set<std::string> given_otherwise = {
      "peak_rate",      // as peak, in the score's unit
      "wall_start",     // as the timeline's start, on the time axis
      "wall_end",       // and its end
      "full_bins",      // in stability_percent, null below two
      "bin_cpu_share",  // as the timeline's cpu_share
  };
  // An invalid run, which has a problem too.
  const std::string doc = json_of({run_of("dhrystone", 1, 100.0, RUN_INVALID)});
  const std::size_t from = doc.find("\"runs\": [");
  const std::string run = doc.substr(from, doc.find("\n", from + 12) - from);
  for (const RunField& f : run_fields()) {
    if (given_otherwise.count(f.name) > 0) continue;
    EXPECT_TRUE(has(run, std::string("\"") + f.name + "\": ")) << f.name;
  }
}

}  // namespace
