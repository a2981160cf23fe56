// cpubench-timed's JSON report, from constructed runs, read back by a
// strict JSON parser.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <set>
#include <string>
#include <vector>

#include "constructed_runs.h"
#include "json_document.h"
#include "run_fields.h"
#include "stats.h"
#include "words.h"

namespace {

Json doc_of(const std::vector<TimedRun>& runs, int signal = 0) {
  return parse_json(json_of(runs, signal));
}

// A summary of the document's top-level "summary", by its benchmark.
const Json& summary_for(const Json& doc, const std::string& benchmark) {
  for (const Json& s : doc["summary"].items) {
    if (s["benchmark"].text == benchmark) return s;
  }
  ADD_FAILURE() << "no summary of " << benchmark;
  return Json::null_value();
}

TEST(JsonReport, NamesItselfAndItsSchemaVersionFirst) {
  const Json doc = doc_of({run_of("whetstone", 1, 3000.0)});
  ASSERT_EQ(doc.kind, Json::OBJECT);
  const std::vector<std::string> keys = doc.keys();
  ASSERT_GE(keys.size(), 2u);
  EXPECT_EQ(keys[0], "program");
  EXPECT_EQ(keys[1], "schema_version");
  EXPECT_EQ(doc["program"].text, "cpubench-timed");
  // A whole number, not a text: readers compare it as one.
  EXPECT_EQ(doc["schema_version"].kind, Json::NUMBER);
  EXPECT_EQ(doc["schema_version"].number, kJsonSchemaVersion);
}

TEST(JsonReport, OnlyCheckedRunsCountAndEveryRunIsMarked) {
  const Json doc = doc_of(checked_and_left_out_runs(), SIGINT);
  EXPECT_EQ(doc["interrupted_by"].text, "SIGINT");
  EXPECT_EQ(doc["interrupted_by_signal"].num(), SIGINT);
  std::vector<std::string> statuses;
  for (const Json& r : doc["runs"].items) statuses.push_back(r["status"].text);
  EXPECT_EQ(statuses,
            (std::vector<std::string>{"checked", "too short", "invalid",
                                      "interrupted", "no clock"}));
  const Json& s = summary_for(doc, "dhrystone");
  EXPECT_EQ(s["runs"].num(), 1.0);
  EXPECT_EQ(s["invalid_runs"].num(), 1.0);
  EXPECT_TRUE(s["sustained"]["cv_percent"].is_null()) << "one run";
  // The run without a clock has no score at all: null, never 0.
  const Json& no_clock = doc["runs"][4];
  EXPECT_TRUE(no_clock["sustained"].is_null());
  EXPECT_TRUE(no_clock["seconds"].is_null());
  // The one whose check failed says what differed.
  EXPECT_EQ(doc["runs"][2]["problem"].text, "Int_Glob = 6, expected 5");
  EXPECT_FALSE(doc["runs"][0].has("problem"));
}

TEST(JsonReport, NoSignalNoReportableAndNoChargerAreNull) {
  const Json doc = doc_of({run_of("whetstone", 1, 3000.0)});
  for (const char* key : {"interrupted_by", "interrupted_by_signal",
                          "reportable", "reportable_misses"}) {
    EXPECT_TRUE(doc[key].is_null()) << key;
  }
}

// The rules that a set missed, each as a code with its figures, and null
// for those its rule has none of; its words as the verdict gives them.
TEST(JsonReport, ReportableMissesAreCodesWithTheirFigures) {
  TimedOptions options;
  options.reportable = true;
  options.seconds = 9.5;
  std::vector<TimedRun> runs;
  for (int i = 1; i <= 3; ++i) runs.push_back(run_of("whetstone", i, 100.0));
  for (int i = 1; i <= 2; ++i) {
    runs.push_back(run_of("dhrystone", i, 200.0));
    runs.back().cpu = 4;
  }
  const Results results = analyse(Measurements{options, runs, {}, 0, SIGINT});
  const Json doc =
      parse_json(captured([&](std::FILE* f) { print_timed_json(f, results); }));
  const Json& misses = doc["reportable_misses"];
  ASSERT_EQ(misses.kind, Json::ARRAY);
  ASSERT_EQ(misses.items.size(), results.reportable_misses.size());
  std::string verdict = "estimate:";
  const char* sep = " ";
  for (const Json& m : misses.items) {
    EXPECT_EQ(m.keys(),
              (std::vector<std::string>{"rule", "value", "limit", "count",
                                        "benchmark", "cpu", "text"}));
    verdict += sep + m["text"].text;
    sep = "; ";
  }
  EXPECT_EQ(doc["reportable"].text, verdict);
  const Json& seconds = misses[0];
  EXPECT_EQ(seconds["rule"].text, "seconds");
  EXPECT_EQ(seconds["value"].num(), 9.5);
  EXPECT_EQ(seconds["limit"].num(), 10.0);
  EXPECT_TRUE(seconds["count"].is_null());
  EXPECT_TRUE(seconds["benchmark"].is_null());
  EXPECT_TRUE(seconds["cpu"].is_null());
  const Json& few = misses[1];
  EXPECT_EQ(few["rule"].text, "checked_runs");
  EXPECT_TRUE(few["value"].is_null());
  EXPECT_EQ(few["limit"].num(), 3.0);
  EXPECT_EQ(few["count"].num(), 2.0);
  EXPECT_EQ(few["benchmark"].text, "dhrystone");
  EXPECT_EQ(few["cpu"].num(), 4.0);
  std::vector<std::string> rules;
  for (const Json& m : misses.items) rules.push_back(m["rule"].text);
  EXPECT_NE(std::find(rules.begin(), rules.end(), "interrupted"), rules.end());
}

// Each code of the JSON is one word of its own for each state, apart from
// the words of the text beside it.
TEST(JsonReport, EveryStateHasACodeOfItsOwn) {
  std::set<std::string> chargers, yardsticks, rules;
  for (Charger c : {CHARGER_NONE, CHARGER_ON, CHARGER_OFF, CHARGER_NOT_KNOWN})
    chargers.insert(charger_code(c));
  for (Yardstick y : {YARDSTICK_ALONE_UNPINNED, YARDSTICK_ALONE_ON_EACH_CPU})
    yardsticks.insert(yardstick_code(y));
  EXPECT_STREQ(yardstick_code(YARDSTICK_NONE), "");
  for (int r = MISSED_SECONDS; r <= MISSED_SHARED_CPU; ++r)
    rules.insert(reportable_rule_code(static_cast<ReportableRule>(r)));
  EXPECT_EQ(chargers.size(), 4u);
  EXPECT_EQ(yardsticks.size(), 2u);
  EXPECT_EQ(rules.size(), 9u);
  for (const auto* codes : {&chargers, &yardsticks, &rules}) {
    for (const std::string& code : *codes) {
      EXPECT_EQ(code.find_first_not_of("abcdefghijklmnopqrstuvwxyz_"),
                std::string::npos)
          << code;
    }
  }
}

// The copies' yardstick, in words and as its code.
TEST(JsonReport, CopiesSayWhatTheirScalingIsOver) {
  // The results point into the runs, which outlive them.
  const std::vector<TimedRun> runs = copies_sharing_a_cpu();
  const Results results = analyse(Measurements{kOptions, runs, {}, 8, 0});
  const Json doc =
      parse_json(captured([&](std::FILE* f) { print_timed_json(f, results); }));
  const Json& s = doc["copies_summary"][0];
  EXPECT_EQ(s["scaling_against"].text, "one copy alone, not pinned");
  EXPECT_EQ(s["scaling_against_code"].text, "alone_unpinned");
  const Json one = doc_of({run_of("whetstone", 1, 3000.0)});
  EXPECT_FALSE(one.has("copies_summary"));
}

// Neither an infinite score nor a NaN may reach the document, which has no
// such numbers: the parser refuses both.
TEST(JsonReport, InfiniteAndNanScoresAreNullInJson) {
  std::vector<TimedRun> runs = {
      run_of("whetstone", 1, INFINITY),
      run_of("whetstone", 2, NAN, RUN_CHECKED, std::nullopt, std::nullopt)};
  const Json doc = doc_of(runs);
  ASSERT_EQ(doc["runs"].items.size(), 2u);
  EXPECT_TRUE(doc["runs"][0]["sustained"].is_null());
  EXPECT_TRUE(doc["runs"][1]["sustained"].is_null());
  EXPECT_TRUE(doc["runs"][1]["peak"].is_null());
  EXPECT_TRUE(doc["runs"][1]["trend"].is_null());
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
    const Json run = doc_of({r})["runs"][0];
    EXPECT_EQ(run["sustained"].num(), r.score);
    EXPECT_EQ(run["seconds"].num(), r.seconds);
    EXPECT_EQ(run["dhrystones_per_second"].num(), r.per_second);
    EXPECT_EQ(run["peak"].num(), r.peak.value());
    EXPECT_EQ(run["trend"].num(), r.windows.trend.value());
  }
}

