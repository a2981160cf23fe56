// cpubench-timed --sweep: each step's figures, computed once from the
// results of its runs, for the text and the JSON alike.
#pragma once

#include <cmath>
#include <vector>

#include "benchmark_info.h"
#include "results.h"
#include "sweep.h"

// One benchmark at one step.
struct StepFigures {
  const BenchmarkInfo* benchmark = nullptr;
  int runs = 0;
  int checked = 0;
  double score = NAN;          // the median of its checked runs
  double score_per_mhz = NAN;  // over the step's requested MHz
  // With --energy: the medians over its runs with the battery's net
  // figures, and how many had them.
  int energy_measured = 0;
  double joules_per_pass = NAN;
  double score_per_watt = NAN;
  int limit_events = 0;  // seen wholly within its runs
};

struct StepResult {
  const SweepStep* step = nullptr;
  std::vector<StepFigures> benchmarks;  // in the order they ran
};

struct SweepResult {
  const Sweep* sweep = nullptr;
  std::vector<StepResult> steps;  // as Sweep::steps
  bool energy = false;
};

SweepResult sweep_results(const Sweep& s, const Results& results,
                          const std::vector<const BenchmarkInfo*>& benchmarks);
