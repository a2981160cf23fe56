// cpubench-timed: the JSON report, one object with the runs and the summary.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "timed.h"

#ifndef CPUBENCH_VERSION
// Writes the report piece by piece with fprintf: a header from the build and the options, the runs
// in the order given, then the summaries that summarise makes from those runs. Text goes through
// json_string for quoting, and doubles go through json_number, which turns NaN and infinity into
// null; that is how an absent figure reaches the output. Separators are printed before an element,
// not after it, so no comma trails.
#define CPUBENCH_VERSION "unknown"
#endif

namespace {

// A JSON number, or null where a number is not finite.
std::string json_number(double v) {
  // JSON has no spelling for NaN or infinity; printf's "nan" would make the whole report
  // unreadable to a parser.
  if (!std::isfinite(v)) return "null";
  // The shortest form that reads back as the same double.
  char buf[40];
  // 0.1 is done at 15 digits, as "0.1"; 1.0/3 needs 16. 17 digits are enough for any double, so
  // the last round leaves a correct text in buf.
  for (int digits = 15; digits <= 17; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  return buf;
}

std::string json_string(const std::string& s) {
  std::string out = "\"";
  // The unsigned type matters: as a signed char, a UTF-8 byte from 0x80 up would be negative, fall
  // below 0x20 and be escaped. As it is, such bytes are copied unchanged.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

const char* json_bool(bool b) { return b ? "true" : "false"; }

// {"runs", "median", "min", "max", "cv_percent", "unstable"}, with null
// where a figure does not exist (no run, or a spread of one run).
std::string json_figure(const FigureSummary& f) {
  const bool any = f.runs > 0;
  // NaN is the way to ask json_number for null. With no runs all four figures are null; with one
  // run only cv_percent is.
  const double nan = std::nan("");
  return "{\"runs\": " + std::to_string(f.runs) +
         ", \"median\": " + json_number(any ? f.spread.median : nan) +
         ", \"min\": " + json_number(any ? f.spread.min : nan) +
         ", \"max\": " + json_number(any ? f.spread.max : nan) +
         ", \"cv_percent\": " +
         json_number(f.runs > 1 ? f.spread.cv_percent : nan) +
         ", \"unstable\": " + json_bool(f.unstable) + "}";
}

}  // namespace

void print_timed_json(std::FILE* out, const TimedOptions& options,
                      const std::vector<TimedRun>& runs, int signal) {
  // The c_str() pointers come from temporary strings that live until the fprintf call is complete,
  // so they can be used only inside that one statement. A `signal` of 0 means that the runs were
  // not interrupted.
  std::fprintf(out,
               "{\n  \"program\": \"cpubench-timed\",\n  \"version\": %s,\n"
               "  \"compiler\": %s,\n  \"flags\": %s,\n  \"arch\": %s,\n"
               "  \"seconds\": %s,\n  \"repeat\": %d,\n"
               "  \"interrupted_by\": %s,\n  \"runs\": [",
               json_string(CPUBENCH_VERSION).c_str(),
               json_string(build_compiler()).c_str(),
               json_string(build_flags()).c_str(),
               json_string(build_arch()).c_str(),
               json_number(options.seconds).c_str(), options.repeat,
               signal != 0 ? json_string(signal_name(signal)).c_str() : "null");
  // The first element gets a bare newline and later ones a comma as well, so an empty list still
  // gives a valid array.
  const char* sep = "\n";
  for (const TimedRun& r : runs) {
    const BenchmarkInfo& b = benchmark_info(r.benchmark);
    const WindowFigures& w = r.windows;
    const bool scored = r.status != RUN_NO_CLOCK;
    std::fprintf(out,
                 "%s    {\"benchmark\": %s, \"run\": %d, \"status\": %s, "
                 "\"checked\": %s, \"too_short\": %s, \"passes\": %lu, "
                 "\"seconds\": %s, \"unit\": %s, \"sustained\": %s, ",
                 sep, json_string(r.benchmark).c_str(), r.index,
                 json_string(run_status_name(r.status)).c_str(),
                 json_bool(r.status == RUN_CHECKED),
                 json_bool(r.status == RUN_TOO_SHORT), r.passes,
                 scored ? json_number(r.seconds).c_str() : "null",
                 json_string(b.unit).c_str(), json_number(r.score).c_str());
    // This compares addresses, so benchmark_info has to return the table's own entry and not a
    // copy. Entry 1 is Dhrystone, the only one with this extra key.
    if (&b == &timed_benchmarks[1]) {
      std::fprintf(out, "\"dhrystones_per_second\": %s, ",
                   json_number(r.per_second).c_str());
    }
    // "disturbed" is null, not false, when there is no low-to-high ratio to judge it by.
    std::fprintf(out,
                 "\"peak\": %s, \"windows\": %d, \"peak_needs_seconds\": %s, "
                 "\"window_low_high_ratio\": %s, \"disturbed\": %s, "
                 "\"trend\": %s",
                 json_number(r.peak).c_str(), w.windows,
                 json_number(w.seconds_for_peak).c_str(),
                 json_number(w.low_high_ratio).c_str(),
                 std::isnan(w.low_high_ratio) ? "null" : json_bool(w.disturbed),
                 json_number(w.trend).c_str());
    // The key is present only for invalid runs, so a reader must treat it as optional.
    if (r.status == RUN_INVALID) {
      std::fprintf(out, ", \"problem\": %s", json_string(r.problem).c_str());
    }
    std::fprintf(out, "}");
    sep = ",\n";
  }
  std::fprintf(out, "\n  ],\n  \"summary\": [");
  sep = "\n";
  for (const BenchmarkSummary& s : summarise(runs)) {
    const BenchmarkInfo& b = *s.benchmark;
    std::fprintf(out,
                 "%s    {\"benchmark\": %s, \"unit\": %s, \"runs\": %d, "
                 "\"invalid_runs\": %d, \"passes\": %lu, \"seconds\": %s, "
                 "\"sustained\": %s, \"peak\": %s, \"disturbed_runs\": %d, "
                 "\"slowest_trend\": %s, \"slowdown\": %s}",
                 sep, json_string(b.name).c_str(), json_string(b.unit).c_str(),
                 s.runs, s.invalid, s.passes, json_number(s.seconds).c_str(),
                 json_figure(s.sustained).c_str(), json_figure(s.peak).c_str(),
                 s.disturbed, json_number(s.slowest_trend).c_str(),
                 json_bool(s.slowdown));
    sep = ",\n";
  }
  std::fprintf(out, "\n  ]\n}\n");
}
