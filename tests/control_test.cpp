// The default control unit: the stop counter and the CPU clock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "benchmarks.h"

namespace {

double seconds_of(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double wall_now() { return seconds_of(CLOCK_MONOTONIC); }

// Runs `work` until the kernel's own clock `id` has advanced by `seconds`:
// the target is CPU time, so a loaded machine makes it slower, never wrong.
template <typename Work>
void until_cpu_seconds(clockid_t id, double seconds, Work work) {
  const double until = seconds_of(id) + seconds;
  const double give_up = wall_now() + 120.0;
  while (seconds_of(id) < until && wall_now() < give_up) work();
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

TEST(CpuClock, CountsSystemTime) {
  const int fd = open("/dev/zero", O_RDONLY);
  ASSERT_GE(fd, 0);
  static char buf[1 << 16];
  rusage before_usage{};
  getrusage(RUSAGE_SELF, &before_usage);
  const double before = cpu_now();
  until_cpu_seconds(CLOCK_PROCESS_CPUTIME_ID, 0.2,
                    [&] { ASSERT_GT(read(fd, buf, sizeof buf), 0); });
  close(fd);
  const double used = cpu_now() - before;
  rusage after_usage{};
  getrusage(RUSAGE_SELF, &after_usage);
  const double system = static_cast<double>(after_usage.ru_stime.tv_sec -
                                            before_usage.ru_stime.tv_sec) +
                        static_cast<double>(after_usage.ru_stime.tv_usec -
                                            before_usage.ru_stime.tv_usec) /
                            1e6;
  ASSERT_GT(system, 0.05) << "the reads ran in the kernel";
  EXPECT_GT(used, 0.2 - kResolution);
}

// The whole process, not the calling thread: another thread's CPU time
// counts, while this one waits.  And never more than the wall time of the
// threads that ran.
TEST(CpuClock, CountsEveryThreadAndNoMore) {
  const double wall = wall_now();
  const double before = cpu_now();
  std::thread other([] {
    volatile double x = 1.0;
    until_cpu_seconds(CLOCK_THREAD_CPUTIME_ID, 0.3, [&] { x = x * 1.0000001; });
  });
  other.join();
  const double used = cpu_now() - before;
  const double elapsed = wall_now() - wall;
  EXPECT_GT(used, 0.3 - kResolution);
  EXPECT_LE(used, 2.0 * elapsed + kResolution) << elapsed << " s";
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
