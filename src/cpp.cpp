// Default control unit: every benchmark starts at once and stops after its
// first pass; the CPU clock is the whole process's user plus system time.
#include "benchmarks.h"
#include "process_clock.h"

void benchmark_wait_to_start(int /*kind*/) {}

int benchmark_time_to_stop(int /*kind*/) {
  // One counter for the whole process: the first million calls say stop.
  static int i = 0;
  const int v = i;
  i = v + 1;
  return static_cast<double>(v) < 1000000.0 ? 1 : 0;
}

int vormi_calling_thread_cpu_time(double& cpu_seconds) {
  return read_process_cpu_seconds(cpu_seconds);
}

double dtime() { return read_wall_seconds(); }
