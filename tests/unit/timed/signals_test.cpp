// cpubench-timed's signals: a copy that is no longer watched gets none of
// them, so that a copy reaped after it is forgotten leaves no number for a
// signal to reach another process by.
#include "signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {

// A process that takes SIGTERM's default action, and otherwise ends with
// status 0 when the pipe `release` closes.
pid_t waiting_process(const int release[2], int ready) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  close(release[1]);
  signal(SIGTERM, SIG_DFL);
  char c = 0;
  if (write(ready, "r", 1) != 1) _exit(2);
  while (read(release[0], &c, 1) < 0) {
  }
  _exit(0);
}

TEST(Signals, OnlyWatchedCopiesGetTheSignal) {
  catch_signals();
  int release[2], ready[2];
  ASSERT_EQ(pipe(release), 0);
  ASSERT_EQ(pipe(ready), 0);
  const pid_t kept = waiting_process(release, ready[1]);
  const pid_t forgotten = waiting_process(release, ready[1]);
  ASSERT_GT(kept, 0);
  ASSERT_GT(forgotten, 0);
  // Both take SIGTERM's default action once each has said so.
  for (int said = 0; said < 2;) {
    char c = 0;
    const ssize_t n = read(ready[0], &c, 1);
    ASSERT_TRUE(n == 1 || (n < 0 && errno == EINTR));
    said += n == 1 ? 1 : 0;
  }
  watch_copy(kept);
  watch_copy(forgotten);
  unwatch_copy(forgotten);
  raise(SIGTERM);
  EXPECT_EQ(caught_signal(), SIGTERM);
  close(release[1]);
  int status = 0;
  ASSERT_EQ(waitpid(kept, &status, 0), kept);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  ASSERT_EQ(waitpid(forgotten, &status, 0), forgotten);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  forget_copies();
}

}  // namespace
