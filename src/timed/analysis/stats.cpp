// cpubench-timed: statistics over runs.
#include "stats.h"

#include <algorithm>
#include <cmath>

// The values are taken by copy, so sorting them leaves the caller's order alone.
Spread spread_of(std::vector<double> values) {
  Spread s;
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  s.min = values.front();
  s.max = values.back();
  // With 1, 2, 4 and 9 the median is (2 + 4) / 2 = 3.
  s.median =
      n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
  if (n < 2) return s;
  double mean = 0.0;
  for (double v : values) mean += v;
  mean /= static_cast<double>(n);
  double squares = 0.0;
  for (double v : values) squares += (v - mean) * (v - mean);
  const double sd = std::sqrt(squares / static_cast<double>(n - 1));
  // For 2, 4 and 6 this is 2 / 4, or 50 %. A zero mean gives 0 instead of a division by zero.
  s.cv_percent = mean != 0.0 ? sd / mean * 100.0 : 0.0;
  return s;
}
