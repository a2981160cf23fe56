// Double-precision Whetstone: eight modules per pass, 100000 units of work.
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "benchmarks.h"
#include "prefault.h"

CPUBENCH_PLACED_UNIT;

double extern_array[12];

namespace {

constexpr double t = 0.49999975;
constexpr double t1 = 0.50000025;
constexpr double t2 = 2.0;

// Results and seeds pass through volatile accesses so that no build, even
// one that sees the whole program, can assume or drop them.
CPUBENCH_PLACED void sink(int index, double value) {
  static_cast<volatile double*>(extern_array)[index] = value;
}

CPUBENCH_PLACED double seed() {
  return static_cast<volatile double*>(extern_array)[11];
}

using Math = double (*)(double);

// Faults in, before the clock starts, what the pass will use: the maths
// library's code and tables, this program's code, its writable pages (the
// control unit's state among them), the sink for writing.
// A first call of each function also binds it, on values the compiler
// cannot know.
CPUBENCH_PLACED void warm_up() {
  for (Math f : {Math{std::sin}, Math{std::cos}, Math{std::atan},
                 Math{std::log}, Math{std::exp}, Math{std::sqrt}}) {
    map_readonly_pages_of(address_of(f));
  }
  map_readonly_pages_of(address_of(&pa));
  write_writable_pages_of(address_of(&pa));
  volatile double v = seed() * 0.5;
  v = std::sin(v) + std::cos(v) + std::atan(v);
  v = std::sqrt(std::exp(std::log(v + 1.0)));
  for (int i = 0; i < 12; ++i) sink(i, extern_array[i]);  // touch for writing
}

}  // namespace

// Each module is a call of its own, so that a profile can count each
// module's work, and no module's values are known where another is built.
#if defined(__clang__)
#define CPUBENCH_MODULE __attribute__((noinline)) CPUBENCH_PLACED
#elif defined(__GNUC__)
#define CPUBENCH_MODULE __attribute__((noipa)) CPUBENCH_PLACED
#else
#define CPUBENCH_MODULE
#endif

// Module 1: array elements.
CPUBENCH_MODULE static void module_1(double* e1) {
  double x0 = 1.0, x1 = -1.0, x2 = -1.0, x3 = -1.0;
  for (int i = 0; i < 120000; ++i) {
    x0 = (x0 + x1 + x2 - x3) * t;
    x1 = (x0 + x1 - x2 + x3) * t;
    x2 = (x0 - x1 + x2 + x3) * t;
    x3 = (-x0 + x1 + x2 + x3) * t;
  }
  e1[0] = x0;
  e1[1] = x1;
  e1[2] = x2;
  e1[3] = x3;
  sink(0, x0);
  sink(1, x1);
  sink(2, x2);
  sink(3, x3);
}

// Module 2: array as parameter.
CPUBENCH_MODULE static void module_2(double* e1) {
  for (int i = 0; i < 14000; ++i) pa(e1, t, t2);
  sink(4, e1[0]);
}

// Module 3: conditional jumps, seeded at run time.
CPUBENCH_MODULE static void module_3() {
  const int s = static_cast<int>(seed());
  int p = s, q = s, r;
  for (int i = 0; i < 345000; ++i) {
    r = p == 1 ? s : q;
    p = q > 2 ? s : 1;
    q = r > 0 ? s : 1;
  }
  sink(5, static_cast<double>(p));
}

// Module 4: integer arithmetic.
CPUBENCH_MODULE static void module_4(double* e1) {
  int j = static_cast<int>(e1[0]), k = 2, l = 3;
  for (int i = 0; i < 210000; ++i) {
    j = j * (k - j) * (l - k);
    k = l * k - (l - j) * k;
    l = (l - k) * (k + j);
    e1[l & 3] = static_cast<double>(j + k + l);
    e1[k & 3] = static_cast<double>(j * k * l);
  }
  sink(6, e1[0]);
}

// Module 5: trigonometric functions.
CPUBENCH_MODULE static void module_5() {
  double x = 0.5, y = 0.5;
  for (int i = 0; i < 31999; ++i) {
    x = t * std::atan(t2 * std::sin(x) * std::cos(x) /
                      (std::cos(x + y) + std::cos(x - y) - 1.0));
    y = t * std::atan(t2 * std::sin(y) * std::cos(y) /
                      (std::cos(x + y) + std::cos(x - y) - 1.0));
  }
  sink(7, x);
}

// Module 6: procedure calls.
CPUBENCH_MODULE static void module_6() {
  double x = 1.0, y = 1.0, z = 1.0;
  for (int i = 0; i < 899000; ++i) p3(&x, &y, &z, t, t1, t2);
  sink(8, x);
}

// Module 7: array references.
CPUBENCH_MODULE static void module_7(double* e1) {
  e1[0] = 1.0;
  e1[1] = 2.0;
  e1[2] = 3.0;
  for (int i = 0; i < 616000; ++i) po(e1, 0, 1, 2);
  sink(9, e1[0]);
}

// Module 8: standard functions.
CPUBENCH_MODULE static void module_8() {
  double x = 0.75;
  for (int i = 0; i < 93000; ++i) x = std::sqrt(std::exp(std::log(x) / t1));
  sink(10, x);
}

CPUBENCH_PLACED static void pass(double* e1) {
  module_1(e1);
  module_2(e1);
  module_3();
  module_4(e1);
  module_5();
  module_6();
  module_7(e1);
  module_8();
}

CPUBENCH_MEASURED void pa(double* e, double t, double t2) {
  for (int i = 0; i < 6; ++i) {
    e[0] = (e[0] + e[1] + e[2] - e[3]) * t;
    e[1] = (e[0] + e[1] - e[2] + e[3]) * t;
    e[2] = (e[0] - e[1] + e[2] + e[3]) * t;
    e[3] = (-e[0] + e[1] + e[2] + e[3]) / t2;
  }
}

CPUBENCH_MEASURED void po(double* e, long j, long k, long l) {
  e[j] = e[k];
  e[k] = e[l];
  e[l] = e[j];
}

CPUBENCH_MEASURED void p3(double* x, double* y, double* z, double t, double t1,
                          double t2) {
  *x = *y;
  *y = *z;
  *x = t * (*x + *y);
  *y = t1 * (*x + *y);
  *z = (*x + *y) / t2;
}

CPUBENCH_PLACED int whetstone(double& flops, double& cpu_seconds,
                              double /*min_seconds*/) {
  double e1[4] = {0.0, 0.0, 0.0, 0.0};
  extern_array[11] = 1.0;
  warm_up();

  double start = 0.0;
  double end = 0.0;
  benchmark_wait_to_start(BENCH_WHETSTONE);
  const int started = vormi_calling_thread_cpu_time(start);
  int n = 0;
  do {
    pass(e1);
    ++n;
  } while (benchmark_time_to_stop(BENCH_WHETSTONE) == 0);
  const int stopped = vormi_calling_thread_cpu_time(end);
  if (started != 0 || stopped != 0) return BENCH_NO_CLOCK;

  cpu_seconds = end - start;
  const double score =
      static_cast<double>(n) * WHETSTONE_UNITS_PER_PASS / (end - start);
  if (score >= 1000.0) {
    std::printf("C Converted Double Precision Whetstones: %.1f MIPS\n",
                score / 1000.0);
  } else {
    std::printf("C Converted Double Precision Whetstones: %.1f KIPS\n", score);
  }
  flops = score * 1000.0;
  return BENCH_OK;
}
