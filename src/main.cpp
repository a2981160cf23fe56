// cpubench: one Whetstone pass, then one Dhrystone pass, each timed by the
// process's CPU time.  Arguments are ignored.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "benchmarks.h"
#include "known_answers.h"

namespace {

// A benchmark that could not run leaves a message on standard error.
int report_failure(const char* benchmark, int status) {
  const char* why = status == BENCH_NO_MEMORY ? "could not allocate its records"
                                              : "could not read the CPU clock";
  std::fprintf(stderr, "cpubench: %s benchmark %s\n", benchmark, why);
  return 1;
}

// A run that did other work than the benchmark's leaves a line on standard
// error; its report still stands as printed, but the program fails.
bool checked(const char* benchmark, bool ok, const CheckFailure& failure) {
  if (!ok) print_check_failure(stderr, "cpubench", benchmark, failure);
  return ok;
}

// The report is worth nothing unless it reached standard output.
int finish() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int err = errno;
    std::fprintf(stderr, "cpubench: cannot write the report: %s\n",
                 err != 0 ? std::strerror(err) : "output error");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int /*argc*/, char** /*argv*/) {
  double flops;
  double whet_seconds;
  double vax_mips;
  double runs = 0.0;
  double dhry_seconds = 0.0;

  int status = whetstone(flops, whet_seconds, 10.0);
  if (status < 0) return report_failure("Whetstone", status);
  if (status != 0) {
    std::fprintf(stdout, "Whetstone FP benchmark ran only %f sec; ignoring",
                 whet_seconds);
    return finish();
  }

  CheckFailure failure{};
  bool right =
      checked("Whetstone", check_whetstone(extern_array, failure), failure);

  status = dhrystone(vax_mips, runs, dhry_seconds, 10.0);
  if (status < 0) {
    finish();
    return report_failure("Dhrystone", status);
  }
  if (status != 0) {
    std::fprintf(stdout, "Dhrystone FP benchmark ran only %f sec; ignoring",
                 dhry_seconds);
  } else {
    right &= checked("Dhrystone", check_dhrystone(dhrystone_final, failure),
                     failure);
  }
  const int written = finish();
  return written != 0 || !right ? 1 : 0;
}
