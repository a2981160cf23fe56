// cpubench-timed --sweep: the figures of each step.
#include "records.h"

#include "energy.h"
#include "stats.h"

// Groups each step's runs by benchmark and reduces them to medians, with an entry for every step
// and benchmark even where nothing ran. The result keeps pointers to the sweep, its steps and the
// benchmarks, so these must outlive it.
SweepResult sweep_results(const Sweep& s, const Results& results,
                          const std::vector<const BenchmarkInfo*>& benchmarks) {
  SweepResult out;
  out.sweep = &s;
  out.energy = results.energy.on;
  for (const SweepStep& step : s.steps) {
    StepResult sr;
    sr.step = &step;
    for (const BenchmarkInfo* b : benchmarks) {
      StepFigures f;
      f.benchmark = b;
      std::vector<double> scores;
      std::vector<const RunEnergy*> energy;
      // The range excludes end_run; the size check stops a step that reaches past the recorded
      // runs.
      for (std::size_t i = step.first_run;
           i < step.end_run && i < results.runs.size(); ++i) {
        const RunResult& r = results.runs[i];
        if (r.run->benchmark != b) continue;
        ++f.runs;
        // Wholly within the run: one that straddles its edge may be the
        // sweep's own write of the step before or after.
        for (const LimitEvent& e : r.events) {
          if (e.after >= r.start && e.t <= r.end) ++f.limit_events;
        }
        // A run that does not count still adds to runs and limit_events, but gives no score or
        // energy.
        if (!r.counts) continue;
        ++f.checked;
        scores.push_back(r.run->score);
        energy.push_back(&r.energy);
      }
      if (!scores.empty()) {
        f.score = spread_of(scores).median;
        // A median of 3000 at 1500000 kHz (1500 MHz) gives 2.0.
        f.score_per_mhz = f.score / (static_cast<double>(step.khz) / 1000.0);
      }
      if (out.energy && !energy.empty()) {
        const EnergySummary e = summarise_energy(energy);
        f.energy_measured = e.measured;
        f.joules_per_pass = e.joules_per_pass;
        f.score_per_watt = e.score_per_watt;
      }
      sr.benchmarks.push_back(f);
    }
    out.steps.push_back(sr);
  }
  return out;
}
