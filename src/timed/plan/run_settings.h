// The settings of a set of runs: what the command line gives, as the
// runs, their analysis and their reports read it.  The command line fills
// it (cli/options.h); nothing below the command line parses it.
#pragma once

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

// The program's name, as its usage line, its diagnostics and its JSON
// give it.
constexpr const char* kProgram = "cpubench-timed";

// Limits and defaults of the options; the parser and the help text both
// read them from here.
constexpr double kDefaultSeconds = 10.0;
constexpr double kMaxSeconds = 3600.0;
constexpr int kDefaultRepeat = 3;
constexpr int kMaxRepeat = 1000;
constexpr int kMaxCopies = 1024;
constexpr double kDefaultSensorSeconds = 1.0;
constexpr double kMinSensorSeconds = 0.1;
constexpr double kMaxSensorSeconds = 60.0;
constexpr std::size_t kMaxLabelBytes = 200;
constexpr double kDefaultIdleSeconds = 10.0;
constexpr double kMaxIdleSeconds = 600.0;
// --cool-to: °C, and the frequencies of --frequencies, in MHz.
constexpr double kMinCoolTo = 20.0;
constexpr double kMaxCoolTo = 110.0;
constexpr double kMaxSweepMhz = 100000.0;

// The unit a gauge's current_now is in: the kernel's µA unless the device
// is known to differ.
enum CurrentUnit { CURRENT_MICROAMPS, CURRENT_MILLIAMPS, CURRENT_NANOAMPS };
// The unit as the options spell it ("uA"), the JSON's code, and as the
// text and the details of an energy figure show it ("µA").
const char* current_unit_option(CurrentUnit unit);
const char* current_unit_symbol(CurrentUnit unit);

struct TimedOptions {
  double seconds = kDefaultSeconds;  // CPU seconds per benchmark run
  int repeat = kDefaultRepeat;       // runs of each benchmark
  bool whetstone = true;
  bool dhrystone = true;
  bool json = false;
  bool help = false;
  bool version = false;
  bool reportable = false;  // --reportable: say which rules a figure misses
  std::string cpu_list;  // --cpu: empty for none; checked when the run starts
  int copies = 0;        // --copies: 0 for none, -1 for all
  // --sensors: seconds between two samples of the sensors, 0 for none
  double sensor_seconds = kDefaultSensorSeconds;
  // --energy: the energy of each run, after an idle baseline of --idle
  // seconds; the current in --current-unit
  bool energy = false;
  double idle_seconds = kDefaultIdleSeconds;
  bool has_idle = false;
  CurrentUnit current_unit = CURRENT_MICROAMPS;
  bool has_current_unit = false;
  // --sweep: each frequency step of each cluster in turn (--frequencies:
  // only those, in MHz), waiting before each until the hottest zone is at
  // most --cool-to °C (NaN: no wait)
  bool sweep = false;
  std::vector<double> frequencies_mhz;
  double cool_to = NAN;
  // --label: what the user calls this result, kept in it as given
  bool has_label = false;
  std::string label;
};
