// cpubench-timed: copies of a benchmark run at once, each in a process of
// its own.
#pragma once

#include <string>
#include <vector>

#include "benchmark_info.h"
#include "run.h"
#include "run_settings.h"

// Runs `copies` copies of the benchmark at once, copy i pinned to
// cpus[i % size] unless `cpus` is empty, and adds their runs; the
// benchmark's own lines of each copy are written to stdout, in the copies'
// order, when the last has ended.  False when no process could be started.
bool run_copies(const BenchmarkInfo& benchmark, int round, int copies,
                const std::vector<int>& cpus, const TimedOptions& options,
                std::vector<TimedRun>& runs);

// All of `text` into `fd`, over partial writes and interrupted ones: a
// copy's result may be longer than a pipe holds, and a signal may come
// while it waits for room.  False when a write fails.
bool write_all(int fd, const std::string& text);
// Everything until the end of `fd`, over interrupted reads; what came
// before a failed read.
std::string read_all(int fd);
