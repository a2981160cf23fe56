// cpubench-timed: each benchmark runs for a chosen CPU time, several times,
// and the report says how well the scores repeat.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "benchmarks.h"
#include "known_answers.h"
#include "timed.h"

namespace {

// Runs one benchmark once; the benchmark prints its own report lines, and
// its results are checked after its clock has stopped.  Returns false when
// it could not run at all.
bool run_one(const char* name, int index, const TimedOptions& o,
             std::vector<TimedRun>& runs) {
  TimedRun r{name, index, 0, 0.0, 0.0, 0.0, RUN_TOO_SHORT, {}};
  const bool whet = std::strcmp(name, "whetstone") == 0;
  double a = 0.0, b = 0.0, seconds = 0.0;
  const int status = whet ? whetstone(a, seconds, o.seconds)
                          : dhrystone(a, b, seconds, o.seconds);
  if (status == BENCH_NO_MEMORY) {
    std::fprintf(stderr,
                 "cpubench-timed: %s benchmark could not allocate "
                 "its records\n",
                 name);
    return false;
  }
  r.passes = timed_control_passes();
  if (status == BENCH_OK) {
    r.seconds = seconds;
    r.score = whet ? a / 1e6 : a;  // flops to MIPS; VAX MIPS as they are
    r.per_second = whet ? 0.0 : b / seconds;
    CheckFailure failure{};
    const bool right = whet ? check_whetstone(extern_array, failure)
                            : check_dhrystone(dhrystone_final, failure);
    if (!right) {
      print_check_failure(stderr, "cpubench-timed",
                          whet ? "Whetstone" : "Dhrystone", failure);
      r.status = RUN_INVALID;
      r.problem = std::string(failure.element) + " = " + failure.got +
                  ", expected " + failure.expected;
    } else if (r.seconds >= o.seconds) {
      r.status = RUN_CHECKED;
    }
  }
  if (r.status == RUN_TOO_SHORT) {
    std::printf("%s FP benchmark ran only %f sec; ignoring\n",
                whet ? "Whetstone" : "Dhrystone", r.seconds);
  }
  runs.push_back(r);
  return true;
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

}  // namespace

int main(int argc, char** argv) {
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
  const bool progress = isatty(STDERR_FILENO) == 1;
  const int total = o.repeat * ((o.whetstone ? 1 : 0) + (o.dhrystone ? 1 : 0));
  int done = 0;
  std::vector<TimedRun> runs;
  for (const char* name : {"whetstone", "dhrystone"}) {
    if (std::strcmp(name, "whetstone") == 0 ? !o.whetstone : !o.dhrystone) {
      continue;
    }
    for (int i = 1; i <= o.repeat; ++i) {
      if (progress) {
        std::fprintf(stderr, "[%d/%d] %s run %d of %d, %g CPU seconds\n",
                     ++done, total, name, i, o.repeat, o.seconds);
      }
      if (!run_one(name, i, o, runs)) return 1;
    }
  }

  if (o.json) {
    std::fflush(stdout);  // the benchmarks' lines, into /dev/null
    print_timed_json(out, o, runs);
  } else {
    print_timed_summary(out, o, runs);
  }
  if (write_failed(out)) return report_write_error();
  for (const TimedRun& r : runs) {
    if (r.status == RUN_INVALID) return 1;
  }
  return 0;
}
