// Test control unit: runs a chosen number of passes, can refuse a CPU-clock
// reading, and counts the page faults between the start hook and the first
// stop hook, that is during the start reading and the first pass.
#include <sys/resource.h>
#include <sys/time.h>

#include <cstdlib>
#include <cstring>

#include "probe.h"
#include "process_clock.h"

Probe probe;
Heap heap;

namespace {

long page_faults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt + u.ru_majflt;
}

long faults_at_start = 0;

}  // namespace

void benchmark_wait_to_start(int /*kind*/) {
  probe.stop_calls = 0;
  probe.faults_in_pass = -1;
  faults_at_start = page_faults();
}

int benchmark_time_to_stop(int /*kind*/) {
  if (++probe.stop_calls == 1) {
    probe.faults_in_pass = page_faults() - faults_at_start;
  }
  return probe.stop_calls >= probe.passes ? 1 : 0;
}

int vormi_calling_thread_cpu_time(double& cpu_seconds) {
  const int n = ++probe.readings;
  if (n == probe.refuse_reading) return -1;
  if (probe.script != nullptr) {
    cpu_seconds = probe.script[n - 1];
    return 0;
  }
  return read_process_cpu_seconds(cpu_seconds);
}

double dtime() { return 0.0; }

// Only references from the objects of this link reach these wrappers.
extern "C" void* __real_malloc(std::size_t size);
extern "C" void __real_free(void* p);

extern "C" void* __wrap_malloc(std::size_t size) {
  if (!heap.watching) return __real_malloc(size);
  const int call = ++heap.calls;
  if (call == heap.fail_call) return nullptr;
  void* p = __real_malloc(size);
  if (call <= 2) heap.allocated[call - 1] = p;
  return p;
}

extern "C" void __wrap_free(void* p) {
  if (heap.watching && p != nullptr) {
    for (int i = 0; i < 2; ++i) {
      if (p == heap.allocated[i]) {
        std::memcpy(&heap.freed[i], p, sizeof(Record));
        ++heap.freed_count;
      }
    }
  }
  __real_free(p);
}
