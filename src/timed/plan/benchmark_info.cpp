// cpubench-timed: the benchmarks' names, units and the score of one pass.
#include "benchmark_info.h"

#include "benchmarks.h"
#include "dhrystone.h"

// cpubench-timed gives Whetstone scores in MIPS (a pass's units are KIPS
// seconds), Dhrystone scores in VAX MIPS.
const BenchmarkInfo timed_benchmarks[2] = {
    {BENCH_WHETSTONE, "whetstone", "Whetstone", "MIPS",
     WHETSTONE_UNITS_PER_PASS / 1000.0},
    {BENCH_DHRYSTONE, "dhrystone", "Dhrystone", "VAX MIPS",
     DHRYSTONE_RUNS_PER_PASS / DHRYSTONES_PER_VAX_MIPS},
};

const BenchmarkInfo* find_benchmark(const std::string& name) {
  for (const BenchmarkInfo& b : timed_benchmarks) {
    if (name == b.name) return &b;
  }
  return nullptr;
}
