// Runs made up for the tests of cpubench-timed's summaries and reports, and
// those reports captured as strings.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "report.h"

// A value of the machine, read as `text`.
inline SystemValue read_as(const std::string& text) {
  SystemValue v;
  v.status.code = READ_OK;
  v.text = text;
  return v;
}

// One that this user may not read.
inline SystemValue read_denied() {
  SystemValue v;
  v.status = {READ_NOT_READABLE, "Permission denied", EACCES};
  return v;
}

inline TimedRun run_of(const char* benchmark, int index, double sustained,
                       RunStatus status = RUN_CHECKED,
                       std::optional<double> peak = std::nullopt,
                       std::optional<double> trend = 1.0) {
  TimedRun r;
  r.benchmark = find_benchmark(benchmark);
  EXPECT_NE(r.benchmark, nullptr) << benchmark;
  r.index = index;
  r.passes = 10 * static_cast<unsigned long>(index);
  r.seconds = 1.0 + 0.25 * index;
  r.wall_start = 1000.0;  // a CPU to itself: wall time as long as CPU time
  r.wall_end = r.wall_start + r.seconds;
  r.cpu_share = 1.0;
  r.score = sustained;
  r.per_second = sustained * 1757.0;
  r.status = status;
  r.peak = peak;
  r.windows.windows = peak ? 60 : 20;
  r.windows.seconds_for_peak = 2.5;
  r.windows.trend = trend;
  if (status == RUN_INVALID) r.problem = "Int_Glob = 6, expected 5";
  return r;
}

inline const TimedOptions kOptions{};

// What `print` writes, as a string.
template <typename Print>
std::string captured(Print print) {
  char* buf = nullptr;
  std::size_t size = 0;
  std::FILE* f = open_memstream(&buf, &size);
  print(f);
  std::fclose(f);
  std::string s(buf, size);
  std::free(buf);
  return s;
}

inline std::string text_of(const std::vector<TimedRun>& runs, int signal = 0) {
  return captured([&](std::FILE* f) {
    print_timed_summary(f,
                        analyse(Measurements{kOptions, runs, {}, 0, signal}));
  });
}

inline std::string json_of(const std::vector<TimedRun>& runs, int signal = 0) {
  return captured([&](std::FILE* f) {
    print_timed_json(f, analyse(Measurements{kOptions, runs, {}, 0, signal}));
  });
}

inline bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// One checked run, then one of each status that is left out; the report
// says that SIGINT interrupted them.
inline std::vector<TimedRun> checked_and_left_out_runs() {
  return {run_of("dhrystone", 1, 100.0, RUN_CHECKED, 110.0),
          run_of("dhrystone", 2, 900.0, RUN_TOO_SHORT),
          run_of("dhrystone", 3, 900.0, RUN_INVALID),
          run_of("dhrystone", 4, 900.0, RUN_INTERRUPTED),
          run_of("dhrystone", 5, NAN, RUN_NO_CLOCK)};
}

// A run whose rate fell 7 %, and one that was disturbed.
inline std::vector<TimedRun> slowed_and_disturbed_runs() {
  std::vector<TimedRun> runs = {
      run_of("dhrystone", 1, 100.0, RUN_CHECKED, 105.0, 0.93),
      run_of("dhrystone", 2, 100.0, RUN_CHECKED, 105.0, 0.99)};
  runs[1].windows.disturbed = true;
  return runs;
}

// A Whetstone copy (100 MIPS a pass per second) that made `passes` passes
// in `wall` seconds, all of them started at once.
inline TimedRun copy_of(int round, int copies, int copy, unsigned long passes,
                        double wall, RunStatus status = RUN_CHECKED,
                        int cpus = 4) {
  TimedRun r = run_of("whetstone", round, 1.0, status);
  r.copies = copies;
  r.copy = copy;
  r.copy_cpus = cpus;
  r.passes = passes;
  r.seconds = 1.0;
  r.wall_start = 500.0;
  r.wall_end = 500.0 + wall;
  r.cpu_share = r.seconds / wall;
  return r;
}

// One copy alone, then eight copies on one CPU, each a full CPU second in
// eight wall seconds.
inline std::vector<TimedRun> copies_sharing_a_cpu() {
  std::vector<TimedRun> runs = {copy_of(1, 1, 1, 10, 1.0, RUN_CHECKED, 1)};
  for (int c = 1; c <= 8; ++c) {
    runs.push_back(copy_of(1, 8, c, 10, 8.0, RUN_CHECKED, 1));
  }
  return runs;
}
