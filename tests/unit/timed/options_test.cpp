// cpubench-timed's command-line options.
#include "options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "benchmark_info.h"

namespace {

using Args = std::vector<std::string>;

TEST(TimedOptions, DefaultsAreTenSecondsThreeRunsBothText) {
  const ParsedOptions p = parse_timed_options({});
  // A failed parse ends the test here, so the defaults are compared only after a successful one.
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.options.seconds, 10.0);
  EXPECT_EQ(p.options.repeat, 3);
  // Both flags start true and --only narrows the choice by leaving one set, so running both needs
  // no option of its own.
  EXPECT_TRUE(p.options.whetstone && p.options.dhrystone);
  EXPECT_FALSE(p.options.json || p.options.help || p.options.version);
}

// Each row states all five fields, not just the one its arguments set, so an option that disturbed
// another field would fail here. The rows mix the two spellings, "--name value" and
// "--name=value".
TEST(TimedOptions, AcceptsGoodValues) {
  struct Case {
    // Must hold at least one argument, because the failure messages below print args[0].
    Args args;
    double seconds;
    int repeat;
    bool whetstone, dhrystone, json;
  };
  // 3600 seconds and 1 and 1000 repeats are the inclusive ends of their ranges. The value 1e-320
  // is a subnormal double: some conversions report it as an underflow although the result is above
  // 0, and it has to be accepted. 1e-400, which does round to 0, is refused in the test of bad
  // input.
  const Case cases[] = {
      {{"--seconds", "0.2"}, 0.2, 3, true, true, false},
      {{"--seconds=3600"}, 3600.0, 3, true, true, false},
      {{"--seconds", "1e-3"}, 0.001, 3, true, true, false},
      {{"--seconds", "1e-320"}, 1e-320, 3, true, true, false},  // tiny, not 0
      {{"--repeat", "1"}, 10.0, 1, true, true, false},
      {{"--repeat=1000"}, 10.0, 1000, true, true, false},
      {{"--only", "whetstone"}, 10.0, 3, true, false, false},
      {{"--only=dhrystone", "--format", "json"}, 10.0, 3, false, true, true},
      {{"--format", "text", "--seconds", "2", "--repeat", "5"},
       2.0,
       5,
       true,
       true,
       false},
  };
  for (const Case& c : cases) {
    const ParsedOptions p = parse_timed_options(c.args);
    ASSERT_TRUE(p.ok) << c.args[0] << ": " << p.error;
    // The comparison is exact on purpose: the text "0.2" has to become the same double as the
    // literal 0.2, so a conversion that was off in the last bit would fail.
    EXPECT_EQ(p.options.seconds, c.seconds) << c.args[0];
    EXPECT_EQ(p.options.repeat, c.repeat) << c.args[0];
    EXPECT_EQ(p.options.whetstone, c.whetstone) << c.args[0];
    EXPECT_EQ(p.options.dhrystone, c.dhrystone) << c.args[0];
    EXPECT_EQ(p.options.json, c.json) << c.args[0];
  }
  // Sensors turned off are stored as an interval of 0.0. The number 0 is refused as an argument,
  // so it cannot be mistaken for "off"; the accepted numbers run from 0.1 to 60, both included.
  EXPECT_EQ(parse_timed_options({}).options.sensor_seconds, 1.0);
  EXPECT_EQ(parse_timed_options({"--sensors", "off"}).options.sensor_seconds,
            0.0);
  EXPECT_EQ(parse_timed_options({"--sensors=0.1"}).options.sensor_seconds, 0.1);
  EXPECT_EQ(parse_timed_options({"--sensors", "60"}).options.sensor_seconds,
            60.0);
  EXPECT_TRUE(parse_timed_options({"--help"}).options.help);
  EXPECT_TRUE(parse_timed_options({"--version"}).options.version);
  // The energy: off, with its baseline's default and the kernel's unit.
  const TimedOptions plain = parse_timed_options({}).options;
  // The idle time and the current unit hold defaults even while energy is false, so their values
  // do not tell whether energy was asked for; only this flag does.
  EXPECT_FALSE(plain.energy);
  EXPECT_EQ(plain.idle_seconds, 10.0);
  EXPECT_EQ(plain.current_unit, CURRENT_MICROAMPS);
  // --energy has to be among the arguments, since --idle and --current-unit are errors without it.
  // An idle time of 0 is accepted, unlike 0 for --seconds.
  const TimedOptions energy =
      parse_timed_options({"--energy", "--idle", "0", "--current-unit", "nA"})
          .options;
  EXPECT_TRUE(energy.energy);
  EXPECT_EQ(energy.idle_seconds, 0.0);
  EXPECT_EQ(energy.current_unit, CURRENT_NANOAMPS);
  EXPECT_EQ(parse_timed_options({"--energy", "--current-unit=mA"})
                .options.current_unit,
            CURRENT_MILLIAMPS);
  EXPECT_EQ(
      parse_timed_options({"--energy", "--idle=600"}).options.idle_seconds,
      600.0);
  // A label in UTF-8 of every length, kept byte for byte.
  for (const char* label : {"phone A", "caf\xc3\xa9", "\xe2\x98\x95 cup",
                            "\xf0\x9d\x84\x9e clef", "\xef\xbf\xbd"}) {
    // The labels cover sequences of one to four bytes. The last is U+FFFD, the replacement
    // character, which is valid text when it is typed in, so a check that used it as its sign of a
    // decoding error would wrongly refuse it.
    const ParsedOptions p = parse_timed_options({"--label", label});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.label, label);
  }
}

