// The default control unit: the stop counter and the CPU clock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/times.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "benchmarks.h"
#include "process_clock.h"

namespace {

double wall_now() { return read_monotonic_seconds(); }

// Runs `work` until the kernel's own clock `id` has advanced by `seconds`:
// the target is CPU time, so a loaded machine makes it slower, never wrong.
template <typename Work>
void until_cpu_seconds(clockid_t id, double seconds, Work work) {
  const double until = read_clock_seconds(id) + seconds;
  const double give_up = wall_now() + 120.0;
  while (read_clock_seconds(id) < until && wall_now() < give_up) work();
}

double cpu_now() {
  double s = -1.0;
  EXPECT_EQ(vormi_calling_thread_cpu_time(s), 0);
  return s;
}

// The readings have microsecond resolution, the kernel's ticks may be
// coarser: this much may be missing from a difference.
constexpr double kResolution = 0.02;

}  // namespace

// The counter is process-wide, so this is the only test that calls the hook.
TEST(StopHook, FirstMillionCallsSayStopThenRunAnotherPass) {
  EXPECT_EQ(benchmark_time_to_stop(BENCH_WHETSTONE), 1);  // call 1
  EXPECT_EQ(benchmark_time_to_stop(BENCH_DHRYSTONE), 1);  // call 2
  for (int call = 3; call < 1000000; ++call) {
    ASSERT_EQ(benchmark_time_to_stop(call & 1), 1) << "call " << call;
  }
  EXPECT_EQ(benchmark_time_to_stop(BENCH_DHRYSTONE), 1);  // call 1000000
  EXPECT_EQ(benchmark_time_to_stop(BENCH_WHETSTONE), 0);  // call 1000001
  EXPECT_EQ(benchmark_time_to_stop(BENCH_DHRYSTONE), 0);
}

TEST(CpuClock, CountsUserTimeAndNoMore) {
  volatile double x = 1.0;
  const double wall = wall_now();
  const double before = cpu_now();
  until_cpu_seconds(CLOCK_PROCESS_CPUTIME_ID, 0.2, [&] { x = x * 1.0000001; });
  const double used = cpu_now() - before;
  const double elapsed = wall_now() - wall;
  EXPECT_GT(used, 0.2 - kResolution);
  EXPECT_LE(used, elapsed + kResolution) << "one thread, " << elapsed << " s";
}

// Reads from /dev/zero until the kernel, asked through times(), has
// counted 0.1 s of system time, however slowly (an emulator spends most of
// its time in user code): the target is system time itself.
TEST(CpuClock, CountsSystemTime) {
  const int fd = open("/dev/zero", O_RDONLY);
  ASSERT_GE(fd, 0);
  static char buf[1 << 16];
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  tms start{}, now{};
  times(&start);
  const double before = cpu_now();
  const double give_up = wall_now() + 120.0;
  do {
    ASSERT_GT(read(fd, buf, sizeof buf), 0);
    times(&now);
  } while ((now.tms_stime - start.tms_stime) < tick / 10 &&
           wall_now() < give_up);
  const double used = cpu_now() - before;
  close(fd);
  const double system = (now.tms_stime - start.tms_stime) / tick;
  const double user = (now.tms_utime - start.tms_utime) / tick;
  ASSERT_GE(system, 0.1);
  // Both counts are whole ticks, each a tick short at most.
  EXPECT_GT(used, user + system - 2.0 / tick - kResolution);
}

// The whole process, not the calling thread: another thread's CPU time
// counts, while this one waits.  And never more than the wall time of the
// threads that ran.
TEST(CpuClock, CountsEveryThreadAndNoMore) {
  const double mine_before = read_clock_seconds(CLOCK_THREAD_CPUTIME_ID);
  const double before = cpu_now();
  double theirs = 0.0;  // the other thread's own CPU time
  std::thread other([&theirs] {
    volatile double x = 1.0;
    until_cpu_seconds(CLOCK_THREAD_CPUTIME_ID, 0.3, [&] { x = x * 1.0000001; });
    theirs = read_clock_seconds(CLOCK_THREAD_CPUTIME_ID);
  });
  other.join();
  const double used = cpu_now() - before;
  const double mine = read_clock_seconds(CLOCK_THREAD_CPUTIME_ID) - mine_before;
  EXPECT_GT(used, 0.3 - kResolution);
  // Both threads' own clocks add up to the process's: a clock that counted
  // the other thread twice would be 0.3 s over.
  EXPECT_LE(used, theirs + mine + kResolution)
      << "other thread " << theirs << " s, this one " << mine << " s";
}

TEST(CpuClock, IgnoresSleep) {
  const double before = cpu_now();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LT(cpu_now() - before, 0.05);
}

TEST(CpuClock, ReadingsNeverGoBackwards) {
  double last = cpu_now();
  for (int i = 0; i < 1000; ++i) {
    const double now = cpu_now();
    ASSERT_GE(now, last);
    last = now;
  }
}

TEST(WallClock, AgreesWithSystemClock) {
  const double now = std::chrono::duration<double>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  EXPECT_NEAR(dtime(), now, 1.0);
}
