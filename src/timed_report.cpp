// cpubench-timed: its options, the summary statistics and the reports.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "timed.h"

#ifndef CPUBENCH_VERSION
// Turns the command line into TimedOptions, computes the spread of a set of scores, names the
// build and prints the runs as text or JSON. Parsing stops at the first problem and returns it as
// one line of text; printing and exiting are left to the caller. Both reports take the same path:
// they walk kBenchmarks in order, skip a benchmark with no runs, collect the runs that count, and
// pass their scores to spread_of. The functions share constants but no changing state, so they can
// be called in any order.
#define CPUBENCH_VERSION "unknown"
#endif
#ifndef CPUBENCH_BUILD_FLAGS
// A build that defines this or the version must supply a quoted string, since both end up in a
// std::string.
#define CPUBENCH_BUILD_FLAGS "unknown"
#endif

const char* const timed_usage =
    "usage: cpubench-timed [--seconds S] [--repeat N] "
    "[--only whetstone|dhrystone] [--format text|json] [--help] [--version]";

// The ranges and defaults in this text are typed by hand. They repeat the checks in
// parse_timed_options and the initialisers of TimedOptions, so a change to one needs the others.
void print_timed_help(std::FILE* out) {
  std::fprintf(out,
               "%s\n\n"
               "Runs the Whetstone and the Dhrystone benchmark for S CPU "
               "seconds each, N times,\n"
               "and summarises how well the scores repeat.\n\n"
               "  --seconds S   CPU seconds per run, above 0 and at most 3600 "
               "(default 10)\n"
               "  --repeat N    runs of each benchmark, 1 to 1000 (default 3)\n"
               "  --only B      run only B: whetstone or dhrystone\n"
               "  --format F    text (default) or json\n"
               "  --help        show this and exit\n"
               "  --version     show the version and exit\n",
               timed_usage);
}

namespace {

// A plain decimal number: digits, one point, an exponent; no hex, no
// whitespace, no inf or nan, and nothing after it.
bool parse_decimal(const std::string& text, double& value) {
  // An empty text has to be refused here: strtod would convert nothing and leave end on the
  // terminator, which the last test would accept as a full match.
  if (text.empty() ||
      text.find_first_not_of("0123456789.eE+-") != std::string::npos) {
    return false;
  }
  // strtod sets errno on overflow but does not clear it on success, so an old error would
  // otherwise reject a good number.
  errno = 0;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // The allowed characters can still form nonsense. For "1e5.2" the conversion ends at the second
  // point, and for "." it never starts, so end is not at the terminator; "1e400" fails through
  // errno.
  return *end == '\0' && errno == 0 && std::isfinite(value);
}

// Accepts digits only, so no sign or space. At most nine digits keeps the value below 1000000000,
// which fits even a 32-bit long, so strtol cannot overflow. Leading zeros count towards the nine.
bool parse_count(const std::string& text, long& value) {
  if (text.empty() || text.size() > 9 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  value = std::strtol(text.c_str(), nullptr, 10);
  return true;
}

// Builds a fresh result, so ok stays false and options parsed before the error are dropped in
// favour of the defaults.
ParsedOptions fail(const std::string& option, const std::string& problem) {
  ParsedOptions r;
  r.error = "cpubench-timed: " + option + ": " + problem;
  return r;
}

}  // namespace

// Accepts both "--seconds 5" and "--seconds=5". When an option is repeated, the last one wins.
// --help and --version only set a flag: parsing goes on, and a later bad argument still makes the
// whole call fail.
ParsedOptions parse_timed_options(const std::vector<std::string>& args) {
  ParsedOptions r;
  TimedOptions& o = r.options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::string value;
    bool has_value = false;
    // Only the first equals sign splits, so any later one stays in the value. has_value keeps
    // "--repeat=" apart from "--repeat": the first has an empty value, which is refused, and does
    // not swallow the next argument.
    const std::size_t eq = name.find('=');
    if (name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      has_value = true;
    }
    if (name == "--help" || name == "--version") {
      if (has_value) return fail(name, "takes no value");
      (name == "--help" ? o.help : o.version) = true;
      continue;
    }
    // The name is checked before a value is fetched, so an unknown option at the end is reported
    // as unknown and not as missing its value.
    if (name != "--seconds" && name != "--repeat" && name != "--only" &&
        name != "--format") {
      return fail(name, name.rfind("-", 0) == 0 ? "unknown option"
                                                : "unexpected argument");
    }
    if (!has_value) {
      if (i + 1 >= args.size()) return fail(name, "missing value");
      // The next argument is taken whatever it looks like: in "--repeat --only" the value is
      // "--only", which then fails as a number. The increment keeps the loop from reading it again
      // as an option.
      value = args[++i];
    }
    if (name == "--seconds") {
      double s = 0.0;
      if (!parse_decimal(value, s)) {
        return fail(name, "not a finite decimal number: '" + value + "'");
      }
      if (!(s > 0.0 && s <= 3600.0)) {
        return fail(name, "out of range (above 0, at most 3600): " + value);
      }
      o.seconds = s;
    } else if (name == "--repeat") {
      long n = 0;
      if (!parse_count(value, n)) {
        return fail(name, "not a whole number: '" + value + "'");
      }
      if (n < 1 || n > 1000) {
        return fail(name, "out of range (1 to 1000): " + value);
      }
      o.repeat = static_cast<int>(n);
    } else if (name == "--only") {
      if (value != "whetstone" && value != "dhrystone") {
        return fail(name, "expected whetstone or dhrystone: '" + value + "'");
      }
      // Both flags come from the same value, so exactly one is true and a later --only fully
      // replaces an earlier one.
      o.whetstone = value == "whetstone";
      o.dhrystone = value == "dhrystone";
    } else {
      if (value != "text" && value != "json") {
        return fail(name, "expected text or json: '" + value + "'");
      }
      o.json = value == "json";
    }
  }
  r.ok = true;
  return r;
}

