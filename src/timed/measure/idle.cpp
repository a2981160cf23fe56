// The idle baseline's sleep, in steps: a caught signal cuts nanosleep
// short, and the loop then tells one that stops the runs from a wake-up
// to sleep on, by the monotonic clock rather than the time left.
#include "idle.h"

#include <ctime>

#include "control.h"
#include "process_clock.h"
#include "signals.h"

Span idle_baseline(double seconds) {
  Span span;
  if (seconds <= 0.0) return span;
  const double origin = timed_control_origin();
  span.start = read_monotonic_seconds() - origin;
  const double until = span.start + seconds;
  for (;;) {
    const double left = until - (read_monotonic_seconds() - origin);
    if (left <= 0.0 || caught_signal() != 0) break;
    timespec pause{};
    pause.tv_sec = static_cast<time_t>(left);
    pause.tv_nsec =
        static_cast<long>((left - static_cast<double>(pause.tv_sec)) * 1e9);
    nanosleep(&pause, nullptr);
  }
  span.end = read_monotonic_seconds() - origin;
  return span;
}
