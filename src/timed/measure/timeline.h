// cpubench-timed: how a run's rate moved over wall time, from the marks of
// the monotonic clock that its readings carry, in bins of wall time on the
// time axis that every run of the program shares.
#pragma once

#include <optional>
#include <vector>

#include "control.h"

constexpr double kBinSeconds = 1.0;
constexpr double kSlowRatio = 0.9;  // a bin below it is slow against the peak

struct Timeline {
  double bin_seconds = kBinSeconds;
  // One entry a bin, from the run's first bin to its last: its start on
  // the shared time axis, the rate in the score's unit over the CPU time
  // in it, and its CPU seconds over its wall seconds; NaN where a bin has
  // no interval between two marks.
  std::vector<double> t;
  std::vector<double> rate;
  std::vector<double> cpu_share;
  int full_bins = 0;  // bins that more than half of their wall time covers
  // The slowest full bin's rate over the fastest's, in percent; none with
  // fewer than two full bins.
  std::optional<double> stability_percent;
  // The start of the first full bin from which every full bin runs below
  // kSlowRatio of the fastest; none if the rate never stays there.
  std::optional<double> slow_from;
};

// The timeline of one run's readings; `origin` is the time axis's zero in
// monotonic seconds, `unit_per_pass` turns passes per second into the
// score's unit.
Timeline timeline_of(const PassReadings& readings, double origin,
                     double unit_per_pass, double bin_seconds = kBinSeconds);
