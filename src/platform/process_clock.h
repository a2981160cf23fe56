// The process's CPU time and the wall clock, shared by the control units.
#pragma once

#include <sys/resource.h>
#include <sys/time.h>
#include <time.h>

// User plus system CPU seconds of the whole process, not only the calling
// thread.  Returns 0 when stored, -1 when the system refuses the reading
// (cpu_seconds is then left as it was).
inline int read_process_cpu_seconds(double& cpu_seconds) {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return -1;
  cpu_seconds = (static_cast<double>(usage.ru_utime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec) / 1e6) +
                (static_cast<double>(usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_stime.tv_usec) / 1e6);
  return 0;
}

// Seconds of the system's monotonic clock, the same in every process: what
// a run took in the time of the world, beside its CPU time.
inline double read_monotonic_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Wall-clock seconds since the epoch.
inline double read_wall_seconds() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}
