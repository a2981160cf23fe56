// cpubench-timed's schedule: which runs there are to be, in what order,
// where, and how many more may follow; made once from the settings before
// anything runs, and read by the runs, their analysis and their reports.
#pragma once

#include <cstddef>
#include <vector>

#include "benchmark_info.h"
#include "run_settings.h"

// --reportable: the sustained spread (CV, percent) that a benchmark's runs
// are brought under, and the runs that may follow those asked for to do it.
constexpr double kReportableSpread = 3.5;
constexpr int kReportableMoreRuns = 5;

struct Schedule {
  std::vector<int> cpus;                         // --cpu, or empty
  int copies = 0;                                // copies at once, or 0
  std::vector<const BenchmarkInfo*> benchmarks;  // in the order they run
  // One pass over the benchmarks for each entry: a CPU to pin to, or -1.
  std::vector<int> each_cpu{-1};
  int repeat = 0;  // the runs asked for of each benchmark at each entry
  // Runs that may follow those, one at a time while the spread is too
  // wide: only --reportable in this process adds them.
  int more_runs = 0;
  // With copies: the CPUs that one copy runs alone on before a round, one
  // after the other, so that the scaling weighs each copy against its own
  // CPU (CPUs of one machine differ); empty for one copy alone, not
  // pinned.
  std::vector<int> alone_on;
};

// The schedule of these settings over the CPUs of --cpu, resolved (empty
// without it), where `allowed` CPUs may run this process.
Schedule make_schedule(const TimedOptions& o, const std::vector<int>& cpus,
                       std::size_t allowed);

// The runs asked for, as the progress line counts them.
std::size_t runs_asked(const Schedule& s);

// Room for every run, the ones that may be added and each copy's
// included, so that none is lost to a failed allocation later.
std::size_t runs_planned(const Schedule& s);

// The most runs of one benchmark at one entry.
int runs_at_most(const Schedule& s);

// Whether run i (from 1) of a benchmark goes ahead: every run asked for,
// and one past them only while the spread of those before is above
// kReportableSpread.
bool run_wanted(const Schedule& s, int i, double spread);
