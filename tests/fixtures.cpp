// Failure fixtures, each linked with the real driver and benchmarks into a
// test executable: a control unit whose CPU clock refuses every reading, a
// malloc that always fails, and results corrupted after the clock stopped,
// as a broken FPU, compiler or emulator would leave them.
#include <sys/resource.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "benchmarks.h"
#include "dhrystone.h"
#include "process_clock.h"

#if defined(CPUBENCH_REFUSE_CLOCK)
void benchmark_wait_to_start(int /*kind*/) {}
int benchmark_time_to_stop(int /*kind*/) { return 1; }
int vormi_calling_thread_cpu_time(double& /*cpu_seconds*/) { return -1; }
double dtime() { return 0.0; }
#endif

#if defined(CPUBENCH_REFUSE_MEMORY)
// Only the references of this link's own objects reach it.
extern "C" void* __wrap_malloc(std::size_t /*size*/) { return nullptr; }
#endif

#if defined(CPUBENCH_WRONG_WHETSTONE)
// The default control unit's answers, and one Whetstone element off by a
// relative 1e-6 once the pass is done.
void benchmark_wait_to_start(int /*kind*/) {}
int benchmark_time_to_stop(int kind) {
  if (kind == BENCH_WHETSTONE) extern_array[7] *= 1.000001;
  return 1;
}
int vormi_calling_thread_cpu_time(double& cpu_seconds) {
  return read_process_cpu_seconds(cpu_seconds);
}
double dtime() { return 0.0; }
#endif

#if defined(CPUBENCH_WRONG_DHRYSTONE)
// The run frees its records after it kept its final state: spoil that.
extern "C" void __real_free(void* p);
extern "C" void __wrap_free(void* p) {
  if (dhrystone_final.passes != 0) dhrystone_final.glob.Int_Comp = 41;
  __real_free(p);
}
#endif

#if defined(CPUBENCH_WRONG_SECOND_RUNS)
// Every second run of each benchmark is spoilt after its clock stopped:
// Whetstone's as it prints its line, Dhrystone's as it frees its records,
// after it kept its final state.  (C functions: wrapping them holds with
// link-time optimisation too.)
bool spoil_this_whetstone_run() {
  static int whetstone_runs = 0;
  return ++whetstone_runs % 2 == 0;
}
extern "C" void __real_free(void* p);
extern "C" void __wrap_free(void* p) {
  static int frees = 0;  // two records a run
  if (dhrystone_final.passes != 0 && ++frees % 4 == 3) {
    dhrystone_final.glob.Int_Comp = 41;
  }
  __real_free(p);
}
#endif

#if defined(CPUBENCH_REFUSE_GETRUSAGE)
// The system refuses every reading of the process's CPU time.
extern "C" int __wrap_getrusage(int /*who*/, struct rusage* /*usage*/) {
  return -1;
}
#endif

#if defined(CPUBENCH_REFUSE_CALLOC)
extern "C" void* __wrap_calloc(std::size_t /*n*/, std::size_t /*size*/) {
  return nullptr;
}
#endif

#if defined(CPUBENCH_REFUSE_LARGE_NEW)
// Every allocation through operator new of a kilobyte or more fails, as
// under a tight memory limit.
void* operator new(std::size_t size) {
  if (size >= 1024) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t /*size*/) noexcept { std::free(p); }
#endif

#if defined(CPUBENCH_BROKEN_COPIES)
// Only in a copy (a process other than the first): Whetstone's results are
// spoilt as it prints its line, and Dhrystone is killed as it frees its
// records, as by a crash or the out-of-memory killer (SIGKILL: no
// sanitizer's handler turns it into an exit status).
#include <unistd.h>

#include <csignal>

static const pid_t first_process = getpid();

bool spoil_this_whetstone_run() { return getpid() != first_process; }
extern "C" void __real_free(void* p);
extern "C" void __wrap_free(void* p) {
  if (getpid() != first_process && dhrystone_final.passes != 0) {
    std::raise(SIGKILL);
  }
  __real_free(p);
}
#endif

#if defined(CPUBENCH_WRONG_SECOND_RUNS) || defined(CPUBENCH_BROKEN_COPIES)
// Whetstone prints its line after its clock stopped: a run to spoil gets
// one element off by a relative 1e-6 there.
extern "C" int __wrap_printf(const char* format, ...) {
  if (std::strncmp(format, "C Converted", 11) == 0 &&
      spoil_this_whetstone_run()) {
    extern_array[7] *= 1.000001;
  }
  va_list args;
  va_start(args, format);
  const int n = std::vprintf(format, args);
  va_end(args);
  return n;
}
#endif
