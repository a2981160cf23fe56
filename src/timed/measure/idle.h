// The idle baseline: the program asleep while the sampler alone reads the
// gauge, on the CPUs online as the runs will have them.
#pragma once

#include <cmath>

// Its span on the time axis (seconds from timed_control_origin()), NaN
// for none.
struct Span {
  double start = NAN;
  double end = NAN;
};

// Sleeps `seconds` (none at 0 or below); a signal ends it early, and the
// runs do not start.
Span idle_baseline(double seconds);