TEST(JsonReport, SlowdownAndDisturbanceWarn) {
  const Json doc = doc_of(slowed_and_disturbed_runs());
  const Json& s = summary_for(doc, "dhrystone");
  EXPECT_DOUBLE_EQ(s["slowest_trend"].num(), 0.93);
  EXPECT_EQ(s["slowdown"].kind, Json::BOOLEAN);
  EXPECT_TRUE(s["slowdown"].boolean);
  EXPECT_EQ(s["disturbed_runs"].num(), 1.0);
  // Each warning with its numbers, and the words the text report gives.
  const std::string text = text_of(slowed_and_disturbed_runs());
  const Json& warnings = doc["warnings"];
  ASSERT_EQ(warnings.items.size(), 2u);
  const Json& disturbed = warnings.items[0];
  EXPECT_EQ(disturbed["kind"].text, "disturbed");
  EXPECT_EQ(disturbed["benchmark"].text, "dhrystone");
  EXPECT_TRUE(disturbed["cpu"].is_null());
  EXPECT_TRUE(disturbed["round"].is_null());
  EXPECT_EQ(disturbed["runs"].num(), 1.0);
  EXPECT_EQ(disturbed["below_percent"].num(), kDisturbedRatio * 100.0);
  const Json& slowdown = warnings.items[1];
  EXPECT_EQ(slowdown["kind"].text, "slowdown");
  EXPECT_EQ(slowdown["run"].num(), 1.0);
  EXPECT_NEAR(slowdown["fell_percent"].num(), 7.0, 1e-9);
  EXPECT_EQ(slowdown["cpu_share"].num(), 1.0);
  for (const Json& w : warnings.items) {
    EXPECT_TRUE(has(text, "\n  warning: " + w["text"].text + "\n"))
        << w["text"].text << "\n"
        << text;
  }
  EXPECT_EQ(slowdown["text"].text,
            "run 1's rate fell 7.0 % from its first third to its last; CPU "
            "share 1.00; CPU frequency not read.");
}