// Takes its own copy because it sorts. No values give all zeros; one value gives median, min and
// max but leaves cv_percent at 0.
Spread spread_of(std::vector<double> values) {
  Spread s;
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  s.min = values.front();
  s.max = values.back();
  // An even count averages the two middle values: 1, 2, 3, 10 gives 2.5.
  s.median =
      n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
  // The sample deviation divides by n - 1, which would be zero for a single value.
  if (n < 2) return s;
  double mean = 0.0;
  for (double v : values) mean += v;
  mean /= static_cast<double>(n);
  double squares = 0.0;
  for (double v : values) squares += (v - mean) * (v - mean);
  // For 98, 100, 102 the mean is 100 and the squares sum to 8; 8 / 2 is 4, the deviation is 2, and
  // the spread is 2 %.
  const double sd = std::sqrt(squares / static_cast<double>(n - 1));
  // A zero mean would make the ratio infinite or NaN, so the spread is given as 0.
  s.cv_percent = mean != 0.0 ? sd / mean * 100.0 : 0.0;
  return s;
}

std::string build_compiler() {
#if defined(__clang__)
  // Clang also defines __GNUC__, so it has to be tested first or it would be reported as GCC.
  return std::string("Clang ") + __clang_version__;
#elif defined(__GNUC__)
  return std::string("GCC ") + __VERSION__;
#else
  return "unknown compiler";
#endif
}

std::string build_flags() { return CPUBENCH_BUILD_FLAGS; }

// The 32-bit ARM name is put together from parts, for example "armv7, VFP, hard-float ABI",
// because the floating-point unit and calling convention affect the scores.
std::string build_arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__arm__)
  std::string arch = "arm";
#if defined(__ARM_ARCH)
  arch += "v" + std::to_string(__ARM_ARCH);
#endif
#if defined(__ARM_PCS_VFP)
  // Tested before __ARM_FP, which a hard-float build defines as well.
  arch += ", VFP, hard-float ABI";
#elif defined(__ARM_FP)
  arch += ", VFP, soft-float ABI";
#else
  arch += ", no FPU";
#endif
  return arch;
#elif defined(__i386__)
  return "x86";
#else
  return "unknown architecture";
#endif
}

