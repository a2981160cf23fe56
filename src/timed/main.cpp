// cpubench-timed: each benchmark runs for a chosen CPU time, several times,
// and the report says how well the scores repeat; optionally on each of a
// list of CPUs in turn, or as several copies at once.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "timed.h"

namespace {

bool write_failed(std::FILE* out) {
  return std::fflush(out) != 0 || std::ferror(out);
}

int report_write_error() {
  const int err = errno;
  std::fprintf(stderr, "cpubench-timed: cannot write the report: %s\n",
               err != 0 ? std::strerror(err) : "output error");
  return 1;
}

int out_of_memory() {
  std::fprintf(stderr, "cpubench-timed: out of memory\n");
  return 1;
}

int bad_input(const std::string& error) {
  std::fprintf(stderr, "%s\n%s\n", error.c_str(), timed_usage);
  return 2;
}

bool chosen(const TimedOptions& o, const BenchmarkInfo& b) {
  return &b == &timed_benchmarks[0] ? o.whetstone : o.dhrystone;
}

// The runs, as the options ask for them.  False when they had to stop: a
// refused clock or no memory.
bool run_all(const TimedOptions& o, const std::vector<int>& cpus, int copies,
             std::vector<TimedRun>& runs, bool& no_memory) {
  const bool progress = isatty(STDERR_FILENO) == 1;
  const int benchmarks = (o.whetstone ? 1 : 0) + (o.dhrystone ? 1 : 0);
  const std::vector<int> each_cpu =
      cpus.empty() || copies > 0 ? std::vector<int>{-1} : cpus;
  const int total = o.repeat * benchmarks * static_cast<int>(each_cpu.size());
  int done = 0;
  for (int cpu : each_cpu) {
    if (cpu >= 0 && !pin_to_cpu(cpu)) {
      std::fprintf(stderr, "cpubench-timed: cannot run on CPU %d\n", cpu);
      return false;
    }
    for (const BenchmarkInfo& b : timed_benchmarks) {
      if (!chosen(o, b)) continue;
      for (int i = 1; i <= o.repeat; ++i) {
        if (caught_signal() != 0) return true;
        if (progress) {
          std::fprintf(stderr, "[%d/%d] %s run %d of %d, %g CPU seconds",
                       ++done, total, b.name, i, o.repeat, o.seconds);
          if (cpu >= 0) std::fprintf(stderr, ", CPU %d", cpu);
          if (copies > 0) std::fprintf(stderr, ", 1 and %d copies", copies);
          std::fprintf(stderr, "\n");
        }
        if (copies > 0) {
          // One copy alone, then all of them at once.
          const std::vector<int> first(cpus.begin(),
                                       cpus.begin() + (cpus.empty() ? 0 : 1));
          if (!run_copies(b, i, 1, first, o, runs) ||
              (copies > 1 && caught_signal() == 0 &&
               !run_copies(b, i, copies, cpus, o, runs))) {
            std::fprintf(stderr, "cpubench-timed: cannot start the copies\n");
            return false;
          }
          continue;
        }
        TimedRun r;
        r.cpu = cpu;
        const Outcome outcome = run_benchmark(b, i, o, r);
        if (outcome == Outcome::no_memory) {
          no_memory = true;
          return false;
        }
        runs.push_back(r);
        std::fflush(stdout);  // what finished is kept, whatever comes next
        if (outcome == Outcome::no_clock) return false;
      }
    }
  }
  return true;
}

int run(int argc, char** argv) {
  const ParsedOptions parsed =
      parse_timed_options(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.ok) return bad_input(parsed.error);
  const TimedOptions& o = parsed.options;
  if (o.help || o.version) {
    if (o.help) {
      print_timed_help(stdout);
    } else {
      std::printf("cpubench-timed %s\n", CPUBENCH_VERSION);
    }
    return write_failed(stdout) ? report_write_error() : 0;
  }

  // Every CPU asked for must be one this process may run on: nothing runs
  // otherwise.
  std::vector<int> cpus;
  if (!o.cpu_list.empty()) {
    const std::string problem =
        parse_cpu_list(o.cpu_list, allowed_cpus(), cpus);
    if (!problem.empty()) {
      return bad_input("cpubench-timed: --cpu: " + problem);
    }
  }
  int copies = o.copies;
  if (copies < 0) {
    copies =
        static_cast<int>(cpus.empty() ? allowed_cpus().size() : cpus.size());
    if (copies < 1) copies = 1;
  }

  const int benchmarks = (o.whetstone ? 1 : 0) + (o.dhrystone ? 1 : 0);
  std::vector<TimedRun> runs;
  runs.reserve(static_cast<std::size_t>(o.repeat) * benchmarks *
               (copies > 0 ? static_cast<std::size_t>(copies) + 1
                           : (cpus.empty() ? 1 : cpus.size())));
  if (!timed_control_reserve(kReadingsCapacity)) return out_of_memory();

  // In JSON mode the benchmarks' own lines would break the document: send
  // them to /dev/null and keep the real standard output for the JSON.
  std::FILE* out = stdout;
  if (o.json) {
    const int saved = dup(STDOUT_FILENO);
    const int null_fd = open("/dev/null", O_WRONLY);
    if (saved < 0 || null_fd < 0 || (out = fdopen(saved, "w")) == nullptr ||
        dup2(null_fd, STDOUT_FILENO) < 0) {
      std::perror("cpubench-timed: cannot set up JSON output");
      return 1;
    }
    close(null_fd);
  }

  timed_control_set_seconds(o.seconds);
  catch_signals();
  bool no_memory = false;
  const bool finished = run_all(o, cpus, copies, runs, no_memory);
  if (no_memory) return 1;
  const int signal = caught_signal();

  const TimedReport report{o, runs, cpus, copies, signal};
  if (o.json) {
    print_timed_json(out, report);
  } else {
    print_timed_summary(out, report);
  }
  if (write_failed(out)) return report_write_error();
  if (signal != 0) return 128 + signal;
  if (!finished) return 1;
  for (const TimedRun& r : runs) {
    if (r.status == RUN_INVALID || r.status == RUN_NO_CLOCK ||
        r.status == RUN_FAILED) {
      return 1;
    }
  }
  return 0;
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
