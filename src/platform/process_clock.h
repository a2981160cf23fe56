// The process's CPU time and the wall clock, shared by the control units.
#pragma once

#include <sys/resource.h>
#include <sys/time.h>
#include <time.h>

// A time of the system's clocks, in seconds.
inline double seconds_of(const timespec& ts) {
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}
inline double seconds_of(const timeval& tv) {
  return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

// User plus system CPU seconds of the whole process, not only the calling
// thread.  Returns 0 when stored, -1 when the system refuses the reading
// (cpu_seconds is then left as it was).
inline int read_process_cpu_seconds(double& cpu_seconds) {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return -1;
  cpu_seconds = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
  return 0;
}

// Seconds of one of clock_gettime's clocks (0 if it cannot be read).
inline double read_clock_seconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return seconds_of(ts);
}

// Seconds of the system's monotonic clock, the same in every process: what
// a run took in the time of the world, beside its CPU time.
inline double read_monotonic_seconds() {
  return read_clock_seconds(CLOCK_MONOTONIC);
}

// Wall-clock seconds since the epoch.
inline double read_wall_seconds() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return seconds_of(tv);
}