namespace {

constexpr double kUnstablePercent = 5.0;

struct Benchmark {
  const char* name;   // as in the runs
  const char* title;  // for people
  const char* unit;
};

// The order here is the order of the summaries. The names are compared with strcmp against those
// in the runs, so they must match exactly.
constexpr Benchmark kBenchmarks[] = {
    {"whetstone", "Whetstone", "MIPS"},
    {"dhrystone", "Dhrystone", "VAX MIPS"},
};

// The runs of one benchmark that count.
std::vector<const TimedRun*> counted(const std::vector<TimedRun>& runs,
                                     const char* name) {
  // The pointers refer to elements of the caller's vector, which must outlive them and not be
  // resized meanwhile.
  std::vector<const TimedRun*> out;
  for (const TimedRun& r : runs) {
    if (!r.too_short && std::strcmp(r.benchmark, name) == 0) out.push_back(&r);
  }
  return out;
}

// Tells a benchmark that was not run, which the reports omit, from one whose runs were all left
// out, which they still mention.
bool any_run_of(const std::vector<TimedRun>& runs, const char* name) {
  for (const TimedRun& r : runs) {
    if (std::strcmp(r.benchmark, name) == 0) return true;
  }
  return false;
}

std::vector<double> scores(const std::vector<const TimedRun*>& runs) {
  std::vector<double> v;
  for (const TimedRun* r : runs) v.push_back(r->score);
  return v;
}

// A JSON number, or null where a number is not finite.
std::string json_number(double v) {
  // JSON has no notation for NaN or infinity.
  if (!std::isfinite(v)) return "null";
  // The shortest form that reads back as the same double.
  char buf[40];
  // 0.1 already survives at 15 digits, while 0.1 + 0.2 needs 17 and prints as 0.30000000000000004.
  // Seventeen digits are enough for any IEEE double, so the last try needs no fallback.
  for (int digits = 15; digits <= 17; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  return buf;
}

std::string json_string(const std::string& s) {
  std::string out = "\"";
  // The unsigned type matters: as a signed char, a byte above 0x7f would be negative and fall into
  // the control-character branch. Such bytes are copied as they are, so the text should already be
  // UTF-8.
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

}  // namespace

void print_timed_summary(std::FILE* out, const TimedOptions& options,
                         const std::vector<TimedRun>& runs) {
  for (const Benchmark& b : kBenchmarks) {
    if (!any_run_of(runs, b.name)) continue;
    const std::vector<const TimedRun*> ok = counted(runs, b.name);
    std::fprintf(out, "\n%s summary: ", b.title);
    if (ok.empty()) {
      std::fprintf(out, "no run lasted %g CPU seconds\n", options.seconds);
      continue;
    }
    unsigned long passes = 0;
    double seconds = 0.0;
    for (const TimedRun* r : ok) {
      passes += r->passes;
      seconds += r->seconds;
    }
    const Spread s = spread_of(scores(ok));
    std::fprintf(out, "%zu runs, %lu passes, %.2f CPU seconds\n", ok.size(),
                 passes, seconds);
    std::fprintf(out, "  %s: median %.2f, min %.2f, max %.2f, spread %.2f %%\n",
                 b.unit, s.median, s.min, s.max, s.cv_percent);
    // The limit itself is still stable: exactly 5 % gives no warning. A single run has a spread of
    // 0 and does not warn either.
    if (s.cv_percent > kUnstablePercent) {
      std::fprintf(out,
                   "  warning: the %s scores spread by more than %.0f %%; the "
                   "figures are unstable.\n"
                   "  Run on an idle machine, pin to one core with taskset, "
                   "and use the performance governor.\n",
                   b.title, kUnstablePercent);
    }
  }
  std::fprintf(out, "\nBuilt with %s, flags %s, for %s\n",
               build_compiler().c_str(), build_flags().c_str(),
               build_arch().c_str());
}

void print_timed_json(std::FILE* out, const TimedOptions& options,
                      const std::vector<TimedRun>& runs) {
  // The c_str pointers belong to temporaries that live until the end of this whole statement, so
  // the calls must stay inside the argument list.
  std::fprintf(out,
               "{\n  \"program\": \"cpubench-timed\",\n  \"version\": %s,\n"
               "  \"compiler\": %s,\n  \"flags\": %s,\n  \"arch\": %s,\n"
               "  \"seconds\": %s,\n  \"repeat\": %d,\n  \"runs\": [",
               json_string(CPUBENCH_VERSION).c_str(),
               json_string(build_compiler()).c_str(),
               json_string(build_flags()).c_str(),
               json_string(build_arch()).c_str(),
               json_number(options.seconds).c_str(), options.repeat);
  // The separator is written before each element and gains its comma after the first, so no comma
  // trails the last one and an empty list remains valid JSON.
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
    std::fprintf(out, "\"too_short\": %s}", r.too_short ? "true" : "false");
    sep = ",\n";
  }
  std::fprintf(out, "\n  ],\n  \"summary\": [");
  // Reset for the second array, which would otherwise open with a comma.
  sep = "\n";
  for (const Benchmark& b : kBenchmarks) {
    if (!any_run_of(runs, b.name)) continue;
    const std::vector<const TimedRun*> ok = counted(runs, b.name);
    std::fprintf(out, "%s    {\"benchmark\": %s, \"unit\": %s, \"runs\": %zu",
                 sep, json_string(b.name).c_str(), json_string(b.unit).c_str(),
                 ok.size());
    // With no counted run the object holds only benchmark, unit and a runs value of 0; readers
    // must expect the figures to be absent.
    if (!ok.empty()) {
      const Spread s = spread_of(scores(ok));
      std::fprintf(out,
                   ", \"median\": %s, \"min\": %s, \"max\": %s, "
                   "\"cv_percent\": %s, \"unstable\": %s",
                   json_number(s.median).c_str(), json_number(s.min).c_str(),
                   json_number(s.max).c_str(),
                   json_number(s.cv_percent).c_str(),
                   s.cv_percent > kUnstablePercent ? "true" : "false");
    }
    std::fprintf(out, "}");
    sep = ",\n";
  }
  std::fprintf(out, "\n  ]\n}\n");
}
