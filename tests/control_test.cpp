// The default control unit: the stop counter and the CPU clock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "benchmarks.h"

namespace {

using Clock = std::chrono::steady_clock;

// Spends about `seconds` of wall time running `work` over and over.
template <typename Work>
void for_wall_seconds(double seconds, Work work) {
  const auto until = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < until) work();
}

double cpu_now() {
  double s = -1.0;
  EXPECT_EQ(vormi_calling_thread_cpu_time(s), 0);
  return s;
}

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

TEST(CpuClock, CountsUserTime) {
  volatile double x = 1.0;
  const double before = cpu_now();
  for_wall_seconds(0.3, [&] { x = x * 1.0000001; });
  EXPECT_GT(cpu_now() - before, 0.15);
}

TEST(CpuClock, CountsSystemTime) {
  const int fd = open("/dev/zero", O_RDONLY);
  ASSERT_GE(fd, 0);
  static char buf[1 << 16];
  const double before = cpu_now();
  for_wall_seconds(0.3, [&] { ASSERT_GT(read(fd, buf, sizeof buf), 0); });
  close(fd);
  EXPECT_GT(cpu_now() - before, 0.15);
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
