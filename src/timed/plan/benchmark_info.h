// The two benchmarks as cpubench-timed knows them.
#pragma once

#include <string>

struct BenchmarkInfo {
  int kind;           // BENCH_WHETSTONE or BENCH_DHRYSTONE
  const char* name;   // on the command line and in JSON
  const char* title;  // for people
  const char* unit;
  double unit_per_pass;  // the score of one pass per CPU second
};

// In the order they run.
extern const BenchmarkInfo timed_benchmarks[2];

// The benchmark of that name, or null.
const BenchmarkInfo* find_benchmark(const std::string& name);
