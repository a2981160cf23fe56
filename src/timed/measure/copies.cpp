// cpubench-timed: copies of a benchmark run at once, each in a process of
// its own, so that they share nothing of the benchmarks' state.  Each copy
// sends this process through a pipe the benchmark's own report lines, then
// its run as one line of the run's fields (run_fields.h); this process
// writes the lines of a round's copies, in their order, once they are all
// back, so that a redirected output keeps every round that finished.
#include "copies.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "control.h"
#include "cpus.h"
#include "diagnostics.h"
#include "prefault.h"
#include "run_fields.h"
#include "sampler.h"
#include "signals.h"

namespace {

// Waits for the parent's start byte.  1: start; 0: the parent will not
// start this round (it was interrupted); -1: the read failed.
int wait_for_start(int start_fd) {
  char go = 0;
  for (;;) {
    const ssize_t n = read(start_fd, &go, 1);
    if (n == 1) return 1;
    if (n == 0) return 0;
    if (errno != EINTR) return -1;
  }
}

// The copy's side: it waits for the start, runs, reports and ends without
// flushing anything of its parent's.
[[noreturn]] void be_a_copy(const BenchmarkInfo& info, int round, int cpu,
                            pid_t parent, int start_fd, int result_fd,
                            const TimedOptions& o) {
  // A copy ends with its parent, however the parent ends; one whose parent
  // ended before this line is already an orphan.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);
  forget_copies();  // its parent's, which it must not signal
  hold_signals(false);
  setpgid(0, 0);  // a terminal's Ctrl-C reaches the parent, which passes it on
  // The report lines go to the parent ahead of the run: each ends with a
  // newline, so the run is the last line of what the parent reads.
  dup2(result_fd, STDOUT_FILENO);
  TimedRun r;
  r.cpu = cpu;
  // Readings of its own, and its own copy of every page it shares with the
  // parent: a shared page faults on the first write of each, and that must
  // not be inside the timed region.
  const bool reserved = timed_control_reserve(kReadingsCapacity);
  if (reserved) write_resident_pages();
  if (!reserved) {
    r.status = RUN_FAILED;
    r.problem = "no memory for its readings";
  } else if (cpu >= 0 && !pin_to_cpu(cpu)) {
    r.status = RUN_FAILED;
    r.problem = "could not be pinned to CPU " + std::to_string(cpu) + ": " +
                std::strerror(errno);
  } else {
    const int start = wait_for_start(start_fd);
    if (start == 1 && caught_signal() == 0) {
      run_benchmark(info, round, o, r);  // a failure is in the run's status
    } else if (start >= 0) {
      r.status = RUN_INTERRUPTED;  // before it started
    } else {
      r.status = RUN_FAILED;
      r.problem = std::string("no start: ") + std::strerror(errno);
    }
  }
  const std::string line = encode_run(r);
  std::fflush(stdout);
  _exit(write_all(result_fd, line) ? 0 : 1);
}

std::string why_it_ended(int wait_status) {
  if (WIFSIGNALED(wait_status)) {
    const int sig = WTERMSIG(wait_status);
    return "killed by signal " + std::to_string(sig) + " (" + signal_name(sig) +
           ")";
  }
  if (WIFEXITED(wait_status)) {
    return "exited with status " + std::to_string(WEXITSTATUS(wait_status)) +
           " without a result";
  }
  return "ended without a result";
}

// A copy as its parent sees it.
struct Copy {
  int cpu = -1;
  pid_t pid = -1;  // -1: could not be started
  int result_fd = -1;
};

int cpu_of_copy(const std::vector<int>& cpus, int i) {
  return cpus.empty() ? -1 : cpus[static_cast<std::size_t>(i) % cpus.size()];
}

// Forks the copies; each waits for its byte on `start_fd` before it runs.
// Stops at the first that cannot be started, or at a signal: the rest are
// left unstarted, and `why` says why (empty after a signal).
std::vector<Copy> start_copies(const BenchmarkInfo& info, int round, int copies,
                               const std::vector<int>& cpus,
                               const TimedOptions& o, const int start[2],
                               std::string& why) {
  std::vector<Copy> out(static_cast<std::size_t>(copies));
  std::fflush(nullptr);  // nothing buffered here is written twice
  const pid_t parent = getpid();
  for (int i = 0; i < copies; ++i) {
    Copy& c = out[static_cast<std::size_t>(i)];
    c.cpu = cpu_of_copy(cpus, i);
    if (caught_signal() != 0) break;
    int result[2];
    if (pipe(result) != 0) {
      why = std::strerror(errno);
      break;
    }
    hold_signals(true);
    const pid_t pid = fork();
    if (pid == 0) {
      close(start[1]);
      close(result[0]);
      for (int j = 0; j < i; ++j) {
        close(out[static_cast<std::size_t>(j)].result_fd);
      }
      be_a_copy(info, round, c.cpu, parent, start[0], result[1], o);
    }
    const int err = errno;
    if (pid > 0) watch_copy(pid);
    hold_signals(false);
    close(result[1]);
    if (pid < 0) {
      why = std::strerror(err);
      close(result[0]);
      break;
    }
    c.pid = pid;
    c.result_fd = result[0];
  }
  return out;
}

// All at once: every copy that was started gets its byte; after a signal
// none does, and they see the pipe close.
void release_copies(int start_fd, const std::vector<Copy>& copies) {
  if (caught_signal() != 0) return;
  for (const Copy& c : copies) {
    if (c.pid > 0) {
      const ssize_t n = write(start_fd, "g", 1);
      static_cast<void>(n);
    }
  }
}

// The run a started copy sent, or a failed run that says how it ended;
// the report lines it printed before it go to `printed`.
TimedRun collect_copy(const Copy& c, std::string& printed) {
  TimedRun r;
  std::string line = read_all(c.result_fd);
  close(c.result_fd);
  std::string lines;
  const std::size_t last =
      line.size() < 2 ? std::string::npos : line.rfind('\n', line.size() - 2);
  if (last != std::string::npos) {
    lines = line.substr(0, last + 1);
    line.erase(0, last + 1);
  }
  unwatch_copy(c.pid);
  int wait_status = 0;
  while (waitpid(c.pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  if (!decode_run(line, r) || !WIFEXITED(wait_status) ||
      WEXITSTATUS(wait_status) != 0) {
    r = TimedRun{};
    r.status = RUN_FAILED;
    r.problem = why_it_ended(wait_status);
  } else {
    printed += lines;  // a copy that died may have left half a line
  }
  return r;
}

// One line for the copies that could not be started, with the reason.
void report_unstarted(const BenchmarkInfo& info, int round,
                      const std::vector<Copy>& copies, const std::string& why) {
  int first = 0;
  while (first < static_cast<int>(copies.size()) &&
         copies[static_cast<std::size_t>(first)].pid > 0) {
    ++first;
  }
  if (first == static_cast<int>(copies.size()) || why.empty()) return;
  const int n = static_cast<int>(copies.size());
  hide_progress();
  std::fprintf(stderr,
               "%s: %s round %d: copies %d to %d of %d could not be started: "
               "%s\n",
               kProgram, info.title, round, first + 1, n, n, why.c_str());
}

// Copy i's run: the one it sent, or why there is none.  A copy says itself
// what was wrong with its results or its clock; one that failed cannot.
TimedRun run_of_copy(const BenchmarkInfo& info, int round, int copies, int i,
                     const Copy& c, const std::string& why,
                     std::string& printed) {
  TimedRun r;
  if (c.pid > 0) {
    r = collect_copy(c, printed);
  } else if (why.empty()) {
    r.status = RUN_INTERRUPTED;  // not started after a signal
  } else {
    r.status = RUN_FAILED;
    r.problem = "could not be started: " + why;
  }
  r.benchmark = &info;
  r.index = round;
  r.copies = copies;
  r.copy = i + 1;
  r.cpu = c.cpu;
  if (r.status == RUN_FAILED && c.pid > 0) {
    hide_progress();
    std::fprintf(stderr, "%s: %s copy %d of %d, round %d: failed%s\n", kProgram,
                 info.title, r.copy, copies, round,
                 r.problem.empty() ? "" : (": " + r.problem).c_str());
  }
  return r;
}

}  // namespace

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      return false;
    }
  }
  return true;
}