// The whole message is compared, so a change to any wording, range or quoting in the parser has to
// be made here too.
TEST(TimedOptions, RejectsBadInputNamingOptionAndProblem) {
  struct Case {
    // One row splits its literal before the "b" because a hex escape takes in every hex digit that
    // follows: "\xafb" would be read as one escape, not as a byte and a letter.
    Args args;
    std::string error;  // the whole message
  };
  // Longer than the 40 bytes a message quotes: the expected text has the first 40, then "..." and
  // the full length, 100 bytes.
  const std::string long_value(100, 'x');
  // Form is judged apart from range: "2x" is not a number, while "1e999" and "1e-400" are numbers
  // out of range. For --repeat, "-3" already fails as a whole number, but "0" fails on range. An
  // option that needs a value takes the next argument even if it starts with a dash, as "--" and
  // "-1" show. Quotes, newlines and control bytes are escaped, so a value cannot break the
  // message's line or drive the terminal.
  const Case cases[] = {
      {{"--fast"}, "cpubench-timed: '--fast': unknown option"},
      {{"-s", "2"}, "cpubench-timed: '-s': unknown option"},
      {{"whetstone"}, "cpubench-timed: 'whetstone': unexpected argument"},
      {{""}, "cpubench-timed: '': unexpected argument"},
      {{"--seconds"}, "cpubench-timed: --seconds: missing value"},
      {{"--repeat", "2", "--only"}, "cpubench-timed: --only: missing value"},
      {{"--seconds", "abc"},
       "cpubench-timed: --seconds: not a decimal number: 'abc'"},
      {{"--seconds", "2x"},
       "cpubench-timed: --seconds: not a decimal number: '2x'"},
      {{"--seconds", "0.01-"},
       "cpubench-timed: --seconds: not a decimal number: '0.01-'"},
      {{"--seconds", ""},
       "cpubench-timed: --seconds: not a decimal number: ''"},
      {{"--seconds", " 2"},
       "cpubench-timed: --seconds: not a decimal number: ' 2'"},
      {{"--seconds", "nan"},
       "cpubench-timed: --seconds: not a decimal number: 'nan'"},
      {{"--seconds", "inf"},
       "cpubench-timed: --seconds: not a decimal number: 'inf'"},
      {{"--seconds", "0x10"},
       "cpubench-timed: --seconds: not a decimal number: '0x10'"},
      {{"--seconds", "--"},
       "cpubench-timed: --seconds: not a decimal number: '--'"},
      {{"--seconds", "1e999"},
       "cpubench-timed: --seconds: out of range (above 0, at most 3600): "
       "'1e999'"},
      {{"--seconds", "1e-400"},
       "cpubench-timed: --seconds: out of range (above 0, at most 3600): "
       "'1e-400'"},
      {{"--seconds", "0"},
       "cpubench-timed: --seconds: out of range (above 0, at most 3600): '0'"},
      {{"--seconds", "-1"},
       "cpubench-timed: --seconds: out of range (above 0, at most 3600): '-1'"},
      {{"--seconds", "3600.5"},
       "cpubench-timed: --seconds: out of range (above 0, at most 3600): "
       "'3600.5'"},
      {{"--sensors", "on"},
       "cpubench-timed: --sensors: not off or a decimal number: 'on'"},
      {{"--sensors", "0"},
       "cpubench-timed: --sensors: out of range (0.1 to 60): '0'"},
      {{"--sensors", "0.05"},
       "cpubench-timed: --sensors: out of range (0.1 to 60): '0.05'"},
      {{"--sensors", "61"},
       "cpubench-timed: --sensors: out of range (0.1 to 60): '61'"},
      {{"--energy", "--idle", "600.5"},
       "cpubench-timed: --idle: out of range (0 to 600): '600.5'"},
      {{"--energy", "--idle", "-1"},
       "cpubench-timed: --idle: out of range (0 to 600): '-1'"},
      {{"--energy", "--idle", "ten"},
       "cpubench-timed: --idle: not a decimal number: 'ten'"},
      {{"--energy", "--current-unit", "A"},
       "cpubench-timed: --current-unit: expected uA, mA or nA: 'A'"},
      {{"--energy", "--current-unit", "ua"},
       "cpubench-timed: --current-unit: expected uA, mA or nA: 'ua'"},
      {{"--idle", "1"}, "cpubench-timed: --idle: needs --energy"},
      {{"--current-unit", "mA"},
       "cpubench-timed: --current-unit: needs --energy"},
      {{"--energy", "--sensors", "off"},
       "cpubench-timed: --energy: needs the sensors, which --sensors off "
       "turns off"},
      {{"--repeat", "0"},
       "cpubench-timed: --repeat: out of range (1 to 1000): '0'"},
      {{"--repeat", "1001"},
       "cpubench-timed: --repeat: out of range (1 to 1000): '1001'"},
      {{"--repeat", "999999999999"},
       "cpubench-timed: --repeat: out of range (1 to 1000): '999999999999'"},
      {{"--repeat", "2.5"},
       "cpubench-timed: --repeat: not a whole number: '2.5'"},
      {{"--repeat", "-3"},
       "cpubench-timed: --repeat: not a whole number: '-3'"},
      {{"--only", "linpack"},
       "cpubench-timed: --only: expected whetstone or dhrystone: 'linpack'"},
      {{"--only", "it's\n\x1b[2J"},
       "cpubench-timed: --only: expected whetstone or dhrystone: "
       "'it\\'s\\x0a\\x1b[2J'"},
      {{"--format", long_value},
       "cpubench-timed: --format: expected text or json: '" +
           std::string(40, 'x') + "'... (100 bytes)"},
      {{"--help=yes"}, "cpubench-timed: --help: takes no value"},
      // Not UTF-8: a stray byte, a sequence cut short, an overlong '/', a
      // surrogate, one past U+10FFFF.
      {{"--label", "\xff\xfe bad"},
       "cpubench-timed: --label: not UTF-8 text: '\\xff\\xfe bad'"},
      {{"--label", "caf\xc3"},
       "cpubench-timed: --label: not UTF-8 text: 'caf\\xc3'"},
      {{"--label",
        "a\xc0\xaf"
        "b"},
       "cpubench-timed: --label: not UTF-8 text: 'a\\xc0\\xafb'"},
      {{"--label", "\xed\xa0\x80"},
       "cpubench-timed: --label: not UTF-8 text: '\\xed\\xa0\\x80'"},
      {{"--label", "\xf4\x90\x80\x80"},
       "cpubench-timed: --label: not UTF-8 text: '\\xf4\\x90\\x80\\x80'"},
      {{"--frequencies", "300"},
       "cpubench-timed: --frequencies: needs --sweep"},
      {{"--cool-to", "40"}, "cpubench-timed: --cool-to: needs --sweep"},
      {{"--sweep", "--copies", "2"},
       "cpubench-timed: --sweep: runs one CPU at a time, not with --copies"},
      {{"--sweep", "--frequencies", "300,,1800"},
       "cpubench-timed: --frequencies: not a list of MHz: '300,,1800'"},
      {{"--sweep", "--frequencies", "300,0"},
       "cpubench-timed: --frequencies: out of range (above 0, at most 100000 "
       "MHz): '0'"},
      {{"--sweep", "--cool-to", "15"},
       "cpubench-timed: --cool-to: out of range (20 to 110 degrees): '15'"},
      {{"--sweep", "--cool-to", "hot"},
       "cpubench-timed: --cool-to: not a decimal number: 'hot'"},
  };
  // In a list, a malformed one is quoted whole ('300,,1800'), but an entry out of range is quoted
  // alone ('0').
  for (const Case& c : cases) {
    const ParsedOptions p = parse_timed_options(c.args);
    // The expected message labels a failure because many rows share their first argument, such as
    // "--seconds". EXPECT lets the remaining rows run after a mismatch.
    EXPECT_FALSE(p.ok) << c.error;
    EXPECT_EQ(p.error, c.error);
  }
}

