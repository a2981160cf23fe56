// A control unit for tests, linked in place of the default one, and the
// malloc/free wrappers of the runs test.
#pragma once

#include <cstddef>

#include "dhrystone.h"

struct Probe {
  // Settings.
  int passes = 1;          // passes per benchmark run
  int refuse_reading = 0;  // refuse the CPU-clock reading with this number
  const double* script = nullptr;  // readings to return instead of the clock
  // Observations.
  int readings = 0;          // CPU-clock readings so far
  int stop_calls = 0;        // benchmark_time_to_stop calls in this run
  long faults_in_pass = -1;  // page faults from start hook to first stop hook
};

extern Probe probe;

// Allocation: fail the malloc call with this number (0 = none).
struct Heap {
  int fail_call = 0;
  int calls = 0;
  void* allocated[2] = {nullptr, nullptr};  // first two blocks of the run
  Record freed[2] = {};                     // their content when freed
  int freed_count = 0;
  bool watching = false;
};

extern Heap heap;
