// cpubench-timed: summary statistics of a set of values.
#pragma once

#include <vector>

struct Spread {
  double median = 0.0;
  double min = 0.0;
  double max = 0.0;
  double cv_percent = 0.0;  // sample standard deviation over the mean
};

// Summary statistics of at least one value.
Spread spread_of(std::vector<double> values);
