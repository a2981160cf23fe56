// Benchmark entry points and the control seam they call.
//
// The control hooks and the CPU clock live in their own unit, so that another
// control unit (a timed one, or a probe for tests) can be linked in place of
// the default one without touching the benchmarks.
#pragma once

// Keeps a measured procedure a real, separate call in every optimised build:
// no inlining, cloning, or interprocedural constant or side-effect analysis.
// GCC says this with one attribute.  Clang has no such attribute; a weak
// definition is one the linker may replace, so Clang can neither inline it
// nor infer anything about its body (purity, constant results) at call sites.
#if defined(__clang__)
#define CPUBENCH_MEASURED __attribute__((noinline, weak))
#elif defined(__GNUC__)
#define CPUBENCH_MEASURED __attribute__((noipa))
#else
#define CPUBENCH_MEASURED
#endif

// Benchmark kinds passed to the control hooks.
enum { BENCH_WHETSTONE = 0, BENCH_DHRYSTONE = 1 };

// Units of work in one Whetstone pass.  The score, units per CPU second, is
// a rating in KIPS; from 1000 up it is printed in MIPS.
constexpr double WHETSTONE_UNITS_PER_PASS = 100000.0;

// Benchmark status: 0 means the result stands; a positive value means the
// run was too short and its result is to be ignored; a negative value means
// the benchmark could not run at all, and it printed no score.
enum {
  BENCH_OK = 0,
  BENCH_NO_CLOCK = -1,   // a CPU-clock reading was refused
  BENCH_NO_MEMORY = -2,  // the Dhrystone records could not be allocated
};

int whetstone(double& flops, double& cpu_seconds, double min_seconds);
int dhrystone(double& vax_mips, double& runs, double& cpu_seconds,
              double min_seconds);

// Control hooks: called once before a benchmark's first clock reading, and
// after every pass (nonzero = stop, 0 = run another pass).
void benchmark_wait_to_start(int kind);
int benchmark_time_to_stop(int kind);

// The process's user plus system CPU time in seconds.  Returns 0 when the
// reading is stored, -1 when the system refuses it (the output is untouched).
int vormi_calling_thread_cpu_time(double& cpu_seconds);

// Wall-clock seconds since the epoch.
double dtime();

// Whetstone result sink: every module stores its final value here, and the
// run reads its seed back from element 11.
extern double extern_array[12];

void pa(double* e, double t, double t2);
void po(double* e, long j, long k, long l);
void p3(double* x, double* y, double* z, double t, double t1, double t2);
