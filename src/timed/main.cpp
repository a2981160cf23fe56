// cpubench-timed: each benchmark runs for a chosen CPU time, several times,
// and the report says how well the scores repeat; optionally on each of a
// list of CPUs in turn, or as several copies at once.
//
// The flow: options, then the runs (in this process, or as copies), then
// the summary of what finished, then the report in text or JSON.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "benchmark_info.h"
#include "benchmarks.h"
#include "build_info.h"
#include "control.h"
#include "copies.h"
#include "cpus.h"
#include "diagnostics.h"
#include "options.h"
#include "report.h"
#include "run.h"
#include "signals.h"

namespace {

constexpr const char* kProgram = "cpubench-timed";

int bad_input(const std::string& error) {
  std::fprintf(stderr, "%s\n%s\n", error.c_str(), timed_usage().c_str());
  return EXIT_BAD_INPUT;
}

int out_of_memory() { return print_failure(kProgram, "out of memory"); }

// What the options ask for, resolved against this machine.
struct Plan {
  const TimedOptions& options;
  std::vector<int> cpus;  // --cpu, or empty
  int copies = 0;         // copies at once, or 0
  std::vector<const BenchmarkInfo*> benchmarks;
  // One pass over the benchmarks for each entry: a CPU to pin to, or -1.
  std::vector<int> each_cpu;
};

// Every CPU asked for must be one this process may run on: nothing runs
// otherwise.  Returns the problem, or an empty string.
std::string make_plan(Plan& p) {
  const TimedOptions& o = p.options;
  if (!o.cpu_list.empty()) {
    const std::string problem =
        parse_cpu_list(o.cpu_list, allowed_cpus(), p.cpus);
    if (!problem.empty()) return "cpubench-timed: --cpu: " + problem;
  }
  p.copies = o.copies;
  if (p.copies < 0) {
    const std::size_t n =
        p.cpus.empty() ? allowed_cpus().size() : p.cpus.size();
    p.copies = n > 0 ? static_cast<int>(n) : 1;
  }
  for (const BenchmarkInfo& b : timed_benchmarks) {
    if (b.kind == BENCH_WHETSTONE ? o.whetstone : o.dhrystone) {
      p.benchmarks.push_back(&b);
    }
  }
  p.each_cpu = p.cpus.empty() || p.copies > 0 ? std::vector<int>{-1} : p.cpus;
  return "";
}

// Room for every run, so that none is lost to a failed allocation later.
std::size_t runs_planned(const Plan& p) {
  const std::size_t per_step =
      p.copies > 0 ? static_cast<std::size_t>(p.copies) + 1 : 1;
  return static_cast<std::size_t>(p.options.repeat) * p.benchmarks.size() *
         p.each_cpu.size() * per_step;
}

// One line a run on standard error, when it is a terminal.
struct Progress {
  bool shown = isatty(STDERR_FILENO) == 1;
  int done = 0;
};

void show_progress(Progress& progress, const Plan& p, const BenchmarkInfo& b,
                   int i, int cpu) {
  if (!progress.shown) return;
  const TimedOptions& o = p.options;
  const std::size_t total = static_cast<std::size_t>(o.repeat) *
                            p.benchmarks.size() * p.each_cpu.size();
  std::fprintf(stderr, "[%d/%zu] %s run %d of %d, %g CPU seconds",
               ++progress.done, total, b.name, i, o.repeat, o.seconds);
  if (cpu >= 0) std::fprintf(stderr, ", CPU %d", cpu);
  if (p.copies > 0) std::fprintf(stderr, ", 1 and %d copies", p.copies);
  std::fprintf(stderr, "\n");
}

// One copy alone, then all of them at once.  False when they could not
// start.
bool run_copy_round(const Plan& p, const BenchmarkInfo& b, int i,
                    std::vector<TimedRun>& runs) {
  const std::vector<int> first(p.cpus.begin(),
                               p.cpus.begin() + (p.cpus.empty() ? 0 : 1));
  if (!run_copies(b, i, 1, first, p.options, runs) ||
      (p.copies > 1 && caught_signal() == 0 &&
       !run_copies(b, i, p.copies, p.cpus, p.options, runs))) {
    print_failure(kProgram, "cannot start the copies");
    return false;
  }
  return true;
}

// Run i of benchmark b, pinned to `cpu` unless it is -1.  False when the
// runs must stop: no clock, no memory, or copies that could not start.
bool run_one(const Plan& p, const BenchmarkInfo& b, int i, int cpu,
             std::vector<TimedRun>& runs) {
  if (p.copies > 0) return run_copy_round(p, b, i, runs);
  TimedRun r;
  r.cpu = cpu;
  const Outcome outcome = run_benchmark(b, i, p.options, r);
  runs.push_back(r);
  std::fflush(stdout);  // what finished is kept, whatever comes next
  return outcome == Outcome::ran;
}

// The runs, as the plan asks for them.  False when they had to stop.
bool run_all(const Plan& p, std::vector<TimedRun>& runs) {
  Progress progress;
  for (int cpu : p.each_cpu) {
    if (cpu >= 0 && !pin_to_cpu(cpu)) {
      print_failure(kProgram, "cannot run on CPU %d", cpu);
      return false;
    }
    for (const BenchmarkInfo* b : p.benchmarks) {
      for (int i = 1; i <= p.options.repeat; ++i) {
        if (caught_signal() != 0) return true;
        show_progress(progress, p, *b, i, cpu);
        if (!run_one(p, *b, i, cpu, runs)) return false;
      }
    }
  }
  return true;
}

// In JSON mode the benchmarks' own lines would break the document: they go
// to /dev/null, and the report to the real standard output.  Null when
// that cannot be set up.
std::FILE* open_report(bool json) {
  if (!json) return stdout;
  const int saved = dup(STDOUT_FILENO);
  const int null_fd = open("/dev/null", O_WRONLY);
  std::FILE* out = nullptr;
  if (saved < 0 || null_fd < 0 || (out = fdopen(saved, "w")) == nullptr ||
      dup2(null_fd, STDOUT_FILENO) < 0) {
    std::perror("cpubench-timed: cannot set up JSON output");
    return nullptr;
  }
  close(null_fd);
  return out;
}

// A run set succeeds when every run did, and at least one counts.
int exit_status(bool finished, int signal, const std::vector<TimedRun>& runs) {
  if (signal != 0) return 128 + signal;
  if (!finished) return EXIT_FAILED;
  bool any_counts = false;
  for (const TimedRun& r : runs) {
    if (r.status == RUN_INVALID || r.status == RUN_NO_CLOCK ||
        r.status == RUN_FAILED) {
      return EXIT_FAILED;
    }
    any_counts = any_counts || counts(r);
  }
  return any_counts ? EXIT_OK : EXIT_FAILED;
}

int print_help_or_version(const TimedOptions& o) {
  if (o.help) {
    print_timed_help(stdout);
  } else {
    std::printf("cpubench-timed %s\n", build_version());
  }
  return output_failed(stdout) ? report_write_failure(kProgram) : EXIT_OK;
}

int run(int argc, char** argv) {
  const ParsedOptions parsed =
      parse_timed_options(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.ok) return bad_input(parsed.error);
  const TimedOptions& o = parsed.options;
  if (o.help || o.version) return print_help_or_version(o);

  Plan plan{o, {}, 0, {}, {}};
  const std::string problem = make_plan(plan);
  if (!problem.empty()) return bad_input(problem);
  std::vector<TimedRun> runs;
  runs.reserve(runs_planned(plan));
  if (!timed_control_reserve(kReadingsCapacity)) return out_of_memory();
  std::FILE* out = open_report(o.json);
  if (out == nullptr) return EXIT_FAILED;

  timed_control_set_seconds(o.seconds);
  catch_signals();
  const bool finished = run_all(plan, runs);
  const int signal = caught_signal();

  // Whatever stopped the runs, the report gives what finished.
  const TimedReport report{o, runs, plan.cpus, plan.copies, signal};
  if (o.json) {
    print_timed_json(out, report);
  } else {
    print_timed_summary(out, report);
  }
  if (output_failed(out)) return report_write_failure(kProgram);
  return exit_status(finished, signal, runs);
}

}  // namespace

int main(int argc, char** argv) {
  // A failed allocation anywhere is a message, not an abort.
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    return out_of_memory();
  }
}