TEST(TimedOptions, SweepTakesItsStepsAndCooling) {
  const ParsedOptions p = parse_timed_options(
      {"--sweep", "--frequencies", "300,1017.6,1804.8", "--cool-to", "42.5"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_TRUE(p.options.sweep);
  // Order and fractions are kept: 1017.6 must not be rounded to a whole MHz.
  EXPECT_EQ(p.options.frequencies_mhz,
            (std::vector<double>{300.0, 1017.6, 1804.8}));
  EXPECT_EQ(p.options.cool_to, 42.5);
  const ParsedOptions plain = parse_timed_options({});
  EXPECT_FALSE(plain.options.sweep);
  // NaN marks a temperature that was not given. It compares unequal even to itself, so it has to
  // be tested with isnan, not with ==.
  EXPECT_TRUE(std::isnan(plain.options.cool_to));
}

// --only names a benchmark; no other name turns into one.
TEST(Benchmarks, FoundByTheirNameAlone) {
  // The addresses are compared, so the result must point into timed_benchmarks itself, and
  // reordering that table breaks these two lines.
  EXPECT_EQ(find_benchmark("whetstone"), &timed_benchmarks[0]);
  EXPECT_EQ(find_benchmark("dhrystone"), &timed_benchmarks[1]);
  // Near misses: nothing, another case, a prefix, one letter too many. The match is on the whole
  // name, and a name not found gives a null pointer.
  for (const char* name : {"", "Dhrystone", "dhry", "whetstones", "x"}) {
    EXPECT_EQ(find_benchmark(name), nullptr) << name;
  }
}

}  // namespace
