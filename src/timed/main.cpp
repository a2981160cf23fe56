// cpubench-timed: each benchmark runs for a chosen CPU time, several times,
// and the report says how well the scores repeat.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "benchmarks.h"
#include "known_answers.h"
#include "timed.h"

namespace {

volatile std::sig_atomic_t caught_signal = 0;

// The first SIGINT or SIGTERM stops the current run after its pass; the
// second ends the program at once, as if nothing had been caught.
extern "C" void on_signal(int sig) {
  if (caught_signal != 0) {
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    return;
  }
  caught_signal = sig;
  timed_control_ask_stop();
}

void catch_signals() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGINT, SIGTERM}) sigaction(sig, &action, nullptr);
}

enum class Outcome { ran, no_memory, no_clock };

// Runs one benchmark once; the benchmark prints its own report lines, and
// its results are checked after its clock has stopped.
Outcome run_one(const char* name, int index, const TimedOptions& o,
                std::vector<TimedRun>& runs) {
  const BenchmarkInfo& info = benchmark_info(name);
  TimedRun r;
  r.benchmark = info.name;
  r.index = index;
  const bool whet = &info == &timed_benchmarks[0];
  double a = 0.0, b = 0.0, seconds = 0.0;
  const int status = whet ? whetstone(a, seconds, o.seconds)
                          : dhrystone(a, b, seconds, o.seconds);
  if (status == BENCH_NO_MEMORY) {
    std::fprintf(stderr,
                 "cpubench-timed: %s benchmark could not allocate "
                 "its records\n",
                 info.title);
    return Outcome::no_memory;
  }
  r.passes = timed_control_passes();
  if (status == BENCH_NO_CLOCK) {
    std::fprintf(stderr,
                 "cpubench-timed: %s benchmark could not read the CPU clock\n",
                 info.title);
    r.status = RUN_NO_CLOCK;
    runs.push_back(r);
    return Outcome::no_clock;
  }
  r.seconds = seconds;
  r.score = whet ? a / 1e6 : a;  // flops to MIPS; VAX MIPS as they are
  if (!whet) r.per_second = b / seconds;
  r.windows = window_figures(timed_control_readings());
  r.peak = r.windows.peak_rate * info.unit_per_pass;
  CheckFailure failure{};
  const bool right = whet ? check_whetstone(extern_array, failure)
                          : check_dhrystone(dhrystone_final, failure);
  if (!right) {
    print_check_failure(stderr, "cpubench-timed", info.title, failure);
    r.status = RUN_INVALID;
    r.problem = std::string(failure.element) + " = " + failure.got +
                ", expected " + failure.expected;
  } else if (caught_signal != 0) {
    r.status = RUN_INTERRUPTED;
  } else if (r.seconds >= o.seconds) {
    r.status = RUN_CHECKED;
  } else {
    std::printf("%s FP benchmark ran only %f sec; ignoring\n", info.title,
                r.seconds);
  }
  runs.push_back(r);
  return Outcome::ran;
}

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

int run(int argc, char** argv) {
  const ParsedOptions parsed =
      parse_timed_options(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.ok) {
    std::fprintf(stderr, "%s\n%s\n", parsed.error.c_str(), timed_usage);
    return 2;
  }
  const TimedOptions& o = parsed.options;
  if (o.help || o.version) {
    if (o.help) {
      print_timed_help(stdout);
    } else {
      std::printf("cpubench-timed %s\n", CPUBENCH_VERSION);
    }
    return write_failed(stdout) ? report_write_error() : 0;
  }

  const int total = o.repeat * ((o.whetstone ? 1 : 0) + (o.dhrystone ? 1 : 0));
  std::vector<TimedRun> runs;
  runs.reserve(static_cast<std::size_t>(total));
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
  const bool progress = isatty(STDERR_FILENO) == 1;
  int done = 0;
  bool failed = false;
  for (const BenchmarkInfo& b : timed_benchmarks) {
    if (&b == &timed_benchmarks[0] ? !o.whetstone : !o.dhrystone) {
      continue;
    }
    for (int i = 1; i <= o.repeat && caught_signal == 0 && !failed; ++i) {
      if (progress) {
        std::fprintf(stderr, "[%d/%d] %s run %d of %d, %g CPU seconds\n",
                     ++done, total, b.name, i, o.repeat, o.seconds);
      }
      const Outcome outcome = run_one(b.name, i, o, runs);
      if (outcome == Outcome::no_memory) return 1;
      failed = outcome == Outcome::no_clock;
      std::fflush(stdout);  // what finished is kept, whatever comes next
    }
  }

  if (o.json) {
    print_timed_json(out, o, runs, caught_signal);
  } else {
    print_timed_summary(out, o, runs, caught_signal);
  }
  if (write_failed(out)) return report_write_error();
  if (caught_signal != 0) return 128 + caught_signal;
  for (const TimedRun& r : runs) {
    if (r.status == RUN_INVALID || r.status == RUN_NO_CLOCK) return 1;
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
