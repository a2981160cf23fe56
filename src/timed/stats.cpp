// cpubench-timed: statistics over runs.
#include <algorithm>
#include <cmath>

#include "timed.h"

// Turns raw numbers into the statistics that reports use. spread_of sorts its own copy of the
// values and gives range, median and variation; window_figures cuts one run's cumulative pass
// readings into windows and compares their rates. Input too small for a figure leaves that field
// at its default.
Spread spread_of(std::vector<double> values) {
  Spread s;
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  s.min = values.front();
  s.max = values.back();
  s.median =
      n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
  if (n < 2) return s;
  double mean = 0.0;
  for (double v : values) mean += v;
  mean /= static_cast<double>(n);
  double squares = 0.0;
  for (double v : values) squares += (v - mean) * (v - mean);
  // Dividing by n - 1 gives the sample deviation: 98, 100 and 102 have squares of 8, so sd is 2
  // and the variation 2%.
  const double sd = std::sqrt(squares / static_cast<double>(n - 1));
  s.cv_percent = mean != 0.0 ? sd / mean * 100.0 : 0.0;
  return s;
}

namespace {

// The nearest-rank percentile of sorted values, 0 <= q <= 1.
double percentile(const std::vector<double>& sorted, double q) {
  // The cast truncates: ten values at q = 0.9 give 8.1, so index 8. An empty vector would wrap
  // size() - 1.
  const std::size_t i =
      static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1));
  return sorted[i];
}

// Passes per CPU second between two readings.
double rate(const PassReading& a, const PassReading& b) {
  return static_cast<double>(b.pass - a.pass) / (b.cpu_seconds - a.cpu_seconds);
}

}  // namespace

WindowFigures window_figures(const PassReadings& r) {
  WindowFigures f;
  if (r.count < 2) return f;
  const PassReading* p = r.readings;
  const PassReading& first = p[0];
  const PassReading& last = p[r.count - 1];

  std::vector<double> rates;
  std::size_t a = 0;
  for (std::size_t b = 1; b < r.count; ++b) {
    // A window closes at the first reading far enough from its start, and the next begins there.
    // Readings after the last full window join no rate.
    if (p[b].cpu_seconds - p[a].cpu_seconds >= kWindowSeconds) {
      rates.push_back(rate(p[a], p[b]));
      a = b;
    }
  }
  f.windows = static_cast<int>(rates.size());

  const double covered = p[a].cpu_seconds - first.cpu_seconds;
  const double per_window = f.windows > 0 ? covered / f.windows : 0.0;
  f.seconds_for_peak = kMinWindows * std::max(per_window, kWindowSeconds);

  if (f.windows >= kMinWindows) {
    std::sort(rates.begin(), rates.end());
    // A tenth of the windows, rounded up: 10 windows give 1, 11 give 2.
    const std::size_t fastest = (rates.size() + 9) / 10;
    double sum = 0.0;
    for (std::size_t i = rates.size() - fastest; i < rates.size(); ++i) {
      sum += rates[i];
    }
    f.peak_rate = sum / static_cast<double>(fastest);
    f.low_high_ratio = percentile(rates, 0.1) / percentile(rates, 0.9);
    f.disturbed = f.low_high_ratio < kDisturbedRatio;
  }

  // The last third of the run's CPU time against its first third.
  if (f.windows >= 3) {
    const double total = last.cpu_seconds - first.cpu_seconds;
    // Stops at the last reading at the latest, since that one lies at the full total.
    std::size_t i1 = 1;
    while (p[i1].cpu_seconds - first.cpu_seconds < total / 3.0) ++i1;
    std::size_t i2 = r.count - 2;
    while (i2 > 0 &&
           p[i2].cpu_seconds - first.cpu_seconds > 2.0 * total / 3.0) {
      --i2;
    }
    // Both spans must be above zero, as rate divides by them. A trend of 0.9 means the last third
    // ran 10% slower.
    if (i1 < r.count && i2 < r.count - 1 &&
        p[i1].cpu_seconds > first.cpu_seconds &&
        last.cpu_seconds > p[i2].cpu_seconds) {
      f.trend = rate(p[i2], last) / rate(first, p[i1]);
    }
  }
  return f;
}
