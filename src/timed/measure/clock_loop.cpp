// cpubench-timed: the calibrated loop, and the MHz it gives.
#include "clock_loop.h"

#include <time.h>

#include <algorithm>

std::optional<double> clock_mhz(double additions, double seconds) {
  if (!(additions > 0.0) || !(seconds > 0.0)) return std::nullopt;
  return additions / seconds / 1e6;
}

// A block of 128 additions, each adding a register that the compiler
// cannot see into to the result of the one before: nothing to fold, to
// vectorise or to run in parallel.  The loop around it costs one counter
// and one branch a block, which a core issues beside the chain.
#define CPUBENCH_ADDS_128(one) ".rept 128\n\t" one ".endr\n\t"
#if defined(__x86_64__) || defined(__i386__)
#define CPUBENCH_ADD_CHAIN CPUBENCH_ADDS_128("add %1, %0\n\t")
#elif defined(__aarch64__) || defined(__arm__)
#define CPUBENCH_ADD_CHAIN CPUBENCH_ADDS_128("add %0, %0, %1\n\t")
#endif

#ifdef CPUBENCH_ADD_CHAIN
const bool kCalibratedChain = true;
void add_chain(unsigned long additions) {
  unsigned long sum = 0;
  const unsigned long one = 1;
  for (unsigned long i = additions / kAdditionsPerBlock; i != 0; --i) {
    asm volatile(CPUBENCH_ADD_CHAIN : "+r"(sum) : "r"(one));
  }
}
#else
// Elsewhere the additions go through memory, at no known cost: the loop
// runs, but gives no figure.
const bool kCalibratedChain = false;
void add_chain(unsigned long additions) {
  volatile unsigned long sum = 0;
  for (unsigned long i = 0; i < additions; ++i) sum = sum + 1;
}
#endif

bool read_monotonic(double& seconds) {
  timespec ts{};
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return false;
  seconds =
      static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
  return true;
}

ClockReading measure_clock(MonotonicRead now, AddChain chain, bool calibrated) {
  ClockReading out;
  if (!calibrated) {
    out.status = CLOCK_UNCALIBRATED;
    return out;
  }
  unsigned long additions = kFirstAdditions;
  int trials = 0;
  while (trials < kTrials) {
    double from = 0.0, to = 0.0;
    const bool started = now(from);
    if (started) chain(additions);
    // A clock that refused once is not trusted with the other trials.
    if (!started || !now(to)) return {std::nullopt, CLOCK_UNREADABLE};
    // Only a chain long enough for the clock's resolution counts.
    const bool longest = additions >= kMostAdditions;
    if (to - from < kTrialSeconds && !longest) {
      additions *= 2;
      continue;
    }
    const std::optional<double> mhz =
        clock_mhz(static_cast<double>(additions), to - from);
    if (mhz && (!out.mhz || *mhz > *out.mhz)) out.mhz = mhz;
    // A clock that stands still at the longest chain will not move.
    if (!out.mhz) break;
    ++trials;
  }
  out.status = out.mhz ? CLOCK_OK : CLOCK_STILL;
  return out;
}
