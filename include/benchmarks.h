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
#define CPUBENCH_MEASURED __attribute__((noinline, weak)) CPUBENCH_PLACED
#elif defined(__GNUC__)
#define CPUBENCH_MEASURED __attribute__((noipa)) CPUBENCH_PLACED
#else
#define CPUBENCH_MEASURED
#endif

// The benchmark units place their code themselves, so that its speed is
// the compiler's and not the linker's: where a function lands moves the
// cache lines, cache sets and predictor entries of its loops and branches,
// and a linker puts it wherever the rest of the program leaves room.
// - Every function of the benchmark units (the measured procedures, the
//   modules, the driver loops, and the runs around them) is defined
//   CPUBENCH_PLACED, in the section "cpubench_text".  No linker script of
//   GNU ld or LLD names it, so each links it as a section of its own,
//   whole: the units' code in the order of the objects (whetstone,
//   dhrystone, dhrystone2), each unit's functions as its compiler laid
//   them out, with no other code between them, whatever else the program
//   holds and however a layout seed shuffles the ".text.*" sections.
// - CPUBENCH_PLACED_UNIT, once at the top of each unit, before any
//   function, starts the unit's part of that section on a page: every
//   offset of its code within a page, and so within a cache line, is the
//   same in every program of one compiler and flags.  (It only raises the
//   section's alignment: at the start of the section it emits no padding.)
// Where the section is, bench/layouts reports, and
// tests/build/placement_test.py checks.
#if defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
#define CPUBENCH_PLACED __attribute__((section("cpubench_text")))
#define CPUBENCH_PLACED_UNIT                                            \
  asm(".pushsection cpubench_text,\"ax\",%progbits\n\t.balign 4096\n\t" \
      ".popsection")
#else
#define CPUBENCH_PLACED
#define CPUBENCH_PLACED_UNIT static_assert(true, "")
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
