// The limits of this process must leave room for the runs: a CPU-time
// limit below the work (SIGXCPU would end the runs) or a file-descriptor
// limit below the copies' pipes is refused before anything runs.  The CPU
// time needed has a margin over the runs' own seconds: start-up, each run's
// last pass past its time, the report.  A soft limit below the hard one
// warns (SIGXCPU, which stops the runs and reports) before the kernel
// kills; where they are equal, as `ulimit -t` sets them, the soft one is
// set a second below, so that even a run that overshoots its margin is
// reported, and the runs must fit before it.
#include "process_limits.h"

#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "process_clock.h"

namespace {

// Seconds as a report gives them: "2", "1.98", "3.2".
std::string seconds_text(double seconds) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", seconds);
  std::string text = buf;
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

bool within_cpu_time(const TimedOptions& o, const Schedule& s) {
  rlimit cpu{};
  if (getrlimit(RLIMIT_CPU, &cpu) != 0 || cpu.rlim_cur == RLIM_INFINITY)
    return true;
  // Copies are processes of their own, each with the whole limit.
  const double work = s.copies > 0
                          ? o.seconds
                          : o.seconds * static_cast<double>(runs_planned(s));
  double used = 0.0;
  read_process_cpu_seconds(used);
  const double needed = (s.copies > 0 ? 0.0 : used) + work + 1.0 + 0.1 * work;
  const bool warned = cpu.rlim_cur < cpu.rlim_max;
  const rlim_t allowed = warned             ? cpu.rlim_cur
                         : cpu.rlim_cur > 0 ? cpu.rlim_cur - 1
                                            : 0;
  if (needed > static_cast<double>(allowed)) {
    const unsigned long long limit = cpu.rlim_cur;
    const std::string left =
        warned ? "" : "the " + std::to_string(allowed) + " that ";
    print_failure(kProgram,
                  "--seconds %g: the runs need %s CPU seconds, %s with a "
                  "margin for start-up and their last passes, more than %sthe "
                  "CPU-time limit of %llu second%s%s (ulimit -t%s)",
                  o.seconds, seconds_text(work).c_str(),
                  seconds_text(needed).c_str(), left.c_str(), limit,
                  limit == 1 ? "" : "s", warned ? "" : " leaves",
                  warned ? "" : "; its last second is kept to report");
    return false;
  }
  if (!warned) {
    cpu.rlim_cur = allowed;
    setrlimit(RLIMIT_CPU, &cpu);
  }
  return true;
}

bool within_files(const Schedule& s) {
  rlimit files{};
  const long needed = s.copies + 8L;  // a pipe each, and a few of our own
  if (s.copies > 0 && getrlimit(RLIMIT_NOFILE, &files) == 0 &&
      files.rlim_cur != RLIM_INFINITY &&
      static_cast<unsigned long long>(needed) > files.rlim_cur) {
    print_failure(kProgram,
                  "--copies %d needs %ld file descriptors, more than the "
                  "limit of %llu (ulimit -n)",
                  s.copies, needed,
                  static_cast<unsigned long long>(files.rlim_cur));
    return false;
  }
  return true;
}

}  // namespace

bool within_limits(const TimedOptions& o, const Schedule& s) {
  return within_cpu_time(o, s) && within_files(s);
}
