// cpubench-timed: figures from the readings after every pass, in windows
// of at least kWindowSeconds (control.h) of CPU time, whole passes each.
#pragma once

#include <optional>

#include "control.h"
#include "run_settings.h"

constexpr int kMinWindows = 50;          // fewer, and there is no peak
constexpr double kDisturbedRatio = 0.9;  // 10th over 90th percentile rate
constexpr double kSlowdownRatio = 0.95;  // a trend below it is a slowdown

// A figure that could not be had is empty, never NaN: the code around the
// benchmarks must hold whatever floating-point flags the build was given.
struct WindowFigures {
  int windows = 0;
  // Passes per second, fastest tenth of windows; with kMinWindows or more.
  std::optional<double> peak_rate;
  std::optional<double> low_high_ratio;  // 10th over 90th percentile rate
  bool disturbed = false;                // low_high_ratio below kDisturbedRatio
  // The rate of the last third over the first third; with 3 windows or more.
  std::optional<double> trend;
  double seconds_for_peak = 0.0;  // a run length that gives kMinWindows
};

// A --seconds value that gives kMinWindows windows of `per_window` CPU
// seconds each, with a margin, in two significant digits.
double seconds_for_windows(double per_window);

WindowFigures window_figures(const PassReadings& readings);
