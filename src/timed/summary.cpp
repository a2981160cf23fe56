// cpubench-timed: one benchmark's figures over its runs, computed once for
// every report, and what the build was.
#include <cmath>
#include <csignal>
#include <cstring>

#include "timed.h"

#ifndef CPUBENCH_BUILD_FLAGS
// Groups finished runs into the figures that reports print, and names statuses, signals and the
// build. summarise takes runs with at most one copy; copy_rounds gathers runs made by several
// copies at once, and summarise_copies then condenses those rounds. All three walk
// timed_benchmarks in table order and point at its entries. A CopyRound also points into the runs
// vector it was built from, so that vector must outlive the rounds and not be reallocated.
#define CPUBENCH_BUILD_FLAGS "unknown"
#endif

// One Whetstone pass is 100000 units, reported in thousands per second as
// MIPS; one Dhrystone pass is 16000 runs, 1757 runs a second a VAX MIPS.
const BenchmarkInfo timed_benchmarks[2] = {
    {"whetstone", "Whetstone", "MIPS", 100.0},
    {"dhrystone", "Dhrystone", "VAX MIPS", 16000.0 / 1757.0},
};

// Any name other than "whetstone" yields the Dhrystone entry, so there is no failure result.
const BenchmarkInfo& benchmark_info(const char* name) {
  return std::strcmp(name, "whetstone") == 0 ? timed_benchmarks[0]
                                             : timed_benchmarks[1];
}

const char* run_status_name(RunStatus status) {
  switch (status) {
    case RUN_CHECKED:
      return "checked";
    case RUN_TOO_SHORT:
      return "too short";
    case RUN_INVALID:
      return "invalid";
    case RUN_NO_CLOCK:
      return "no clock";
    case RUN_INTERRUPTED:
      return "interrupted";
    case RUN_FAILED:
      return "failed";
  }
  return "unknown";
}

namespace {

// A single value is never called unstable, since variation needs two.
FigureSummary figure(const std::vector<double>& values) {
  FigureSummary f;
  f.runs = static_cast<int>(values.size());
  if (values.empty()) return f;
  f.spread = spread_of(values);
  f.unstable = f.runs > 1 && f.spread.cv_percent > kUnstablePercent;
  return f;
}

}  // namespace

std::vector<BenchmarkSummary> summarise(const std::vector<TimedRun>& runs) {
  std::vector<BenchmarkSummary> out;
  for (const BenchmarkInfo& b : timed_benchmarks) {
    BenchmarkSummary s;
    s.benchmark = &b;
    bool any = false;
    std::vector<double> sustained, peak;
    for (const TimedRun& r : runs) {
      if (std::strcmp(r.benchmark, b.name) != 0 || r.copies > 1) continue;
      // Set before the counts test, so a benchmark whose runs all failed still gets a summary.
      any = true;
      if (r.status == RUN_INVALID) ++s.invalid;
      if (!counts(r)) continue;
      ++s.runs;
      s.passes += r.passes;
      s.seconds += r.seconds;
      sustained.push_back(r.score);
      // Runs without a peak are left out, so peak may rest on fewer runs than sustained.
      if (!std::isnan(r.peak)) peak.push_back(r.peak);
      if (r.windows.disturbed) ++s.disturbed;
      // The negated comparison is also true when slowest_trend is NaN, so a first trend would
      // replace it; a plain < would not.
      if (!std::isnan(r.windows.trend) &&
          !(r.windows.trend >= s.slowest_trend)) {
        s.slowest_trend = r.windows.trend;
      }
    }
    if (!any) continue;
    s.sustained = figure(sustained);
    s.peak = figure(peak);
    s.slowdown = s.slowest_trend < kSlowdownRatio;
    out.push_back(s);
  }
  return out;
}

