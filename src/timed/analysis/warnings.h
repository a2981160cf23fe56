// cpubench-timed: what a reader of the figures should be warned of, as a
// kind and its numbers, decided once after the runs; the reports word them
// (report/words.h).
#pragma once

#include <optional>
#include <vector>

#include "evidence.h"
#include "run.h"
#include "summary.h"

// Each kind uses the fields that its comment names; the others stay at
// their defaults.
enum WarningKind : int {
  // `count` checked runs had a CPU share below `limit` (kSharedCpu).
  WARNING_SHARED_CPU,
  // `count` checked runs moved to another CPU while they ran.
  WARNING_MOVED,
  // The sustained or the peak scores spread by more than `limit` %
  // (kUnstablePercent); `sustained_spread` and `peak_spread` are their
  // spreads, where there is one.
  WARNING_UNSTABLE,
  // `count` counted runs were disturbed: their slowest tenth of windows
  // ran below `limit` % of the fastest tenth.
  WARNING_DISTURBED,
  // Run `run`'s rate fell `percent` % from its first third to its last;
  // `cpu_share` is its CPU share and `evidence` what the sensors saw.
  WARNING_SLOWDOWN,
  // `count` copies shared `cpus` CPUs: together they give what those CPUs
  // give.
  WARNING_COPIES_SHARED_CPUS,
  // Copy `copy` moved from CPU `from_cpu` to `to_cpu`.
  WARNING_COPY_MOVED,
};

struct Warning {
  WarningKind kind = WARNING_SHARED_CPU;
  const BenchmarkInfo* benchmark = nullptr;
  int count = 0;
  double limit = 0.0;
  std::optional<double> sustained_spread;
  std::optional<double> peak_spread;
  int run = -1;
  double percent = 0.0;
  double cpu_share = 0.0;
  Evidence evidence;
  int cpus = 0;
  int copy = -1;
  int from_cpu = -1;
  int to_cpu = -1;
};

// Below one benchmark's runs: the checked runs among `runs` that shared
// their CPU, and those that moved.
std::vector<Warning> run_warnings(const BenchmarkInfo& benchmark,
                                  const std::vector<const TimedRun*>& runs);

// Below its figures: scores that spread, disturbed runs, and a rate that
// fell, beside `slowest`, what the sensors saw during the slowest run.
std::vector<Warning> figure_warnings(const BenchmarkSummary& s,
                                     const Evidence& slowest);

// Below a round: more copies than CPUs.
std::vector<Warning> round_warnings(const CopyRound& round);

// Beside a copy of a round: one that counts and moved.
std::vector<Warning> copy_warnings(const TimedRun& copy);
