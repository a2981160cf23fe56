// cpubench-timed: SIGINT, SIGTERM, SIGHUP and SIGXCPU stop the runs and
// keep what finished; only a second SIGINT, from the terminal or from
// another sender than the first, ends the program at once.
#include "signals.h"

#include <signal.h>
#include <sys/types.h>

#include <csignal>

#include "control.h"
#include "run_settings.h"
#include "sampler.h"

namespace {

volatile std::sig_atomic_t caught = 0;
// The process that sent the first signal with kill(), or 0 (the kernel's,
// such as a terminal's Ctrl-C, or none yet).
volatile std::sig_atomic_t first_sender = 0;
pid_t copies[kMaxCopies];
volatile std::sig_atomic_t copy_count = 0;

// The process that sent the signal, or 0 where the kernel did: a si_code
// of 0 or below is a kill(), tgkill() or sigqueue() of a process.
pid_t sender_of(const siginfo_t* info) {
  if (info == nullptr || info->si_code > 0) return 0;
  return info->si_pid;
}

// The first signal stops the current run after its pass, here and in the
// copies.  While the program stops, SIGTERM, SIGHUP and SIGXCPU again are
// the same request: `timeout` sends its signal to the program and then to
// its process group, a closing session may hang up twice, and the kernel
// repeats SIGXCPU every second past the soft limit.  So is the first
// signal again from the process that sent it (`timeout -s INT` does the
// same with SIGINT).  Any other SIGINT, a terminal's (the kernel's) or
// another process's, is someone who will not wait: it ends the copies and
// then this process at once, as if nothing had been caught.  That tells
// the two apart by who sent the signal, not by when it came.
extern "C" void on_signal(int sig, siginfo_t* info, void*) {
  const pid_t sender = sender_of(info);
  if (caught == 0) {
    caught = sig;
    first_sender = sender;
    timed_control_ask_stop();
    for (int i = 0; i < copy_count; ++i) kill(copies[i], sig);
    return;
  }
  if (sig != SIGINT) return;
  if (sig == caught && sender != 0 && sender == first_sender) return;
  for (int i = 0; i < copy_count; ++i) kill(copies[i], SIGKILL);
  hide_progress();  // the shell's prompt comes next
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// SIGHUP: the ssh or adb session closed; SIGXCPU: the soft CPU-time limit
// was reached, which leaves the hard limit's time to report.
constexpr int kCaught[] = {SIGINT, SIGTERM, SIGHUP, SIGXCPU};

sigset_t caught_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kCaught) sigaddset(&set, sig);
  return set;
}

}  // namespace

void catch_signals() {
  struct sigaction action {};
  action.sa_sigaction = on_signal;
  // A read or write that a signal interrupts goes on (a repeated request
  // while the report is written must not fail it): nothing here waits in
  // a call for a signal to break it.
  action.sa_flags = SA_RESTART | SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  for (int sig : kCaught) {
    // One ignored when the program started (nohup, `trap '' HUP`, SIGINT
    // of a job that a script put in the background) stays ignored, and is
    // ignored again in so many words: qemu-user catches an inherited
    // SIG_IGN itself, without SA_RESTART, so that the signal broke a write
    // of the report (EINTR) until the program said SIG_IGN on its own.
    struct sigaction was {};
    if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) {
      sigaction(sig, &was, nullptr);
      continue;
    }
    sigaction(sig, &action, nullptr);
  }
}

void hold_signals(bool hold) {
  const sigset_t set = caught_set();
  sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

int caught_signal() { return caught; }

void watch_copy(int pid) {
  if (copy_count >= kMaxCopies) return;
  copies[copy_count] = pid;
  copy_count = copy_count + 1;  // only then may the handler see it
}

void unwatch_copy(int pid) {
  // Held, so that the handler never sees the list half rewritten.
  hold_signals(true);
  for (int i = 0; i < copy_count; ++i) {
    if (copies[i] != pid) continue;
    copies[i] = copies[copy_count - 1];
    copy_count = copy_count - 1;
    break;
  }
  hold_signals(false);
}

void forget_copies() { copy_count = 0; }

std::string signal_name(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGXCPU:
      return "SIGXCPU";
    case SIGKILL:
      return "SIGKILL";
    case SIGSEGV:
      return "SIGSEGV";
    case SIGILL:
      return "SIGILL";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGABRT:
      return "SIGABRT";
  }
  return "signal " + std::to_string(signal);
}
