// cpubench-timed: the sampler process, and the memory it shares with the
// program.
#include "sampler.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

#include "control.h"
#include "cpus.h"
#include "prefault.h"
#include "process_clock.h"
#include "signals.h"

namespace {

// The head of the shared memory; the samples' times and readings follow.
struct Board {
  std::atomic<int> count;  // samples written, by the sampler
  double interval;         // its interval now, by the sampler
  int cpu;                 // the CPU it was pinned to, or -1, by the sampler
  // Set by the program: take a last sample and end.  The sampler reads it
  // only between samples, never while it moves them.
  std::atomic<int> stop;
  // While the sampler thins its samples, `moving` is 1 and `moved` the
  // slots already rewritten: a sampler killed there leaves those slots
  // whole, and the rest for the reader to leave out.
  std::atomic<int> moving;
  std::atomic<int> moved;
  // The progress line: the program fills in the run while `active` is 0,
  // then sets it; the sampler draws only while `drawing` is 1 and `active`
  // is 1, and the program waits for `drawing` to fall before it clears
  // the line.
  std::atomic<int> active;
  std::atomic<int> drawing;
  char run[64];  // "Whetstone run 2 of 3"
  int copies;
  double seconds;
  // The program's CPU seconds at the run's start, where its clock was read.
  bool cpu_known;
  double cpu_at_start;
  double wall_at_start;  // monotonic
  char last_rate[48];
};

struct Sampler {
  pid_t pid = -1;
  void* memory = nullptr;
  std::size_t bytes = 0;
  std::size_t capacity = 0;
  bool progress = false;
  SensorSeries series;
};
Sampler sampler;

Board* board() { return static_cast<Board*>(sampler.memory); }
double* times() {
  return reinterpret_cast<double*>(static_cast<char*>(sampler.memory) +
                                   sizeof(Board));
}
SensorReading* readings() {
  return reinterpret_cast<SensorReading*>(times() + sampler.capacity);
}

timespec to_timespec(double seconds) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(seconds);
  ts.tv_nsec =
      static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1e9);
  return ts;
}

// The CPU clock of a process, as the kernel numbers it: the process id
// inverted, shifted by 3, and 2 for the scheduler's clock; none where the
// kernel does not give it.
std::optional<double> cpu_seconds_of(pid_t pid) {
  const clockid_t clock =
      static_cast<clockid_t>((~static_cast<unsigned>(pid) << 3) | 2u);
  timespec ts{};
  if (clock_gettime(clock, &ts) != 0) return std::nullopt;
  return seconds_of(ts);
}

// The line, cut to the terminal's width (read at every redraw, so that a
// resized window is followed) so that it never wraps: a wrapped line
// cannot be redrawn in place, and leaves a fragment behind.  The cursor
// goes back to the line's start after it, and a redraw or the clearing
// erases the rest of the screen: a terminal that rewraps its lines when it
// narrows (tmux, VTE) keeps the cursor on the first of the rows that the
// line then takes, so all of them go, and nothing of the program's own
// output is ever below the line.  (Never from the first column: tmux
// keeps a screen erased from its top left corner in its scrollback.)
// `tty` does not block: on
// a paused terminal (Ctrl-S) a redraw is dropped, and the program never
// waits for one that cannot end.
void draw_progress(Board& b, pid_t parent, int tty) {
  b.drawing.store(1);
  // A terminal that does not know its size (0 columns) is not cut for.
  winsize size{};
  const int columns = ioctl(tty, TIOCGWINSZ, &size) == 0 && size.ws_col > 0
                          ? size.ws_col
                          : 1 << 10;
  if (b.active.load() != 0 && columns > 3) {
    char text[200];
    int n = std::snprintf(text, sizeof text, "%s", b.run);
    const double wall = read_monotonic_seconds() - b.wall_at_start;
    if (b.copies > 0) {
      n += std::snprintf(text + n, sizeof text - n, ", %d copies: %.0f s",
                         b.copies, wall);
    } else {
      const std::optional<double> now = cpu_seconds_of(parent);
      if (b.cpu_known && now) {
        const double done = *now - b.cpu_at_start;
        n += std::snprintf(text + n, sizeof text - n,
                           ": %.1f of %g CPU s, %.1f s left", done, b.seconds,
                           std::max(0.0, b.seconds - done));
      }
    }
    if (b.last_rate[0] != '\0') {
      n += std::snprintf(text + n, sizeof text - n, "; last run %s",
                         b.last_rate);
    }
    // The last columns free: a character in the last one wraps on some
    // terminals.
    n = std::min({n, static_cast<int>(sizeof text) - 1, columns - 3});
    char line[sizeof text + 5];
    line[0] = '\r';
    std::memcpy(line + 1, text, static_cast<std::size_t>(n));
    std::memcpy(line + 1 + n, "\033[J\r", 4);
    if (write(tty, line, static_cast<std::size_t>(n) + 5) < 0) {
      // Nothing to do: the line is only a help.
    }
  }
  b.drawing.store(0);
}

