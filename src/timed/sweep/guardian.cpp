// cpubench-timed --sweep: the guardian process.
#include "guardian.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

pid_t guardian = -1;

// Waits for a signal of `set`, which is kept blocked, and who sent it.
// Android's C library has sigwaitinfo from API level 23 only; before it,
// the system call itself, with the kernel's 64-bit signal set.
int wait_for_signal(const sigset_t& set, siginfo_t& info) {
#if defined(__ANDROID__) && __ANDROID_API__ < 23
  std::uint64_t mask = 0;
  for (int sig = 1; sig <= 64; ++sig) {
    if (sigismember(&set, sig) == 1) mask |= std::uint64_t{1} << (sig - 1);
  }
  return static_cast<int>(
      syscall(__NR_rt_sigtimedwait, &mask, &info, nullptr, sizeof mask));
#else
  return sigwaitinfo(&set, &info);
#endif
}

// The parent died: everything back, and what failed on standard error.
[[noreturn]] void restore_and_exit(const std::vector<SavedPolicy>& saved) {
  int status = 0;
  for (const RestoredFile& r : restore_policies(saved)) {
    if (r.ok()) continue;
    const std::string line = restore_failure_line(r) + "\n";
    if (write(STDERR_FILENO, line.data(), line.size()) < 0) status = 1;
    status = 1;
  }
  _exit(status);
}

[[noreturn]] void guard(const std::vector<SavedPolicy>& saved, pid_t parent,
                        int ready) {
  setpgid(0, 0);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU, SIGTSTP}) {
    std::signal(sig, SIG_IGN);
  }
  // Nothing of the report's output is held open: a reader of it sees its
  // end when the program ends.  Standard error stays, for a failed write.
  const int null_fd = open("/dev/null", O_RDWR);
  if (null_fd >= 0) {
    dup2(null_fd, STDIN_FILENO);
    dup2(null_fd, STDOUT_FILENO);
    if (null_fd > STDERR_FILENO) close(null_fd);
  }
  sigset_t wanted;
  sigemptyset(&wanted);
  sigaddset(&wanted, SIGUSR1);
  sigaddset(&wanted, SIGUSR2);
  sigprocmask(SIG_BLOCK, &wanted, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGUSR1);
  // A parent that died before the line above sent no signal.
  if (getppid() != parent) restore_and_exit(saved);
  const char byte = 1;
  if (write(ready, &byte, 1) != 1) _exit(1);
  close(ready);
  for (;;) {
    siginfo_t info{};
    const int sig = wait_for_signal(wanted, info);
    if (sig == SIGUSR2 && info.si_pid == parent) _exit(0);
    if (getppid() != parent) restore_and_exit(saved);
  }
}

}  // namespace

bool start_guardian(const std::vector<SavedPolicy>& saved) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t parent = getpid();
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    guard(saved, parent, fds[1]);
  }
  close(fds[1]);
  char byte = 0;
  ssize_t n = -1;
  if (pid > 0) {
    do {
      n = read(fds[0], &byte, 1);
    } while (n < 0 && errno == EINTR);
  }
  close(fds[0]);
  if (pid < 0) return false;
  if (n != 1) {
    waitpid(pid, nullptr, 0);
    return false;
  }
  guardian = pid;
  return true;
}

void stop_guardian() {
  if (guardian < 0) return;
  kill(guardian, SIGUSR2);
  while (waitpid(guardian, nullptr, 0) < 0 && errno == EINTR) {
  }
  guardian = -1;
}
