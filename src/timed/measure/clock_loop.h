// cpubench-timed: the clock speed that a core really ran at, measured by a
// chain of dependent integer additions timed by the monotonic clock.  Each
// addition needs the one before it, and on every ARMv7, ARMv8 and x86-64
// core an integer addition takes one cycle, so additions over seconds is
// the core's clock.  It holds only where that does: not on a core that
// fuses or eliminates dependent additions, not beside a busy SMT sibling,
// not under an emulator (which it measures instead), and not when the
// clock changes in the middle of the loop.
#pragma once

#include <cmath>
#include <optional>

enum ClockStatus : int {
  CLOCK_NOT_MEASURED,  // the run did not get so far
  CLOCK_OK,
  CLOCK_OFF,           // the sensors are off: nothing is measured
  CLOCK_UNREADABLE,    // the monotonic clock refused a reading
  CLOCK_STILL,         // the clock did not advance over the loop
  CLOCK_UNCALIBRATED,  // no loop of a known cost for this architecture
};

// One measurement: the MHz, with CLOCK_OK only.
struct ClockReading {
  std::optional<double> mhz;
  int status = CLOCK_NOT_MEASURED;
};

// At one addition a cycle: additions over seconds, in MHz; none unless
// both are positive.
std::optional<double> clock_mhz(double additions, double seconds);

// The chain of `additions` dependent additions (a multiple of
// kAdditionsPerBlock), in inline assembly where kCalibratedChain says the
// architecture has one of a known cost.
constexpr unsigned long kAdditionsPerBlock = 128;
extern const bool kCalibratedChain;
void add_chain(unsigned long additions);

// The monotonic clock in seconds; false when it refuses the reading.
bool read_monotonic(double& seconds);

using MonotonicRead = bool (*)(double& seconds);
using AddChain = void (*)(unsigned long additions);

// A chain that starts at kFirstAdditions doubles until it takes
// kTrialSeconds (or reaches kMostAdditions); then kTrials chains of that
// length are timed in all, and the fastest stands: an interruption only
// ever slows a trial.  A few milliseconds at any clock.
constexpr unsigned long kFirstAdditions = 1ul << 16;
constexpr unsigned long kMostAdditions = 1ul << 24;
constexpr double kTrialSeconds = 0.0005;
constexpr int kTrials = 3;
ClockReading measure_clock(MonotonicRead now = read_monotonic,
                           AddChain chain = add_chain,
                           bool calibrated = kCalibratedChain);
