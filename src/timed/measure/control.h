// cpubench-timed's control unit: after benchmark_wait_to_start,
// benchmark_time_to_stop answers "another pass" until the chosen CPU
// seconds have passed since the benchmark's own first clock reading, or
// until a stop is asked for.  The reading after every pass is kept for the
// window figures computed after the run.
#pragma once

#include <cmath>
#include <cstddef>

void timed_control_set_seconds(double seconds);
unsigned long timed_control_passes();  // passes of the latest run

// The latest run between its start reading and its last one, in CPU time
// and in the monotonic clock's time (one reading at each end).
struct RunSpan {
  double cpu_seconds;
  double wall_start;  // monotonic seconds, comparable between processes
  double wall_end;
};
RunSpan timed_control_span();

// A CPU-clock reading of the latest run was refused, at its start, after a
// pass or at its end: the run has no score.
bool timed_control_clock_refused();

// Safe in a signal handler: the current run stops after its pass.
void timed_control_ask_stop(bool stop = true);  // false withdraws it

// The clock the control unit reads (the process's CPU time unless a test
// scripts it); returns 0 when the reading is stored.
using CpuClock = int (*)(double& cpu_seconds);
void timed_control_set_clock(CpuClock clock);

// The CPU-clock reading after a pass (pass 0: the start of the run), and
// a mark of the monotonic clock beside it once a window: NaN between.
struct PassReading {
  unsigned long pass;
  double cpu_seconds;
  double wall = NAN;
};

// The CPU seconds of a window: the window figures cut a run into windows
// of at least this much, and the monotonic clock is marked once a window;
// one reading of about 25 ns a window keeps the cost inside the run far
// below 0.001 %.
constexpr double kWindowSeconds = 0.010;

// The origin of the time axis that the marks of every run share (the
// program's start; copies inherit it), in monotonic seconds.
void timed_control_set_origin(double monotonic_seconds);
double timed_control_origin();

// The readings of the latest run, in pass order: the start, then one
// after every stride-th pass.
struct PassReadings {
  const PassReading* readings;
  std::size_t count;
  unsigned long stride;
};
PassReadings timed_control_readings();

// Reserves, before any run, room for this many readings; a run that makes
// more keeps every second one, as often as needed.  False when there is no
// memory for them.
constexpr std::size_t kReadingsCapacity = 1 << 16;
bool timed_control_reserve(std::size_t capacity);
