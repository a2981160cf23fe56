// cpubench-timed: figures from the readings after every pass, in windows
// of at least kWindowSeconds (control.h) of CPU time, whole passes each.
#pragma once

#include <cmath>

#include "control.h"
#include "options.h"

constexpr int kMinWindows = 50;          // fewer, and there is no peak
constexpr double kDisturbedRatio = 0.9;  // 10th over 90th percentile rate
constexpr double kSlowdownRatio = 0.95;  // a trend below it is a slowdown

struct WindowFigures {
  int windows = 0;
  double peak_rate = NAN;         // passes per second, fastest tenth of windows
  double low_high_ratio = NAN;    // 10th over 90th percentile window rate
  bool disturbed = false;         // low_high_ratio below kDisturbedRatio
  double trend = NAN;             // rate of the last third over the first third
  double seconds_for_peak = NAN;  // a run length that gives kMinWindows
};

// A --seconds value that gives kMinWindows windows of `per_window` CPU
// seconds each, with a margin, in two significant digits.
double seconds_for_windows(double per_window);

WindowFigures window_figures(const PassReadings& readings);