// With --cpu, a warning names the CPU whose runs it is of; a round's, the
// round; and a run that gives none has an empty list.
TEST(JsonReport, WarningsNameWhereTheyWereGiven) {
  std::vector<TimedRun> runs = {run_of("dhrystone", 1, 100.0),
                                run_of("dhrystone", 2, 100.0)};
  runs[0].cpu = runs[0].cpu_start = runs[0].cpu_end = 3;
  runs[1].cpu = runs[1].cpu_start = 3;
  runs[1].cpu_end = 5;
  const Json doc = parse_json(captured([&](std::FILE* f) {
    print_timed_json(f, analyse(Measurements{kOptions, runs, {3}}));
  }));
  ASSERT_EQ(doc["warnings"].items.size(), 1u);
  const Json& moved = doc["warnings"].items[0];
  EXPECT_EQ(moved["kind"].text, "moved");
  EXPECT_EQ(moved["cpu"].num(), 3.0);
  EXPECT_EQ(moved["runs"].num(), 1.0);

  const Json copies = parse_json(captured([&](std::FILE* f) {
    print_timed_json(
        f, analyse(Measurements{kOptions, copies_sharing_a_cpu(), {}, 8}));
  }));
  ASSERT_EQ(copies["warnings"].items.size(), 1u);
  const Json& shared = copies["warnings"].items[0];
  EXPECT_EQ(shared["kind"].text, "copies_shared_cpus");
  EXPECT_TRUE(shared["cpu"].is_null());
  EXPECT_EQ(shared["round"].num(), 1.0);
  EXPECT_EQ(shared["copies"].num(), 8.0);
  EXPECT_EQ(shared["cpus"].num(), 1.0);

  EXPECT_TRUE(
      doc_of({run_of("whetstone", 1, 3000.0)})["warnings"].items.empty());
}