// The signal that wakes the sampler for a stop; blocked in the sampler from
// its fork on, and taken only by sigtimedwait, so that one sent before the
// sampler waits is not lost.
constexpr int kWakeSignal = SIGUSR1;

sigset_t wake_set() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, kWakeSignal);
  return set;
}

// Waits at most `wait` for a signal of `set`, which is kept blocked.
// Android's C library has sigtimedwait from API level 23 only; before it,
// the system call itself, with the kernel's 64-bit signal set.
void wait_for_signal(const sigset_t& set, const timespec& wait) {
#if defined(__ANDROID__) && __ANDROID_API__ < 23
  std::uint64_t mask = 0;
  for (int sig = 1; sig <= 64; ++sig) {
    if (sigismember(&set, sig) == 1) mask |= std::uint64_t{1} << (sig - 1);
  }
  syscall(__NR_rt_sigtimedwait, &mask, nullptr, &wait, sizeof mask);
#else
  sigtimedwait(&set, nullptr, &wait);
#endif
}

// Sleeps until `next` on the monotonic clock, or until the program asks
// for a stop: true for a stop.
bool wait_until(Board& b, double next) {
  const sigset_t set = wake_set();
  for (;;) {
    if (b.stop.load() != 0) return true;
    const double left = next - read_monotonic_seconds();
    if (left <= 0.0) return false;
    const timespec wait = to_timespec(left);
    wait_for_signal(set, wait);  // woken, timed out or interrupted
  }
}

[[noreturn]] void sample(pid_t parent, int cpu, bool progress, int tty) {
  Board& b = *board();
  const std::vector<SensorSource>& sources = sampler.series.sources;
  const std::size_t n = sources.size();
  std::vector<int> slow(n, 0);
  b.cpu = cpu >= 0 && pin_to_cpu(cpu) ? cpu : -1;
  const double origin = timed_control_origin();
  double next =
      origin +
      std::ceil((read_monotonic_seconds() - origin) / b.interval) * b.interval;
  for (long k = 0;; ++k) {
    // Asked to stop, it takes one last sample: every run has ended by
    // then, so that the samples reach past the end of each.
    const bool last = wait_until(b, next);
    if (getppid() != parent) _exit(0);
    SensorReading* row = readings() + static_cast<std::size_t>(b.count) * n;
    sample_sources(sources, slow, k, row);
    times()[b.count] = read_monotonic_seconds() - origin;
    b.count.fetch_add(1);
    if (static_cast<std::size_t>(b.count.load()) == sampler.capacity) {
      b.moved.store(0);
      b.moving.store(1);
      b.count.store(static_cast<int>(
          thin_samples(times(), readings(), sampler.capacity, n, &b.moved)));
      b.interval *= 2.0;  // to sample for twice as long in the same room
      b.moving.store(0);
    }
    if (last) _exit(0);
    if (progress) draw_progress(b, parent, tty);
    const double now = read_monotonic_seconds();
    do {
      next += b.interval;
    } while (next <= now);
  }
}

