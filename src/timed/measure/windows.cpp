// cpubench-timed: window figures from the readings after every pass.
#include "windows.h"

#include <algorithm>
#include <vector>

namespace {

// Passes per CPU second between two readings.
double rate(const PassReading& a, const PassReading& b) {
  return static_cast<double>(b.pass - a.pass) / (b.cpu_seconds - a.cpu_seconds);
}

// The nearest-rank percentile of sorted values, 0 <= q <= 1: the index is
// rounded down, so the 10th percentile of 50 windows is the 5th slowest.
double percentile(const std::vector<double>& sorted, double q) {
  const std::size_t i =
      static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1));
  return sorted[i];
}

struct Windows {
  std::vector<double> rates;  // passes per second of each window, in order
  double covered = 0.0;       // CPU seconds from the start to the last window
};

// Cuts the run into windows of whole passes, each at least kWindowSeconds.
Windows cut_windows(const PassReadings& r) {
  Windows w;
  const PassReading* p = r.readings;
  std::size_t a = 0;
  for (std::size_t b = 1; b < r.count; ++b) {
    if (p[b].cpu_seconds - p[a].cpu_seconds >= kWindowSeconds) {
      w.rates.push_back(rate(p[a], p[b]));
      a = b;
    }
  }
  w.covered = p[a].cpu_seconds - p[0].cpu_seconds;
  return w;
}

// The peak is the mean of the fastest tenth of the windows (rounded up, so
// that at least one counts); the disturbance ratio compares the slow and
// the fast ends of the distribution.
void peak_figures(std::vector<double> rates, WindowFigures& f) {
  std::sort(rates.begin(), rates.end());
  const std::size_t fastest = (rates.size() + 9) / 10;
  double sum = 0.0;
  for (std::size_t i = rates.size() - fastest; i < rates.size(); ++i) {
    sum += rates[i];
  }
  f.peak_rate = sum / static_cast<double>(fastest);
  f.low_high_ratio = percentile(rates, 0.1) / percentile(rates, 0.9);
  f.disturbed = *f.low_high_ratio < kDisturbedRatio;
}

// The rate over the last third of the run's CPU time against the rate over
// its first third, each from whole passes; none where a third has none.
std::optional<double> trend_of(const PassReadings& r) {
  const PassReading* p = r.readings;
  const PassReading& first = p[0];
  const PassReading& last = p[r.count - 1];
  const double total = last.cpu_seconds - first.cpu_seconds;
  std::size_t i1 = 1;
  while (p[i1].cpu_seconds - first.cpu_seconds < total / 3.0) ++i1;
  std::size_t i2 = r.count - 2;
  while (i2 > 0 && p[i2].cpu_seconds - first.cpu_seconds > 2.0 * total / 3.0) {
    --i2;
  }
  if (i1 < r.count && i2 < r.count - 1 &&
      p[i1].cpu_seconds > first.cpu_seconds &&
      last.cpu_seconds > p[i2].cpu_seconds) {
    return rate(p[i2], last) / rate(first, p[i1]);
  }
  return std::nullopt;
}

// Rounded up to two significant digits, so that a report that prints it
// in full never suggests less than was computed.
double round_up_two_digits(double v) {
  const double scale = std::pow(10.0, std::floor(std::log10(v)) - 1.0);
  return std::ceil(v / scale - 1e-9) * scale;
}

}  // namespace

double seconds_for_windows(double per_window) {
  // One window more than needed, since the last may be cut short, and a
  // tenth more time for passes that vary.
  const double seconds =
      1.1 * (kMinWindows + 1) * std::max(per_window, kWindowSeconds);
  return std::min(round_up_two_digits(seconds), kMaxSeconds);
}

WindowFigures window_figures(const PassReadings& r) {
  WindowFigures f;
  if (r.count < 2) return f;
  const Windows w = cut_windows(r);
  f.windows = static_cast<int>(w.rates.size());
  const double per_window = f.windows > 0 ? w.covered / f.windows : 0.0;
  f.seconds_for_peak = seconds_for_windows(per_window);
  if (f.windows >= kMinWindows) peak_figures(w.rates, f);
  if (f.windows >= 3) f.trend = trend_of(r);
  return f;
}
