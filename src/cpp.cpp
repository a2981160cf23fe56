// Default control unit: every benchmark starts at once and stops after its
// first pass; the CPU clock is the whole process's user plus system time.
#include <sys/resource.h>
#include <sys/time.h>

#include "benchmarks.h"

void benchmark_wait_to_start(int /*kind*/) {}

int benchmark_time_to_stop(int /*kind*/) {
  // One counter for the whole process: the first million calls say stop.
  static int i = 0;
  const int v = i;
  i = v + 1;
  return static_cast<double>(v) < 1000000.0 ? 1 : 0;
}

int vormi_calling_thread_cpu_time(double& cpu_seconds) {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return -1;
  cpu_seconds = (static_cast<double>(usage.ru_utime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec) / 1e6) +
                (static_cast<double>(usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_stime.tv_usec) / 1e6);
  return 0;
}

double dtime() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}