// The memory shared with the sampler: the board, then room for the
// samples.  False, with the series' status saying why, when there is none.
bool map_shared_memory(double interval) {
  sampler.bytes =
      sizeof(Board) +
      sampler.capacity * sample_bytes(sampler.series.sources.size());
  void* m = mmap(nullptr, sampler.bytes, PROT_READ | PROT_WRITE,
                 MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) {
    sampler.series.status = {SAMPLER_CANNOT_START, std::strerror(errno)};
    return false;
  }
  sampler.memory = m;
  Board* b = new (m) Board{};
  b->interval = interval;
  b->cpu = -1;
  return true;
}

// The child's side of the fork.  It ends with the program, however the
// program ends; and a signal to the process group (the terminal's, or the
// one `timeout` sends after the program's own) is the program's to handle.
[[noreturn]] void become_sampler(pid_t parent, int cpu, bool progress) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const sigset_t wake = wake_set();
  sigprocmask(SIG_BLOCK, &wake, nullptr);
  if (getppid() != parent) _exit(0);
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGHUP, SIG_IGN);
  std::signal(SIGTERM, SIG_IGN);
  std::signal(SIGXCPU, SIG_DFL);
  hold_signals(false);
  // Standard error stays, for the progress line; standard output goes,
  // so that a pipe of the report ends with the program, not with this.
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_fd >= 0) dup2(null_fd, STDOUT_FILENO);
  // The terminal opened anew, so that it alone does not block: the
  // program's standard error, which it shares, stays as it was.
  int tty = STDERR_FILENO;
  if (progress) {
    const int fd =
        open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) tty = fd;
  }
  sample(parent, cpu, progress, tty);
}

}  // namespace

std::size_t thin_samples(double* t, SensorReading* readings, std::size_t count,
                         std::size_t sources, std::atomic<int>* moved) {
  const std::size_t kept = count / 2;
  for (std::size_t i = 0; i < kept; ++i) {
    t[i] = t[2 * i + 1];
    std::memmove(readings + i * sources, readings + (2 * i + 1) * sources,
                 sources * sizeof(SensorReading));
    // Slot i is whole before it is counted (a release store: nothing
    // written before it moves past it).
    if (moved != nullptr) moved->store(static_cast<int>(i) + 1);
  }
  return kept;
}

std::size_t ordered_samples(const double* t, std::size_t count) {
  std::size_t n = 0;
  while (n < count && std::isfinite(t[n]) && (n == 0 || t[n] > t[n - 1])) ++n;
  return n;
}

bool sampled(const SensorSeries& s) {
  return s.status.code == SAMPLER_OK || s.status.code == SAMPLER_STOPPED;
}

std::size_t sample_bytes(std::size_t sources) {
  return sizeof(double) + sources * sizeof(SensorReading);
}

int sampler_cpu(const std::vector<int>& allowed,
                const std::vector<int>& measured) {
  for (int cpu : allowed) {
    if (std::find(measured.begin(), measured.end(), cpu) == measured.end())
      return cpu;
  }
  return -1;
}

void start_sampler(const std::vector<SensorSource>& sources, double interval,
                   int cpu, std::size_t capacity, bool progress) {
  SensorSeries& s = sampler.series;
  s.sources = sources;
  s.interval = interval;
  s.cpu = cpu;
  sampler.capacity = std::max<std::size_t>(capacity, 2);
  sampler.progress = progress;
  if (!map_shared_memory(interval)) return;
  const pid_t parent = getpid();
  std::fflush(nullptr);  // nothing buffered is written twice
  hold_signals(true);
  // The sampler is born with its wake-up signal blocked: one sent at once
  // waits for it, and never takes the default action of ending it.
  const sigset_t wake = wake_set();
  sigset_t was;
  sigprocmask(SIG_BLOCK, &wake, &was);
  const pid_t pid = fork();
  if (pid == 0) become_sampler(parent, cpu, progress);
  const int err = errno;
  sigprocmask(SIG_SETMASK, &was, nullptr);
  hold_signals(false);
  if (pid < 0) {
    munmap(sampler.memory, sampler.bytes);
    sampler.memory = nullptr;
    s.status = {SAMPLER_CANNOT_START, std::strerror(err)};
    return;
  }
  sampler.pid = pid;
  s.status = {SAMPLER_OK, ""};
  write_resident_pages();  // none of them shared with the sampler any more
}