// Keeps the order of runs. A CPU listed twice in cpus yields its runs twice.
std::vector<TimedRun> runs_on(const std::vector<TimedRun>& runs,
                              const std::vector<int>& cpus) {
  std::vector<TimedRun> out;
  for (const TimedRun& r : runs) {
    for (int cpu : cpus) {
      if (r.cpu == cpu) out.push_back(r);
    }
  }
  return out;
}

// Clusters appear in order of first sight: CPUs 0 to 3 at 1800000, 1800000, 2400000 and 1800000
// kHz give {0, 1, 3} and {2}. One negative reading discards the whole grouping, so no partial one
// is returned.
std::vector<Cluster> clusters_of(const std::vector<int>& cpus, MaxKhz max_khz) {
  std::vector<Cluster> out;
  for (int cpu : cpus) {
    const long khz = max_khz(cpu);
    if (khz < 0) return {};
    bool placed = false;
    for (Cluster& c : out) {
      if (c.max_khz == khz) {
        c.cpus.push_back(cpu);
        placed = true;
      }
    }
    if (!placed) out.push_back(Cluster{khz, {cpu}});
  }
  return out;
}

// Depends on the order of runs: for each benchmark the lone copy's run comes before its round, and
// copy 1 before the other copies, because these join whichever round was opened last.
std::vector<CopyRound> copy_rounds(const std::vector<TimedRun>& runs) {
  std::vector<CopyRound> out;
  for (const BenchmarkInfo& b : timed_benchmarks) {
    const TimedRun* single = nullptr;
    for (const TimedRun& r : runs) {
      if (r.copies == 0 || std::strcmp(r.benchmark, b.name) != 0) continue;
      if (r.copies == 1) {
        single = &r;
        continue;
      }
      if (r.copy == 1) {
        CopyRound round;
        round.benchmark = &b;
        round.round = r.index;
        round.copies = r.copies;
        // single may still hold the lone run of an earlier round, so its index must match before
        // it serves as baseline.
        round.single =
            single != nullptr && single->index == r.index ? single : nullptr;
        out.push_back(round);
      }
      CopyRound& round = out.back();
      round.runs.push_back(&r);
      if (!counts(r)) ++round.failed;
    }
  }
  for (CopyRound& round : out) {
    // One failed copy leaves the round without an aggregate; a partial sum would understate the
    // throughput.
    if (round.failed > 0) continue;
    double sum = 0.0;
    for (const TimedRun* r : round.runs) sum += r->score;
    round.aggregate = sum;
    if (round.single != nullptr && counts(*round.single)) {
      // Four copies scoring 900 each against 1000 alone give 3600 / 1000 = 3.6.
      round.scaling = sum / round.single->score;
    }
  }
  return out;
}

std::vector<CopiesSummary> summarise_copies(
    const std::vector<CopyRound>& rounds) {
  std::vector<CopiesSummary> out;
  for (const BenchmarkInfo& b : timed_benchmarks) {
    CopiesSummary s;
    s.benchmark = &b;
    std::vector<double> aggregate, scaling;
    for (const CopyRound& r : rounds) {
      if (r.benchmark != &b) continue;
      // Set before the NaN tests, so a benchmark whose rounds all lack figures is still listed.
      s.copies = r.copies;
      if (!std::isnan(r.aggregate)) aggregate.push_back(r.aggregate);
      if (!std::isnan(r.scaling)) scaling.push_back(r.scaling);
    }
    if (s.copies == 0) continue;
    s.aggregate = figure(aggregate);
    s.scaling = figure(scaling);
    out.push_back(s);
  }
  return out;
}

std::string build_compiler() {
#if defined(__clang__)
  // Clang defines __GNUC__ as well, so it has to be tested first.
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
  // Tested before __ARM_FP, which hard-float builds define too. With __ARM_ARCH at 7 the result is
  // "armv7, VFP, hard-float ABI".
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

std::string signal_name(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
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
  // Signals without a case are still told apart by number, as in "signal 1".
  return "signal " + std::to_string(signal);
}
