// cpubench-timed: the JSON report, one object with the runs and the summary.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "timed.h"

#ifndef CPUBENCH_VERSION
#define CPUBENCH_VERSION "unknown"
#endif

namespace {

// A JSON number, or null where a number is not finite.
std::string json_number(double v) {
  if (!std::isfinite(v)) return "null";
  // The shortest form that reads back as the same double.
  char buf[40];
  for (int digits = 15; digits <= 17; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  return buf;
}

std::string json_string(const std::string& s) {
  std::string out = "\"";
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

}  // namespace

void print_timed_json(std::FILE* out, const TimedOptions& options,
                      const std::vector<TimedRun>& runs) {
  std::fprintf(out,
               "{\n  \"program\": \"cpubench-timed\",\n  \"version\": %s,\n"
               "  \"compiler\": %s,\n  \"flags\": %s,\n  \"arch\": %s,\n"
               "  \"seconds\": %s,\n  \"repeat\": %d,\n  \"runs\": [",
               json_string(CPUBENCH_VERSION).c_str(),
               json_string(build_compiler()).c_str(),
               json_string(build_flags()).c_str(),
               json_string(build_arch()).c_str(),
               json_number(options.seconds).c_str(), options.repeat);
  const char* sep = "\n";
  for (const TimedRun& r : runs) {
    const bool whet = std::strcmp(r.benchmark, "whetstone") == 0;
    std::fprintf(out,
                 "%s    {\"benchmark\": %s, \"run\": %d, \"passes\": %lu, "
                 "\"seconds\": %s, \"score\": %s, \"unit\": %s, ",
                 sep, json_string(r.benchmark).c_str(), r.index, r.passes,
                 json_number(r.seconds).c_str(), json_number(r.score).c_str(),
                 json_string(whet ? "MIPS" : "VAX MIPS").c_str());
    if (!whet) {
      std::fprintf(out, "\"dhrystones_per_second\": %s, ",
                   json_number(r.per_second).c_str());
    }
    std::fprintf(out, "\"status\": %s, \"checked\": %s, \"too_short\": %s",
                 json_string(run_status_name(r.status)).c_str(),
                 json_bool(r.status == RUN_CHECKED),
                 json_bool(r.status == RUN_TOO_SHORT));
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
                 "\"invalid_runs\": %d, \"passes\": %lu, \"seconds\": %s",
                 sep, json_string(b.name).c_str(), json_string(b.unit).c_str(),
                 s.runs, s.invalid, s.passes, json_number(s.seconds).c_str());
    if (s.runs > 0) {
      std::fprintf(
          out,
          ", \"median\": %s, \"min\": %s, \"max\": %s, "
          "\"cv_percent\": %s, \"unstable\": %s",
          json_number(s.score.median).c_str(), json_number(s.score.min).c_str(),
          json_number(s.score.max).c_str(),
          s.runs > 1 ? json_number(s.score.cv_percent).c_str() : "null",
          json_bool(s.unstable));
    }
    std::fprintf(out, "}");
    sep = ",\n";
  }
  std::fprintf(out, "\n  ]\n}\n");
}