std::string read_all(int fd) {
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      text.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      return text;
    }
  }
}

bool run_copies(const BenchmarkInfo& info, int round, int copies,
                const std::vector<int>& cpus, const TimedOptions& o,
                std::vector<TimedRun>& runs) {
  int start[2];
  if (pipe(start) != 0) {
    print_failure(kProgram, "%s round %d: cannot start the copies: %s",
                  info.title, round, std::strerror(errno));
    return false;
  }
  std::string why;
  const std::vector<Copy> started =
      start_copies(info, round, copies, cpus, o, start, why);
  close(start[0]);
  release_copies(start[1], started);
  close(start[1]);
  report_unstarted(info, round, started, why);

  // The CPUs the copies had: those they were pinned to, or every CPU this
  // process may run on.
  const int had = cpus.empty()
                      ? static_cast<int>(allowed_cpus().size())
                      : std::min(copies, static_cast<int>(cpus.size()));
  bool any = false;
  std::string printed;
  for (int i = 0; i < copies; ++i) {
    const Copy& c = started[static_cast<std::size_t>(i)];
    any = any || c.pid > 0;
    runs.push_back(run_of_copy(info, round, copies, i, c, why, printed));
    runs.back().copy_cpus = had;
  }
  forget_copies();
  std::fputs(printed.c_str(), stdout);
  return any || caught_signal() != 0;
}
