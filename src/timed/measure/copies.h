// cpubench-timed: copies of a benchmark run at once, each in a process of
// its own.
#pragma once

#include <vector>

#include "benchmark_info.h"
#include "options.h"
#include "run.h"

// Runs `copies` copies of the benchmark at once, copy i pinned to
// cpus[i % size] unless `cpus` is empty, and adds their runs.  False when
// no process could be started.
bool run_copies(const BenchmarkInfo& benchmark, int round, int copies,
                const std::vector<int>& cpus, const TimedOptions& options,
                std::vector<TimedRun>& runs);