TEST(JsonReport, PeakWithoutEnoughWindowsSaysWhatWouldGiveIt) {
  const Json run = doc_of({run_of("whetstone", 1, 3000.0)})["runs"][0];
  EXPECT_TRUE(run["peak"].is_null());
  EXPECT_EQ(run["peak_needs_seconds"].num(), 2.5);
  EXPECT_TRUE(run["disturbed"].is_null()) << "below 50 windows, like peak";
  EXPECT_FALSE(run.has("dhrystones_per_second")) << "Dhrystone only";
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
  const Json doc = doc_of(runs);
  for (const char* name : {"whetstone", "dhrystone"}) {
    SCOPED_TRACE(name);
    std::vector<double> sustained, peak;
    double passes = 0.0, seconds = 0.0;
    for (const Json& r : doc["runs"].items) {
      if (r["benchmark"].text != name || r["status"].text != "checked") {
        continue;
      }
      passes += r["passes"].num();
      seconds += r["seconds"].num();
      sustained.push_back(r["sustained"].num());
      if (!r["peak"].is_null()) peak.push_back(r["peak"].num());
      if (std::string(name) == "dhrystone") {
        EXPECT_DOUBLE_EQ(r["dhrystones_per_second"].num() / 1757.0,
                         sustained.back());
      }
    }
    const Json& s = summary_for(doc, name);
    EXPECT_EQ(s["runs"].num(), sustained.size());
    EXPECT_EQ(s["passes"].num(), passes);
    EXPECT_DOUBLE_EQ(s["seconds"].num(), seconds);
    const Spread want = spread_of(sustained);
    const Json& sus = s["sustained"];
    EXPECT_EQ(sus["runs"].num(), sustained.size());
    EXPECT_DOUBLE_EQ(sus["median"].num(), want.median);
    EXPECT_DOUBLE_EQ(sus["min"].num(), want.min);
    EXPECT_DOUBLE_EQ(sus["max"].num(), want.max);
    EXPECT_DOUBLE_EQ(sus["cv_percent"].num(), want.cv_percent);
    EXPECT_EQ(s["peak"]["runs"].num(), peak.size());
    EXPECT_DOUBLE_EQ(s["peak"]["median"].num(), spread_of(peak).median);
  }
}

// Each field that a run measured, as the table of a run's fields names it,
// stands in the run's JSON object or in one of its objects (the timeline,
// the measured clock), or the JSON gives it in another form.
TEST(JsonReport, EveryFieldOfARunIsInItsObject) {
  const std::set<std::string> given_otherwise = {
      "peak_rate",      // as peak, in the score's unit
      "wall_start",     // as the timeline's start, on the time axis
      "wall_end",       // and its end
      "full_bins",      // in stability_percent, null below two
      "bin_cpu_share",  // as the timeline's cpu_share
  };
  // An invalid run, which has a problem too.
  const Json run =
      doc_of({run_of("dhrystone", 1, 100.0, RUN_INVALID)})["runs"][0];
  std::set<std::string> keys;
  for (const auto& m : run.members) {
    keys.insert(m.first);
    for (const auto& inner : m.second.members) keys.insert(inner.first);
  }
  for (const RunField& f : run_fields()) {
    if (given_otherwise.count(f.name) > 0) continue;
    EXPECT_EQ(keys.count(f.name), 1u) << f.name;
  }
}

// The parser that the tests above read the report with refuses what is
// not JSON, so that a fault of the writer cannot pass as a value.
TEST(JsonDocument, RefusesWhatIsNotJson) {
  const char* bad[] = {
      "{\"a\": 1,}",
      "{\"a\": 1 \"b\": 2}",
      "[1, 2",
      "{\"a\": NaN}",
      "{\"a\": inf}",
      "{\"a\": 01}",
      "{\"a\": 1.}",
      "{\"a\": \"x\ny\"}",
      "{\"a\": \"\\x\"}",
      "{\"a\": 1, \"a\": 2}",
      "{\"a\": 1} 2",
      "{\"a\": 1e999}",
      "{\"a\": \"\\ud800\"}",
      "",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_NONFATAL_FAILURE(parse_json(text), "not JSON");
  }
  const Json ok = parse_json(
      " {\"a\": [1, -0.5e-3, true, null], \"b\": \"\\u00e9\\ud83d\\ude00\\n\","
      " \"c\": {}} ");
  EXPECT_EQ(ok["a"][1].num(), -0.5e-3);
  EXPECT_TRUE(ok["a"][2].boolean);
  EXPECT_TRUE(ok["a"][3].is_null());
  EXPECT_EQ(ok["b"].text, "\xc3\xa9\xf0\x9f\x98\x80\n");
  EXPECT_EQ(ok["c"].kind, Json::OBJECT);
}

}  // namespace
