// cpubench: one Whetstone pass, then one Dhrystone pass, each timed by the
// process's CPU time.  Arguments are ignored.
#include <cstdio>

#include "benchmarks.h"
#include "diagnostics.h"
#include "known_answers.h"
#include "stack.h"

namespace {

constexpr const char* kProgram = "cpubench";

// A run that did other work than the benchmark's leaves a line on standard
// error; its report still stands as printed, but the program fails.
bool checked(const char* benchmark, bool ok, const CheckFailure& failure) {
  if (!ok) print_check_failure(stderr, kProgram, benchmark, failure);
  return ok;
}

// The report is worth nothing unless it reached standard output.
int finish() {
  return output_failed(stdout) ? report_write_failure(kProgram) : EXIT_OK;
}

}  // namespace

int main(int /*argc*/, char** /*argv*/) {
  double flops;
  double whet_seconds;
  double vax_mips;
  double runs = 0.0;
  double dhry_seconds = 0.0;

  // Each benchmark starts at the same place of the stack in every process.
  auto run_whetstone = [&] { return whetstone(flops, whet_seconds, 10.0); };
  int status = at_stack_offset(run_whetstone);
  if (status < 0)
    return report_benchmark_failure(kProgram, "Whetstone", status);
  if (status != 0) {
    std::fprintf(stdout, "Whetstone FP benchmark ran only %f sec; ignoring",
                 whet_seconds);
    return finish();
  }

  CheckFailure failure{};
  bool right =
      checked("Whetstone", check_whetstone(extern_array, failure), failure);

  auto run_dhrystone = [&] {
    return dhrystone(vax_mips, runs, dhry_seconds, 10.0);
  };
  status = at_stack_offset(run_dhrystone);
  if (status < 0) {
    finish();
    return report_benchmark_failure(kProgram, "Dhrystone", status);
  }
  if (status != 0) {
    std::fprintf(stdout, "Dhrystone FP benchmark ran only %f sec; ignoring",
                 dhry_seconds);
  } else {
    right &= checked("Dhrystone", check_dhrystone(dhrystone_final, failure),
                     failure);
  }
  const int written = finish();
  return written != EXIT_OK || !right ? EXIT_FAILED : EXIT_OK;
}