void sampler_run_starts(const std::string& run, double seconds, int copies) {
  if (sampler.memory == nullptr) return;
  Board& b = *board();
  std::snprintf(b.run, sizeof b.run, "%s", run.c_str());
  b.copies = copies;
  b.seconds = seconds;
  // The clock that the sampler reads of this process, not the runs' own.
  const std::optional<double> cpu = cpu_seconds_of(getpid());
  b.cpu_known = cpu.has_value();
  b.cpu_at_start = cpu.value_or(0.0);
  b.wall_at_start = read_monotonic_seconds();
  b.active.store(1);
}

void hide_progress() {
  if (sampler.memory == nullptr || !sampler.progress) return;
  Board& b = *board();
  b.active.store(0);
  // A draw that began before it saw the line stopped ends within a write
  // that does not block; the wait is bounded all the same (a sampler
  // stopped or starved), and ends at once if the sampler is gone (dead
  // while it drew).  A copy cannot wait for its parent's child, and only
  // bounds.
  for (int i = 0; i < 1000 && b.drawing.load() != 0; ++i) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(sampler.pid), &info,
               WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == sampler.pid) {
      break;
    }
    const timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
  }
  // Erased from the second column down, then the row itself (see
  // draw_progress).
  if (write(STDERR_FILENO, "\r \033[J\033[2K\r", 10) < 0) {
    // The line stays; the next output goes after it.
  }
}

void sampler_run_ends(const std::string& rate) {
  if (sampler.memory == nullptr) return;
  hide_progress();
  std::snprintf(board()->last_rate, sizeof board()->last_rate, "%s",
                rate.c_str());
}

namespace {

// How long the sampler may take to end once asked: a last sample, on a
// loaded machine.  Beyond it, it is killed.
constexpr double kStopSeconds = 10.0;

// Asks the sampler to stop, waits for it within the bound, else kills it.
// Gives why it ended, as a status's detail, or "" when it ended as asked.
std::string end_sampler(pid_t pid) {
  int status = 0;
  pid_t got = waitpid(pid, &status, WNOHANG);
  const bool early = got == pid;  // it ended before it was asked to
  if (!early) {
    board()->stop.store(1);
    kill(pid, kWakeSignal);
    const double until = read_monotonic_seconds() + kStopSeconds;
    while ((got = waitpid(pid, &status, WNOHANG)) == 0 &&
           read_monotonic_seconds() < until) {
      const timespec ms = to_timespec(0.001);
      nanosleep(&ms, nullptr);
    }
    if (got != pid) {
      kill(pid, SIGKILL);
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      return "did not end when asked, and was killed";
    }
  }
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    return "killed by signal " + std::to_string(sig) + " (" + signal_name(sig) +
           ")";
  }
  if (WIFEXITED(status) && (early || WEXITSTATUS(status) != 0))
    return "exited with status " + std::to_string(WEXITSTATUS(status));
  return "";
}

}  // namespace

SensorSeries stop_sampler() {
  hide_progress();
  SensorSeries s = sampler.series;
  std::string why;
  if (sampler.pid > 0) {
    why = end_sampler(sampler.pid);
    sampler.pid = -1;
  }
  if (sampler.memory != nullptr) {
    const Board& b = *board();
    // Only whole samples in order: a sampler killed while it moved them
    // leaves the slots it had rewritten, and nothing is trusted past the
    // first time out of order.
    std::size_t count = std::min<std::size_t>(
        static_cast<std::size_t>(std::max(b.count.load(), 0)),
        sampler.capacity);
    if (b.moving.load() != 0)
      count = std::min<std::size_t>(
          count, static_cast<std::size_t>(std::max(b.moved.load(), 0)));
    count = ordered_samples(times(), count);
    s.interval = b.interval;
    s.cpu = b.cpu;
    s.t.assign(times(), times() + count);
    s.readings.assign(readings(), readings() + count * s.sources.size());
    munmap(sampler.memory, sampler.bytes);
    sampler.memory = nullptr;
  }
  if (!why.empty() && s.status.code == SAMPLER_OK)
    s.status = {SAMPLER_STOPPED, why};
  sampler.series = SensorSeries{};
  return s;
}
