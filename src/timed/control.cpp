// Control unit of cpubench-timed: passes go on until the benchmark has run
// for the chosen CPU seconds.
#include "benchmarks.h"
#include "process_clock.h"
#include "timed.h"

namespace {

double run_seconds = 10.0;
double start = 0.0;
bool awaiting_start = false;  // the next clock reading is the start
bool started = false;
unsigned long passes = 0;
CpuClock clock = read_process_cpu_seconds;

}  // namespace

void timed_control_set_seconds(double seconds) { run_seconds = seconds; }

unsigned long timed_control_passes() { return passes; }

void timed_control_set_clock(CpuClock c) { clock = c; }

void benchmark_wait_to_start(int /*kind*/) {
  awaiting_start = true;
  started = false;
  passes = 0;
}

// The benchmark's own first reading after the start hook is the start, so
// the seconds it measures are never fewer than those asked for.
int vormi_calling_thread_cpu_time(double& cpu_seconds) {
  const int status = clock(cpu_seconds);
  if (awaiting_start) {
    awaiting_start = false;
    started = status == 0;
    start = cpu_seconds;
  }
  return status;
}

int benchmark_time_to_stop(int /*kind*/) {
  ++passes;
  double now = 0.0;
  // Without a start, or a reading, the run cannot be timed: stop.
  if (!started || clock(now) != 0) return 1;
  return now - start >= run_seconds ? 1 : 0;
}

double dtime() { return read_wall_seconds(); }
