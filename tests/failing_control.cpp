// Failure fixtures for the driver: a control unit whose CPU clock refuses
// every reading, and a malloc that always fails.  Each is linked with the
// real driver and benchmarks into a test executable.
#include <cstddef>

#include "benchmarks.h"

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
