// cpubench-timed's copies: how a copy's result crosses its pipe, in full
// however long it is and whatever signal comes while it waits for room.
#include "copies.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

extern "C" void on_wake(int) {}

// The pipe holds what it can hold: a writer still in its call waits in it.
bool pipe_full(int fd) {
  int held = 0;
  const int room = fcntl(fd, F_GETPIPE_SZ);
  return ioctl(fd, FIONREAD, &held) == 0 && room > 0 && held >= room;
}

// A result of 1 MiB, sixteen pipes' worth: the writer fills the pipe and
// waits inside its write; a signal there (without SA_RESTART, as any
// handler may be) ends that write short, and the rest must follow.
TEST(Copies, AResultLongerThanAPipeArrivesWholeThroughASignal) {
  struct sigaction action {};
  action.sa_handler = on_wake;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &action, nullptr), 0);
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  std::string text(1 << 20, ' ');
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char>('a' + i % 23);
  bool written = false;
  std::thread writer([&] {
    written = write_all(p[1], text);
    close(p[1]);
  });
  while (!pipe_full(p[0])) std::this_thread::yield();
  pthread_kill(writer.native_handle(), SIGUSR1);
  const std::string got = read_all(p[0]);
  writer.join();
  close(p[0]);
  EXPECT_TRUE(written);
  EXPECT_EQ(got.size(), text.size());
  EXPECT_TRUE(got == text);
}

TEST(Copies, AWriteThatFailsSaysSo) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  close(p[0]);
  signal(SIGPIPE, SIG_IGN);
  EXPECT_FALSE(write_all(p[1], "x"));
  close(p[1]);
  EXPECT_EQ(read_all(-1), "");
}

}  // namespace
