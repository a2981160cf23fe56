// cpubench-timed: one benchmark's figures over its runs, computed once for
// every report, and what the build was.
#include <cstring>

#include "timed.h"

#ifndef CPUBENCH_BUILD_FLAGS
#define CPUBENCH_BUILD_FLAGS "unknown"
#endif

const BenchmarkInfo timed_benchmarks[2] = {
    {"whetstone", "Whetstone", "MIPS"},
    {"dhrystone", "Dhrystone", "VAX MIPS"},
};

const char* run_status_name(RunStatus status) {
  switch (status) {
    case RUN_CHECKED:
      return "checked";
    case RUN_TOO_SHORT:
      return "too short";
    case RUN_INVALID:
      return "invalid";
  }
  return "unknown";
}

std::vector<BenchmarkSummary> summarise(const std::vector<TimedRun>& runs) {
  std::vector<BenchmarkSummary> out;
  for (const BenchmarkInfo& b : timed_benchmarks) {
    BenchmarkSummary s;
    s.benchmark = &b;
    bool any = false;
    std::vector<double> scores;
    for (const TimedRun& r : runs) {
      if (std::strcmp(r.benchmark, b.name) != 0) continue;
      any = true;
      if (r.status == RUN_INVALID) ++s.invalid;
      if (!counts(r)) continue;
      ++s.runs;
      s.passes += r.passes;
      s.seconds += r.seconds;
      scores.push_back(r.score);
    }
    if (!any) continue;
    if (!scores.empty()) s.score = spread_of(scores);
    s.unstable = s.score.cv_percent > kUnstablePercent;
    out.push_back(s);
  }
  return out;
}

std::string build_compiler() {
#if defined(__clang__)
  return std::string("Clang ") + __clang_version__;
#elif defined(__GNUC__)
  return std::string("GCC ") + __VERSION__;
#else
  return "unknown compiler";
#endif
}

std::string build_flags() { return CPUBENCH_BUILD_FLAGS; }

std::string build_arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__arm__)
  std::string arch = "arm";
#if defined(__ARM_ARCH)
  arch += "v" + std::to_string(__ARM_ARCH);
#endif
#if defined(__ARM_PCS_VFP)
  arch += ", VFP, hard-float ABI";
#elif defined(__ARM_FP)
  arch += ", VFP, soft-float ABI";
#else
  arch += ", no FPU";
#endif
  return arch;
#elif defined(__i386__)
  return "x86";
#else
  return "unknown architecture";
#endif
}
