// Control unit of cpubench-timed: passes go on until the benchmark has run
// for the chosen CPU seconds, or until a stop is asked for; the CPU-clock
// reading that decides it is also kept, one store per pass, for the window
// figures computed after the run.
#include "control.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "benchmarks.h"
#include "process_clock.h"

namespace {

double run_seconds = 10.0;
double start = 0.0;
bool awaiting_start = false;  // the next clock reading is the start
bool started = false;
bool clock_refused = false;  // a reading of this run was refused
double last = 0.0;           // the latest CPU-clock reading of the run
double wall_start = 0.0;
double wall_end = 0.0;
unsigned long passes = 0;
CpuClock read_clock = read_process_cpu_seconds;
volatile std::sig_atomic_t stop_asked = 0;

// Readings after every stride-th pass; when the buffer fills, every second
// one goes and the stride doubles, so a run of any length fits.
PassReading* readings = nullptr;
std::size_t capacity = 0;
std::size_t count = 0;
unsigned long stride = 1;

double origin = 0.0;
double last_mark = 0.0;  // CPU seconds at the run's latest wall mark

// `last`: the run's final pass, kept whatever the stride.  A kept reading
// gets a wall mark when a window has passed since the last one; `wall` is
// the mark already read at the run's start and end.
void record(unsigned long pass, double cpu_seconds, bool last, double wall) {
  if (capacity == 0 || (pass % stride != 0 && !last)) return;
  if (count == capacity) {
    // Keep the readings at multiples of twice the stride: 0, 2s, 4s, ...
    for (std::size_t i = 0; 2 * i < count; ++i) readings[i] = readings[2 * i];
    count = (count + 1) / 2;
    stride *= 2;
    if (pass % stride != 0 && !last) return;
  }
  if (std::isnan(wall) && cpu_seconds - last_mark >= kWindowSeconds) {
    wall = read_monotonic_seconds();
  }
  if (!std::isnan(wall)) last_mark = cpu_seconds;
  readings[count++] = PassReading{pass, cpu_seconds, wall};
}

}  // namespace

bool timed_control_reserve(std::size_t readings_capacity) {
  std::free(readings);
  readings = static_cast<PassReading*>(
      std::calloc(readings_capacity, sizeof(PassReading)));
  capacity = readings != nullptr ? readings_capacity : 0;
  count = 0;
  if (readings == nullptr) return false;
  // Write to every page now, so that the first pass over them faults
  // nothing.  (A plain memset of zeros after calloc may be dropped by the
  // compiler; these writes through a volatile pointer may not.)
  const long page = sysconf(_SC_PAGESIZE);
  const std::size_t step = page > 0 ? static_cast<std::size_t>(page) : 4096;
  volatile unsigned char* bytes = reinterpret_cast<unsigned char*>(readings);
  const std::size_t size = readings_capacity * sizeof(PassReading);
  for (std::size_t i = 0; i < size; i += step) bytes[i] = 0;
  if (size > 0) bytes[size - 1] = 0;
  return true;
}

void timed_control_set_seconds(double seconds) { run_seconds = seconds; }

void timed_control_set_origin(double monotonic_seconds) {
  origin = monotonic_seconds;
}

double timed_control_origin() { return origin; }

void timed_control_set_clock(CpuClock c) { read_clock = c; }

void timed_control_ask_stop(bool stop) { stop_asked = stop ? 1 : 0; }

unsigned long timed_control_passes() { return passes; }

bool timed_control_clock_refused() { return clock_refused; }

RunSpan timed_control_span() {
  return RunSpan{last - start, wall_start, wall_end};
}

PassReadings timed_control_readings() {
  return PassReadings{readings, count, stride};
}

void benchmark_wait_to_start(int /*kind*/) {
  // The first reading of the monotonic clock maps the kernel's time page:
  // here, not inside the timed region.
  wall_start = read_monotonic_seconds();
  awaiting_start = true;
  started = false;
  clock_refused = false;
  passes = 0;
  count = 0;
  stride = 1;
}

// The benchmark's own first reading after the start hook is the start, so
// the seconds it measures are never fewer than those asked for.
int vormi_calling_thread_cpu_time(double& cpu_seconds) {
  const int status = read_clock(cpu_seconds);
  if (status != 0) clock_refused = true;
  if (awaiting_start) {
    awaiting_start = false;
    started = status == 0;
    start = last = cpu_seconds;
    wall_start = wall_end = read_monotonic_seconds();
    if (started) record(0, start, false, wall_start);
  }
  return status;
}

int benchmark_time_to_stop(int /*kind*/) {
  ++passes;
  double now = 0.0;
  // Without a start, or a reading, the run cannot be timed: stop.
  if (!started) return 1;
  if (read_clock(now) != 0) {
    clock_refused = true;
    return 1;
  }
  const int stop = stop_asked || now - start >= run_seconds ? 1 : 0;
  if (stop == 1) wall_end = read_monotonic_seconds();
  record(passes, now, stop == 1, stop == 1 ? wall_end : NAN);
  last = now;
  return stop;
}

double dtime() { return read_wall_seconds(); }
