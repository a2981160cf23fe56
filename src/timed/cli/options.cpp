// cpubench-timed: its command-line options, parsed from one table that
// also gives the usage line and the help text.
#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "benchmark_info.h"
#include "diagnostics.h"
#include "utf8.h"

namespace {

// Parses the command line from one table of options, which also yields the usage line and the help
// text. parse_timed_options looks each argument up in the table, then either sets the flag the
// entry points to or hands the value to the entry's setter. A setter checks the text, stores the
// result in TimedOptions and returns an empty string, or returns the problem, which fail turns
// into the error line. Parsing stops at the first problem; rules that involve two options are
// checked after the loop, so the order of options does not matter to them.
enum class Number { ok, malformed, out_of_range };

// A plain decimal number: digits, one point, an exponent; no hex, no
// whitespace, no inf or nan, and nothing after it.  One too large for a
// double is out of range, and so is one too small to tell from 0; one
// that is merely tiny is kept as it is.
Number parse_decimal(const std::string& text, double& value) {
  // The character filter comes first because strtod itself would accept leading whitespace, hex,
  // inf and nan. Something like "1e" or "1-2" gets through it and is caught by the end pointer
  // below.
  if (text.empty() ||
      text.find_first_not_of("0123456789.eE+-") != std::string::npos) {
    return Number::malformed;
  }
  // strtod sets errno on a range error but does not clear it on success, so an old ERANGE must be
  // removed first.
  errno = 0;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0') return Number::malformed;
  // "1e999" gives infinity and "1e-999" gives 0 with ERANGE, so both are out of range. A plain "0"
  // sets no error and passes; whether 0 is allowed is left to the setter.
  if (!std::isfinite(value) || (errno == ERANGE && value == 0.0)) {
    return Number::out_of_range;
  }
  return Number::ok;
}

// Digits only.  More than nine digits is above every limit here, and
// could overflow a 32-bit long, so it is out of range without parsing.
Number parse_count(const std::string& text, long& value) {
  if (text.empty() ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return Number::malformed;
  }
  // Leading zeros count towards the nine digits, so "0000000001" is refused although its value is
  // 1.
  if (text.size() > 9) return Number::out_of_range;
  value = std::strtol(text.c_str(), nullptr, 10);
  return Number::ok;
}

// %g drops trailing zeros, so a limit of 10.0 reads as "10" in messages and help.
std::string shortest(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Each setter stores its option's value, or returns the problem with it.
using Setter = std::string (*)(const std::string& value, TimedOptions& o);

std::string set_seconds(const std::string& value, TimedOptions& o) {
  double s = 0.0;
  const Number n = parse_decimal(value, s);
  if (n == Number::malformed) return "not a decimal number: " + quoted(value);
  // The range is written as a negated condition, so a value that compares false with everything
  // would be refused too. The upper limit itself is allowed, 0 is not.
  if (n == Number::out_of_range || !(s > 0.0 && s <= kMaxSeconds)) {
    return "out of range (above 0, at most " + shortest(kMaxSeconds) +
           "): " + quoted(value);
  }
  o.seconds = s;
  return "";
}

// A whole number from 1 to `max` into `out`, or the problem with it;
// `accepts` says what the option takes, for the error line.
std::string parse_bounded(const std::string& value, int max,
                          const char* accepts, int& out) {
  long n = 0;
  const Number parsed = parse_count(value, n);
  if (parsed == Number::malformed) {
    return std::string("not ") + accepts + ": " + quoted(value);
  }
  // Testing the parse result first matters: an out-of-range count was never converted, and n is
  // still 0.
  if (parsed == Number::out_of_range || n < 1 || n > max) {
    return "out of range (1 to " + std::to_string(max) + "): " + quoted(value);
  }
  out = static_cast<int>(n);
  return "";
}

std::string set_repeat(const std::string& value, TimedOptions& o) {
  return parse_bounded(value, kMaxRepeat, "a whole number", o.repeat);
}

std::string set_only(const std::string& value, TimedOptions& o) {
  const BenchmarkInfo* b = find_benchmark(value);
  if (b == nullptr) return "expected whetstone or dhrystone: " + quoted(value);
  // Compares addresses, so find_benchmark must return an entry of timed_benchmarks itself, with
  // Whetstone first and Dhrystone second. Both flags are written, so a repeated --only replaces
  // the earlier choice.
  o.whetstone = b == &timed_benchmarks[0];
  o.dhrystone = b == &timed_benchmarks[1];
  return "";
}

std::string set_cpu(const std::string& value, TimedOptions& o) {
  if (value.empty()) return "empty CPU list";
  o.cpu_list = value;  // checked against the allowed CPUs when runs start
  return "";
}

std::string set_copies(const std::string& value, TimedOptions& o) {
  if (value == "all") {
    // -1 marks "all"; parse_bounded accepts nothing below 1, so a number can't collide with it.
    o.copies = -1;
    return "";
  }
  return parse_bounded(value, kMaxCopies, "a whole number or all", o.copies);
}

std::string set_sensors(const std::string& value, TimedOptions& o) {
  if (value == "off") {
    // An interval of 0 means no sensors; parse_timed_options tests for exactly this value when
    // --energy is given.
    o.sensor_seconds = 0.0;
    return "";
  }
  double s = 0.0;
  const Number n = parse_decimal(value, s);
  if (n == Number::malformed) {
    return "not off or a decimal number: " + quoted(value);
  }
  if (n == Number::out_of_range ||
      !(s >= kMinSensorSeconds && s <= kMaxSensorSeconds)) {
    return "out of range (" + shortest(kMinSensorSeconds) + " to " +
           shortest(kMaxSensorSeconds) + "): " + quoted(value);
  }
  o.sensor_seconds = s;
  return "";
}

std::string set_idle(const std::string& value, TimedOptions& o) {
  double s = 0.0;
  const Number n = parse_decimal(value, s);
  if (n == Number::malformed) return "not a decimal number: " + quoted(value);
  if (n == Number::out_of_range || !(s >= 0.0 && s <= kMaxIdleSeconds)) {
    return "out of range (0 to " + shortest(kMaxIdleSeconds) +
           "): " + quoted(value);
  }
  o.idle_seconds = s;
  // Recorded apart from the value, because an explicit --idle may equal the default and must still
  // be refused without --energy.
  o.has_idle = true;
  return "";
}

std::string set_current_unit(const std::string& value, TimedOptions& o) {
  if (value == "uA") {
    o.current_unit = CURRENT_MICROAMPS;
  } else if (value == "mA") {
    o.current_unit = CURRENT_MILLIAMPS;
  } else if (value == "nA") {
    o.current_unit = CURRENT_NANOAMPS;
  } else {
    return "expected uA, mA or nA: " + quoted(value);
  }
  o.has_current_unit = true;
  return "";
}

std::string set_label(const std::string& value, TimedOptions& o) {
  if (value.empty()) return "empty";
  // The limit is in bytes, not characters, so a label with accented letters reaches it sooner.
  if (value.size() > kMaxLabelBytes) {
    return "longer than " + std::to_string(kMaxLabelBytes) +
           " bytes: " + quoted(value);
  }
  // Both reports keep it as it is, and a JSON reader needs UTF-8.
  if (!is_utf8(value)) return "not UTF-8 text: " + quoted(value);
  o.has_label = true;
  o.label = value;
  return "";
}

std::string set_frequencies(const std::string& value, TimedOptions& o) {
  // A repeated --frequencies replaces the earlier list instead of adding to it.
  o.frequencies_mhz.clear();
  std::size_t at = 0;
  for (;;) {
    const std::size_t comma = value.find(',', at);
    // On the last item comma is npos, and the huge length that results makes substr take the rest
    // of the text. An empty item, as in "300,,600" or after a trailing comma, is malformed.
    const std::string item = value.substr(at, comma - at);
    double mhz = 0.0;
    const Number n = parse_decimal(item, mhz);
    if (n == Number::malformed) return "not a list of MHz: " + quoted(value);
    if (n == Number::out_of_range || !(mhz > 0.0 && mhz <= kMaxSweepMhz)) {
      return "out of range (above 0, at most " + shortest(kMaxSweepMhz) +
             " MHz): " + quoted(item);
    }
    o.frequencies_mhz.push_back(mhz);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return "";
}

std::string set_cool_to(const std::string& value, TimedOptions& o) {
  double c = 0.0;
  const Number n = parse_decimal(value, c);
  if (n == Number::malformed) return "not a decimal number: " + quoted(value);
  if (n == Number::out_of_range || !(c >= kMinCoolTo && c <= kMaxCoolTo)) {
    return "out of range (" + shortest(kMinCoolTo) + " to " +
           shortest(kMaxCoolTo) + " degrees): " + quoted(value);
  }
  o.cool_to = c;
  return "";
}

std::string set_format(const std::string& value, TimedOptions& o) {
  if (value != "text" && value != "json") {
    return "expected text or json: " + quoted(value);
  }
  // Written on both outcomes, so a later "--format text" undoes an earlier "--format json".
  o.json = value == "json";
  return "";
}

// One row of the table. Exactly one of set and flag is non-null, and the parser relies on it: a
// null set means that flag is dereferenced.
struct Option {
  const char* name;
  const char* usage_value;  // in the usage line; null for a flag
  const char* help_value;   // in the help text
  std::string help;         // continuation lines start after a '\n'
  Setter set;               // null for a flag
  bool TimedOptions::*flag;
};

const std::vector<Option>& option_table() {
  // Built on the first call, since the help texts are composed from the limits at run time. Being
  // static, it keeps the pointers that find_option returns valid. The usage line and the help
  // follow the order of the rows.
  static const std::vector<Option> table = {
      {"--seconds", "S", "S",
       "CPU seconds per run, above 0 and at most " + shortest(kMaxSeconds) +
           " (default " + shortest(kDefaultSeconds) + ")",
       set_seconds, nullptr},
      {"--repeat", "N", "N",
       "runs of each benchmark, 1 to " + std::to_string(kMaxRepeat) +
           " (default " + std::to_string(kDefaultRepeat) + ")",
       set_repeat, nullptr},
      {"--only", "whetstone|dhrystone", "B",
       "run only B: whetstone or dhrystone", set_only, nullptr},
      {"--cpu", "LIST", "LIST",
       "run pinned to each listed CPU in turn: 0, 0,2, 4-7 or all", set_cpu,
       nullptr},
      {"--copies", "N|all", "N",
       "also run N copies at once, as separate processes (all: one\n"
       "per CPU), against one copy; with --cpu, copy i on the i-th\n"
       "listed CPU, round the list again when there are more copies",
       set_copies, nullptr},
      {"--sensors", "off|S", "S",
       "sample frequencies and temperatures every S seconds, " +
           shortest(kMinSensorSeconds) + " to " + shortest(kMaxSensorSeconds) +
           "\n(default " + shortest(kDefaultSensorSeconds) +
           "), in a process of its own; off: none",
       set_sensors, nullptr},
      {"--energy", nullptr, nullptr,
       "measure each run's energy from the battery's gauge and the\n"
       "power rails, net of an idle baseline (turns the sensors on)",
       nullptr, &TimedOptions::energy},
      {"--idle", "S", "S",
       "with --energy: seconds of idle baseline before the runs, 0 to " +
           shortest(kMaxIdleSeconds) + "\n(default " +
           shortest(kDefaultIdleSeconds) + "; 0: none, and no net figure)",
       set_idle, nullptr},
      {"--current-unit", "uA|mA|nA", "U",
       "with --energy: the unit of the gauge's current_now (default\n"
       "uA, the kernel's); for a gauge known to report mA or nA",
       set_current_unit, nullptr},
      {"--sweep", nullptr, nullptr,
       "set each frequency step of each cluster (--cpu: of those CPUs'\n"
       "policies, on those CPUs) in turn, check it took, run the\n"
       "benchmarks at it, and put every setting back (needs root)",
       nullptr, &TimedOptions::sweep},
      {"--frequencies", "LIST", "LIST",
       "with --sweep: only these steps, in MHz: 300,1017.6,1804.8",
       set_frequencies, nullptr},
      {"--cool-to", "C", "C",
       "with --sweep: before each step, wait until the hottest thermal\n"
       "zone is at most C degrees Celsius (" +
           shortest(kMinCoolTo) + " to " + shortest(kMaxCoolTo) + ")",
       set_cool_to, nullptr},
      {"--format", "text|json", "F", "text (default) or json", set_format,
       nullptr},
      {"--label", "TEXT", "TEXT",
       "name this result (a device, a build), at most " +
           std::to_string(kMaxLabelBytes) +
           " bytes;\nkept in the report and "
           "the JSON",
       set_label, nullptr},
      {"--reportable", nullptr, nullptr,
       "apply the rules of a figure to publish (10 CPU seconds a run,\n"
       "3 runs or more, a spread of 3.5 % at most with up to 5 more\n"
       "runs to reach it, ...); say reportable or estimate",
       nullptr, &TimedOptions::reportable},
      {"--help", nullptr, nullptr, "show this and exit", nullptr,
       &TimedOptions::help},
      {"--version", nullptr, nullptr, "show the version and exit", nullptr,
       &TimedOptions::version},
  };
  return table;
}

const Option* find_option(const std::string& name) {
  for (const Option& option : option_table()) {
    // Names must match in full; abbreviations such as "--rep" are not found.
    if (name == option.name) return &option;
  }
  return nullptr;
}

// Builds a fresh result with ok false, so options parsed before the problem are not handed back.
ParsedOptions fail(const std::string& option, const std::string& problem) {
  ParsedOptions r;
  r.error = std::string(kProgram) + ": " + option + ": " + problem;
  return r;
}

}  // namespace

std::string timed_usage() {
  std::string usage = std::string("usage: ") + kProgram;
  for (const Option& option : option_table()) {
    usage += std::string(" [") + option.name;
    if (option.usage_value != nullptr) {
      usage += std::string(" ") + option.usage_value;
    }
    usage += "]";
  }
  return usage;
}

void print_timed_help(std::FILE* out) {
  std::fprintf(out,
               "%s\n\n"
               "Runs the Whetstone and the Dhrystone benchmark for S CPU "
               "seconds each, N times,\n"
               "and summarises how well the scores repeat.\n\n",
               timed_usage().c_str());
  for (const Option& option : option_table()) {
    std::string left = option.name;
    if (option.help_value != nullptr)
      left += std::string(" ") + option.help_value;
    std::string help = option.help;
    // Indents continuation lines to the help column, 16 characters in. Each step of 17 skips the
    // newline and the 16 spaces just inserted after it.
    for (std::size_t at = 0; (at = help.find('\n', at)) != std::string::npos;
         at += 17) {
      help.insert(at + 1, 16, ' ');
    }
    // A name too long for the column has a line of its own.
    if (left.size() > 13) {
      std::fprintf(out, "  %s\n%16s%s\n", left.c_str(), "", help.c_str());
    } else {
      // Two spaces and a 14-wide field make up the 16-character column; a name of at most 13 keeps
      // one space before its help.
      std::fprintf(out, "  %-14s%s\n", left.c_str(), help.c_str());
    }
  }
}

ParsedOptions parse_timed_options(const std::vector<std::string>& args) {
  ParsedOptions r;
  TimedOptions& o = r.options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::string value;
    bool has_value = false;
    const std::size_t eq = name.find('=');
    // Splits at the first "=" only, so "--label=a=b" gives the value "a=b". "--label=" counts as
    // having an empty value, which the setter judges, and does not take the next argument.
    if (name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      has_value = true;
    }
    const Option* option = find_option(name);
    if (option == nullptr) {
      return fail(quoted(name), name.rfind("-", 0) == 0
                                    ? "unknown option"
                                    : "unexpected argument");
    }
    if (option->set == nullptr) {
      // has_value is true only for the "=" form; a word following a flag is read as an argument of
      // its own.
      if (has_value) return fail(name, "takes no value");
      // --help and --version only set their flags here, so a later bad argument still makes the
      // whole parse fail.
      o.*(option->flag) = true;
      continue;
    }
    if (!has_value) {
      if (i + 1 >= args.size()) return fail(name, "missing value");
      // The next argument is taken whatever it looks like: "--label --energy" names the result
      // "--energy" and leaves energy off. Advancing i keeps the value from being parsed as an
      // option.
      value = args[++i];
    }
    const std::string problem = option->set(value, o);
    if (!problem.empty()) return fail(name, problem);
  }
  // Options that would have no effect without their main option are refused rather than ignored.
  // When both were given, the error names --idle.
  if (!o.energy && (o.has_idle || o.has_current_unit))
    return fail(o.has_idle ? "--idle" : "--current-unit", "needs --energy");
  // NaN in cool_to means --cool-to was not given; its setter can't store NaN, as the range check
  // refuses it.
  if (!o.sweep && (!o.frequencies_mhz.empty() || !std::isnan(o.cool_to)))
    return fail(o.frequencies_mhz.empty() ? "--cool-to" : "--frequencies",
                "needs --sweep");
  // Any accepted --copies makes the field non-zero, including -1 for all, so even "--copies 1"
  // conflicts with --sweep.
  if (o.sweep && o.copies != 0)
    return fail("--sweep", "runs one CPU at a time, not with --copies");
  if (o.energy && o.sensor_seconds == 0.0)
    return fail("--energy", "needs the sensors, which --sensors off turns off");
  // Set last, once every check has passed, so ok never comes with a non-empty error.
  r.ok = true;
  return r;
}
