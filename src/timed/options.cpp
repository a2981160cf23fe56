// cpubench-timed: its command-line options.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "timed.h"

// Turns the command line into a set of options, or into one error line that names the option and
// the problem. The parser walks the arguments once, splits off or fetches each value, hands
// numbers to strict helpers that tell malformed text from a value out of range, and returns at the
// first mistake. Text from the user goes into an error only through the quoting function, so odd
// bytes cannot garble the terminal.
const char* const timed_usage =
    "usage: cpubench-timed [--seconds S] [--repeat N] "
    "[--only whetstone|dhrystone] [--cpu LIST] [--copies N|all] "
    "[--format text|json] [--help] [--version]";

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
               "  --cpu LIST    run pinned to each listed CPU in turn: 0, 0,2, "
               "4-7 or all\n"
               "  --copies N    also run N copies at once, as separate "
               "processes (all: one\n"
               "                per CPU), against one copy; with --cpu, "
               "one copy per listed CPU\n"
               "  --format F    text (default) or json\n"
               "  --help        show this and exit\n"
               "  --version     show the version and exit\n",
               timed_usage);
}

// A value from the command line, as an error line shows it: quoted, every
// byte that is not printable ASCII escaped, and cut after 40 bytes.
std::string quoted(const std::string& text) {
  constexpr std::size_t kShown = 40;
  std::string out = "'";
  for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
    // Unsigned, so that a byte such as 0xe9 prints as \xe9 and is not widened to a negative int
    // first.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\'' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  out += "'";
  // The count is that of the whole text: 50 bytes show the first 40 and then "... (50 bytes)".
  if (text.size() > kShown) {
    out += "... (" + std::to_string(text.size()) + " bytes)";
  }
  return out;
}

namespace {

enum class Number { ok, malformed, out_of_range };

// A plain decimal number: digits, one point, an exponent; no hex, no
// whitespace, no inf or nan, and nothing after it.  One too large for a
// double is out of range, and so is one too small to tell from 0; one
// that is merely tiny is kept as it is.
Number parse_decimal(const std::string& text, double& value) {
  // Checked before strtod, which would itself accept leading spaces, hex, "inf" and "nan".
  if (text.empty() ||
      text.find_first_not_of("0123456789.eE+-") != std::string::npos) {
    return Number::malformed;
  }
  // strtod sets errno on a range error but never clears it, so an old ERANGE would make a plain 0
  // look like an underflow.
  errno = 0;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // Catches allowed characters in a wrong order: for "1e" strtod reads the 1 and stops at the e.
  if (end == text.c_str() || *end != '\0') return Number::malformed;
  // "1e999" becomes infinite and "1e-999" becomes 0 with ERANGE, both out of range; a typed "0"
  // leaves errno at 0 and passes.
  if (!std::isfinite(value) || (errno == ERANGE && value == 0.0)) {
    return Number::out_of_range;
  }
  return Number::ok;
}

// Digits only; more digits than any value in range is out of range.
Number parse_count(const std::string& text, long& value) {
  if (text.empty() ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return Number::malformed;
  }
  // Nine digits fit even a 32-bit long, so strtol below cannot overflow.
  if (text.size() > 9) return Number::out_of_range;
  value = std::strtol(text.c_str(), nullptr, 10);
  return Number::ok;
}

// Builds a fresh result, so options read before the mistake are not handed back.
ParsedOptions fail(const std::string& option, const std::string& problem) {
  ParsedOptions r;
  r.error = "cpubench-timed: " + option + ": " + problem;
  return r;
}

}  // namespace

ParsedOptions parse_timed_options(const std::vector<std::string>& args) {
  ParsedOptions r;
  TimedOptions& o = r.options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::string value;
    bool has_value = false;
    const std::size_t eq = name.find('=');
    // Only a name that starts with two dashes is split, and at its first equals sign, so the value
    // may hold more of them; "a=b" stays whole and is reported as an unexpected argument.
    if (name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      has_value = true;
    }
    // Parsing goes on after these two, so a mistake later on the line is still an error.
    if (name == "--help" || name == "--version") {
      if (has_value) return fail(name, "takes no value");
      (name == "--help" ? o.help : o.version) = true;
      continue;
    }
    // Tested before a value is fetched, so an unknown option at the end of the line is called
    // unknown and not short of a value.
    if (name != "--seconds" && name != "--repeat" && name != "--only" &&
        name != "--format" && name != "--cpu" && name != "--copies") {
      return fail(quoted(name), name.rfind("-", 0) == 0
                                    ? "unknown option"
                                    : "unexpected argument");
    }
    if (!has_value) {
      if (i + 1 >= args.size()) return fail(name, "missing value");
      value = args[++i];
    }
    if (name == "--seconds") {
      double s = 0.0;
      const Number n = parse_decimal(value, s);
      if (n == Number::malformed) {
        return fail(name, "not a decimal number: " + quoted(value));
      }
      // parse_decimal lets signs and zero through; the range test here turns down 0 and -5.
      if (n == Number::out_of_range || !(s > 0.0 && s <= 3600.0)) {
        return fail(name,
                    "out of range (above 0, at most 3600): " + quoted(value));
      }
      o.seconds = s;
    } else if (name == "--repeat") {
      long n = 0;
      const Number parsed = parse_count(value, n);
      if (parsed == Number::malformed) {
        return fail(name, "not a whole number: " + quoted(value));
      }
      if (parsed == Number::out_of_range || n < 1 || n > 1000) {
        return fail(name, "out of range (1 to 1000): " + quoted(value));
      }
      o.repeat = static_cast<int>(n);
    } else if (name == "--cpu") {
      if (value.empty()) return fail(name, "empty CPU list");
      o.cpu_list = value;
    } else if (name == "--copies") {
      long n = 0;
      // "all" skips the number parser and leaves n at 0; it is stored as -1 below.
      const Number parsed = value == "all" ? Number::ok : parse_count(value, n);
      if (parsed == Number::malformed) {
        return fail(name, "not a whole number or all: " + quoted(value));
      }
      if (value != "all" &&
          (parsed == Number::out_of_range || n < 1 || n > kMaxCopies)) {
        return fail(name, "out of range (1 to " + std::to_string(kMaxCopies) +
                              "): " + quoted(value));
      }
      o.copies = value == "all" ? -1 : static_cast<int>(n);
    } else if (name == "--only") {
      if (value != "whetstone" && value != "dhrystone") {
        return fail(name, "expected whetstone or dhrystone: " + quoted(value));
      }
      // Both flags are set each time, so a later --only replaces an earlier one.
      o.whetstone = value == "whetstone";
      o.dhrystone = value == "dhrystone";
    } else {
      if (value != "text" && value != "json") {
        return fail(name, "expected text or json: " + quoted(value));
      }
      o.json = value == "json";
    }
  }
  r.ok = true;
  return r;
}
