// The report of a run set, and its exit status (reporting.h).
#include "reporting.h"

#include "control.h"
#include "diagnostics.h"
#include "report.h"
#include "results.h"
#include "signals.h"
#include "sweep_report.h"

namespace {

// A run set succeeds when every run did, and at least one counts.
int exit_status(bool finished, int signal, const std::vector<TimedRun>& runs) {
  // A signal outranks the runs' own results: SIGINT, number 2, gives 130 even when a run failed or
  // the set did not finish.
  if (signal != 0) return 128 + signal;
  if (!finished) return EXIT_FAILED;
  bool any_counts = false;
  // One run with any of these three statuses fails the whole set. The flag covers what is left: an
  // empty list, or runs of which none counts, fails too.
  for (const TimedRun& r : runs) {
    if (r.status == RUN_INVALID || r.status == RUN_NO_CLOCK ||
        r.status == RUN_FAILED) {
      return EXIT_FAILED;
    }
    any_counts = any_counts || counts(r);
  }
  return any_counts ? EXIT_OK : EXIT_FAILED;
}

}  // namespace

int report_runs(std::FILE* out, const RunPlan& p,
                const std::vector<TimedRun>& runs, const SensorSeries& sensors,
                const Provenance& provenance, bool finished, const Span& idle) {
  const Schedule& s = p.schedule;
  Measurements measured{*p.options, runs};
  measured.cpus = s.cpus;
  measured.copies = s.copies;
  measured.alone_on = s.alone_on;
  // Read once and kept, so that the analysis and the exit status agree even if a first signal
  // arrives while the report is being written.
  measured.signal = caught_signal();
  measured.environment = p.environment;
  measured.provenance = &provenance;
  measured.sensors = &sensors;
  measured.origin = timed_control_origin();
  measured.idle_start = idle.start;
  measured.idle_end = idle.end;
  const Results results = analyse(measured);
  const SweepResult sweep = p.sweep != nullptr
                                ? sweep_results(*p.sweep, results, s.benchmarks)
                                : SweepResult{};
  if (p.options->json) {
    if (p.sweep != nullptr) {
      // The lambda holds the sweep by reference, which is valid because the printing ends before
      // this function returns.
      print_timed_json(out, results,
                       [&sweep](JsonWriter& w) { sweep_json(w, sweep); });
    } else {
      print_timed_json(out, results);
    }
  } else {
    print_timed_summary(out, results);
    if (p.sweep != nullptr) print_sweep_text(out, sweep);
  }
  // Tested after all printing and before the exit status, so a report that could not be written
  // replaces even a signal's status.
  if (output_failed(out)) return report_write_failure(kProgram);
  return exit_status(finished, measured.signal, runs);
}
