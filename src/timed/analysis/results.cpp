// cpubench-timed: every figure of a set of runs, computed once for every
// report.
#include "results.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "evidence.h"
#include "reportable.h"
#include "signals.h"

namespace {

// The sampler read the sensors, so that there is something to say of them.
bool sensors_read(const Measurements& m) {
  // Guards the code that dereferences both m.sensors and m.environment, so it asks for both, not
  // just for samples.
  return m.sensors != nullptr && sampled(*m.sensors) &&
         m.environment != nullptr;
}

// Each policy's time at each frequency between the two readings of its
// time_in_state, which follow the order of the environment's policies.
std::vector<Residency> residency_of(const Measurements& m, const TimedRun& r) {
  std::vector<Residency> spent;
  if (m.environment == nullptr) return spent;
  const std::vector<Policy>& policies = m.environment->policies;
  // The readings hold the cooling devices' tables after the policies', so the policy count has to
  // cap the loop. With 2 policies and 3 devices, tables 0 and 1 are taken here and 2 to 4 by
  // cooling_residency_of. A run with no readings gives an empty list.
  const std::size_t n =
      std::min({r.time_in_state_before.size(), r.time_in_state_after.size(),
                policies.size()});
  for (std::size_t k = 0; k < n; ++k) {
    spent.push_back(residency(policies[k].name, r.time_in_state_before[k],
                              r.time_in_state_after[k]));
  }
  return spent;
}

// The policies of these runs' CPUs, by name (none for a CPU in no
// policy); `every` when a run's CPU is not known.
std::vector<std::string> policies_of(const Measurements& m,
                                     const std::vector<const TimedRun*>& runs,
                                     bool& every) {
  std::vector<std::string> names;
  every = m.environment == nullptr;
  // The names are empty here, which alone would match nothing; callers must test `every` before
  // they search them.
  if (every) return names;
  for (const TimedRun* r : runs) {
    // One run with neither a pinned nor a starting CPU is enough, and the flag then stays set for
    // the whole set of runs.
    every = every || (r->cpu < 0 && r->cpu_start < 0);
    const Policy* p = policy_of_run(*m.environment, *r);
    if (p != nullptr &&
        std::find(names.begin(), names.end(), p->name) == names.end()) {
      names.push_back(p->name);
    }
  }
  return names;
}

// Those of `all` that belong to the policies of the runs' CPUs; all of
// them when a run's CPU is not known.
std::vector<Residency> residency_for(const Measurements& m,
                                     const std::vector<Residency>& all,
                                     const std::vector<const TimedRun*>& runs) {
  bool every = false;
  const std::vector<std::string> policies = policies_of(m, runs, every);
  std::vector<Residency> out;
  for (const Residency& res : all) {
    if (every || std::find(policies.begin(), policies.end(), res.policy) !=
                     policies.end()) {
      out.push_back(res);
    }
  }
  return out;
}

// The events over [from, to] that concern the runs: the caps and floors
// of their policies only (of every policy when a run's CPU is not known),
// every cooling device and zone.
std::vector<LimitEvent> events_of(const Measurements& m,
                                  const std::vector<LimitEvent>& all,
                                  const std::vector<const TimedRun*>& runs,
                                  double from, double to) {
  bool every = false;
  const std::vector<std::string> policies = policies_of(m, runs, every);
  std::vector<LimitEvent> out;
  for (const LimitEvent& e : events_within(all, from, to)) {
    const bool policy_limit =
        e.kind == EVENT_MAX_FELL || e.kind == EVENT_MAX_ROSE ||
        e.kind == EVENT_MIN_FELL || e.kind == EVENT_MIN_ROSE;
    // An event names its source by index into the sampler's list, so this function may be called
    // only once sensors_read has held.
    const std::string& name = m.sensors->sources[e.source].name;
    if (!policy_limit || every ||
        std::find(policies.begin(), policies.end(), name) != policies.end())
      out.push_back(e);
  }
  return out;
}

// Each cooling device's time at each state between the two readings,
// which follow the policies' tables.
std::vector<Residency> cooling_residency_of(const Measurements& m,
                                            const TimedRun& r) {
  std::vector<Residency> spent;
  if (m.environment == nullptr) return spent;
  // The first cooling table sits just past the last policy's, so device k is read at first + k in
  // both readings.
  const std::size_t first = m.environment->policies.size();
  const std::vector<CoolingDevice>& devices = m.environment->cooling;
  for (std::size_t k = 0; k < devices.size(); ++k) {
    // The index only grows, so once one device has no table in either reading, no later device has
    // one.
    if (first + k >= r.time_in_state_before.size() ||
        first + k >= r.time_in_state_after.size())
      break;
    spent.push_back(residency(devices[k].name,
                              r.time_in_state_before[first + k],
                              r.time_in_state_after[first + k], "states"));
    if (devices[k].type.ok()) spent.back().type = devices[k].type.text;
    Residency& res = spent.back();
    // For a cooling device khz holds state numbers, and state 0 means no cooling. Shares of 0.7,
    // 0.2 and 0.1 at states 0, 1 and 2 would add up to 0.3 cooled.
    for (std::size_t i = 0; i < res.khz.size() && i < res.share.size(); ++i)
      if (res.khz[i] > 0) res.cooled += res.share[i];
  }
  return spent;
}

// The steps build on each other: own_residency filters the residency just computed, and the
// evidence reads the clock and events already stored in `out`. The result keeps a pointer to the
// run, so the vector that holds it must outlive the result and not grow.
RunResult run_result(const Measurements& m, const TimedRun& r,
                     const EnergySetup& energy,
                     const std::vector<LimitEvent>& events) {
  RunResult out;
  out.run = &r;
  out.wall_seconds = wall_seconds(r);
  out.start = r.wall_start - m.origin;
  out.end = r.wall_end - m.origin;
  out.wall_rate = r.benchmark != nullptr ? wall_rate(r) : NAN;
  out.counts = counts(r);
  out.migrated = migrated(r);
  out.residency = residency_of(m, r);
  out.own_residency = residency_for(m, out.residency, {&r});
  out.cooling_residency = cooling_residency_of(m, r);
  out.clock = measured_clock(sensors_read(m) ? m.sensors : nullptr,
                             m.environment, r, m.origin);
  // m.sensors is dereferenced without a test of its own: analyse sets the energy up only after
  // sensors_read. Both ends must be known, as the energy is taken over the span between them.
  if (energy.on && !std::isnan(r.wall_start) && !std::isnan(r.wall_end)) {
    out.energy = run_energy(*m.sensors, energy, out.start, out.end,
                            static_cast<double>(r.passes), r.score, r.copies);
  }
  // A run that never started has no span to look at.
  if (sensors_read(m) && !std::isnan(r.wall_start)) {
    out.events = events_of(m, events, {&r}, out.start, out.end);
    out.evidence = run_evidence(*m.sensors, *m.environment, r, m.origin,
                                &out.clock, &out.events);
  }
  return out;
}

// The places in `runs` of those pinned to one of `cpus`, in order; every
// place when `cpus` is empty.
std::vector<std::size_t> places_on(const std::vector<TimedRun>& runs,
                                   const std::vector<int>& cpus) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (cpus.empty() ||
        std::find(cpus.begin(), cpus.end(), runs[i].cpu) != cpus.end()) {
      out.push_back(i);
    }
  }
  return out;
}

// The summaries of the runs at `places`, pointing into `runs`.
std::vector<BenchmarkSummary> summarise_at(
    const std::vector<TimedRun>& runs, const std::vector<std::size_t>& places) {
  // summarise sees a temporary copy of the chosen runs, so the `slowest` pointers it returns would
  // dangle after the return. The loop below moves each to the original: with places {1, 4, 6}, a
  // pointer to chosen[1] becomes one to runs[4].
  std::vector<TimedRun> chosen;
  for (std::size_t p : places) chosen.push_back(runs[p]);
  std::vector<BenchmarkSummary> out = summarise(chosen);
  for (BenchmarkSummary& s : out) {
    if (s.slowest != nullptr)
      s.slowest =
          &runs[places[static_cast<std::size_t>(s.slowest - &chosen[0])]];
  }
  return out;
}

// Needs results.runs complete, with one entry per measured run in the same order, because one
// index serves both vectors.
RunSetResult run_set(const Results& results, int cpu) {
  const Measurements& m = results.measured;
  RunSetResult out;
  out.cpu = cpu;
  // A negative cpu becomes an empty list, which places_on takes as every run.
  const std::vector<std::size_t> places =
      places_on(m.runs, cpu < 0 ? std::vector<int>{} : std::vector<int>{cpu});
  for (const BenchmarkSummary& s : summarise_at(m.runs, places)) {
    BenchmarkResult b;
    b.summary = s;
    std::vector<const TimedRun*> shown;
    for (std::size_t p : places) {
      const TimedRun& r = m.runs[p];
      // The summary covers the runs at all these places, but the rows and run warnings leave out
      // copies that ran beside others; round_result gives those.
      if (r.benchmark != s.benchmark || r.copies > 1) continue;
      b.runs.push_back(results.runs[p]);
      shown.push_back(&r);
    }
    b.run_warnings = run_warnings(*s.benchmark, shown);
    const Evidence none;
    // The slowest run's offset in m.runs finds its evidence in results.runs. A summary with no
    // slowest run is judged against empty evidence.
    b.figure_warnings = figure_warnings(
        s, s.slowest != nullptr
               ? results.runs[static_cast<std::size_t>(s.slowest - &m.runs[0])]
                     .evidence
               : none);
    out.benchmarks.push_back(b);
  }
  return out;
}

RoundResult round_result(const Results& results, const CopyRound& round) {
  const Measurements& m = results.measured;
  RoundResult out;
  out.round = round;
  out.single_rate = round.reference;
  for (const TimedRun* a : round.alone) {
    // A run without a usable rate still adds an empty entry, so alone_rates stays in step with
    // round.alone.
    const bool rated = a->status != RUN_NO_CLOCK && a->status != RUN_FAILED;
    out.alone_rates.push_back(rated ? std::optional<double>(wall_rate(*a))
                                    : std::nullopt);
  }
  for (const TimedRun* c : round.runs) {
    // The round's pointers lead into m.runs, so the subtraction gives the index of the matching
    // result. The result is copied, and the warnings set below therefore appear only in the round,
    // not in results.runs.
    out.copies.push_back(
        results.runs[static_cast<std::size_t>(c - &m.runs[0])]);
  }
  for (RunResult& c : out.copies) c.warnings = copy_warnings(*c.run);
  out.warnings = round_warnings(round);
  if (sensors_read(m) && !round.runs.empty()) {
    // The span starts inverted and grows to cover each copy that started: 2.0 to 12.0 and 2.5 to
    // 13.0 give 2.0 to 13.0. If none started, it stays inverted and no events are looked up.
    double from = INFINITY, to = -INFINITY;
    for (const TimedRun* r : round.runs) {
      if (std::isnan(r->wall_start)) continue;
      from = std::min(from, r->wall_start - m.origin);
      to = std::max(to, r->wall_end - m.origin);
    }
    if (from <= to)
      out.events = events_of(m, results.events, round.runs, from, to);
    out.evidence = round_evidence(*m.sensors, *m.environment, round.runs,
                                  m.origin, &out.events);
    // A copy's residency is measured over its whole round, so the first copy's stands for all of
    // them, filtered by the CPUs of every copy. The test for an empty round above makes copies[0]
    // exist.
    out.own_residency = residency_for(m, out.copies[0].residency, round.runs);
  }
  return out;
}

std::vector<CopiesResult> copies_results(const Results& results) {
  const std::vector<CopyRound> rounds =
      copy_rounds(results.measured.runs, results.measured.copies);
  std::vector<CopiesResult> out;
  for (const CopiesSummary& s : summarise_copies(rounds)) {
    CopiesResult c;
    c.summary = s;
    // A summary of one copy has nothing to scale against and keeps YARDSTICK_NONE.
    if (s.copies > 1) {
      c.scaling_against = results.measured.cpus.empty()
                              ? YARDSTICK_ALONE_UNPINNED
                              : YARDSTICK_ALONE_ON_EACH_CPU;
    }
    for (const CopyRound& r : rounds) {
      if (r.benchmark == s.benchmark)
        c.rounds.push_back(round_result(results, r));
    }
    out.push_back(c);
  }
  return out;
}

std::vector<ClusterResult> cluster_results(const Results& results) {
  const Measurements& m = results.measured;
  std::vector<ClusterResult> out;
  for (const Cluster& c : clusters_for(m)) {
    const std::vector<std::size_t> places = places_on(m.runs, c.cpus);
    ClusterResult cr{c, summarise_at(m.runs, places), {}};
    for (const BenchmarkSummary& s : cr.summaries) {
      // With energy off the list stays empty; otherwise it gets one entry per summary, in the same
      // order, so the two can be read by one index.
      if (!results.energy.on) break;
      std::vector<const RunEnergy*> energy;
      for (std::size_t p : places) {
        // Only runs that enter the summaries add their energy, so both figures of a row stand on
        // the same runs. The pointers lead into results.runs, which must not grow meanwhile.
        if (m.runs[p].benchmark == s.benchmark && counts(m.runs[p]))
          energy.push_back(&results.runs[p].energy);
      }
      cr.energy.push_back(summarise_energy(energy));
    }
    out.push_back(cr);
  }
  return out;
}

SamplerResult sampler_result(const SensorSeries& s, const Environment& env) {
  SamplerResult out;
  out.zones_status = env.zones_status;
  for (const SensorSource& src : s.sources) {
    // Each comparison adds 1 or 0, so these are counts of sources by kind.
    out.requested += src.kind == SENSOR_REQUESTED_KHZ;
    out.hardware += src.kind == SENSOR_HARDWARE_KHZ;
    out.zones += src.kind == SENSOR_ZONE_MILLI_C;
    out.limits += src.kind == SENSOR_MAX_KHZ;
    out.cooling += src.kind == SENSOR_COOLING_STATE;
  }
  // The samples' own reason comes first. The folder's detail replaces it only when there is no
  // zone source at all and the listing failed with EACCES; another error leaves it as it was.
  out.zones_denied = zones_denied(s);
  // A folder of zones that this user may not list is as telling.
  if (out.zones == 0 && env.zones_status.code == READ_NOT_READABLE &&
      env.zones_status.err == EACCES)
    out.zones_denied = env.zones_status.detail;
  return out;
}

// The zones at the start, and the hottest and the coolest of them, which
// the text gives in place of the list where there are many.
void start_zones(const Provenance& p, Results& results) {
  for (const StartTemperature& t : p.temperatures) {
    if (t.kind == SENSOR_BATTERY_TENTHS_C) continue;  // on the battery's line
    // The list takes zones without a value too, but those skip the comparisons below. Its pointers
    // lead into the provenance, which must outlive the results.
    results.start_zones.push_back(&t);
    if (!t.valued) {
      ++results.unvalued_zones;
      continue;
    }
    // Strict comparisons keep the first of equal zones, and a lone zone with a value is both the
    // hottest and the coolest.
    if (!results.hottest_zone || t.value > results.hottest_zone->value)
      results.hottest_zone = &t;
    if (!results.coolest_zone || t.value < results.coolest_zone->value)
      results.coolest_zone = &t;
  }
}

// A device unplugged after the program started is judged by what the
// samples saw while it ran, not by the reading before.
Charger charger_during_runs(const Measurements& m, const Results& results) {
  double from = NAN, to = NAN;
  for (const RunResult& r : results.runs) {
    // Runs without a full span are skipped. The rest make one span, gaps included: 1.0 to 11.0 and
    // 12.0 to 22.0 give 1.0 to 22.0.
    if (std::isnan(r.start) || std::isnan(r.end)) continue;
    from = std::isnan(from) ? r.start : std::min(from, r.start);
    to = std::isnan(to) ? r.end : std::max(to, r.end);
  }
  // Falls back on the charger state at the start, so analyse must have set results.charger before
  // this call.
  if (!sensors_read(m) || std::isnan(from)) return results.charger;
  return charger_over(gauge_series(*m.sensors, m.options.current_unit), from,
                      to, results.charger);
}

}  // namespace

std::vector<Cluster> clusters_for(const Measurements& m) {
  if (m.environment != nullptr) {
    std::vector<Cluster> by_policy = policy_clusters(m.cpus, *m.environment);
    // An empty list means that the policies told no clusters, and the maximum frequencies are then
    // used.
    if (!by_policy.empty()) return by_policy;
  }
  return clusters_of(m.cpus, m.max_khz);
}

Results analyse(const Measurements& m) {
  // Results copies the Measurements, but the options and runs in it are references and the
  // sensors, environment and provenance are pointers. The caller has to keep all of them alive as
  // long as the results.
  Results results(m);
  if (m.options.energy && sensors_read(m)) {
    results.energy = energy_setup(*m.sensors, m.options.current_unit,
                                  m.idle_start, m.idle_end);
  }
  // The events, like the energy setup above, must be ready before the loop below, which gives both
  // to each run.
  if (sensors_read(m))
    results.events = limit_events(*m.sensors, *m.environment);
  // Every run gets an entry, even one that never started; skipping one would shift the indexes
  // that the later steps share with m.runs.
  for (const TimedRun& r : m.runs)
    results.runs.push_back(run_result(m, r, results.energy, results.events));
  results.all = run_set(results, -1);
  // Copies take precedence: with both copies and CPUs given, per_cpu and clusters stay empty.
  if (m.copies > 0) {
    results.copies = copies_results(results);
  } else if (!m.cpus.empty()) {
    for (int cpu : m.cpus) results.per_cpu.push_back(run_set(results, cpu));
    results.clusters = cluster_results(results);
  }
  results.headlines = headlines(m.runs, m.cpus, m.copies);
  if (sensors_read(m))
    results.sampler = sampler_result(*m.sensors, *m.environment);
  if (m.provenance != nullptr) {
    results.charger = charger_state(*m.provenance);
    start_zones(*m.provenance, results);
  }
  if (m.environment != nullptr && m.environment->battery_temp.ok()) {
    const std::string& text = m.environment->battery_temp.text;
    char* end = nullptr;
    const long tenths = std::strtol(text.c_str(), &end, 10);
    // Text left after the number means that it was not a whole count of tenths, and no temperature
    // is set. "315" gives 31.5.
    if (end != nullptr && *end == '\0')
      results.battery_celsius = static_cast<double>(tenths) / 10.0;
  }
  // Comes after the provenance step, which sets the fallback state, and before the reportable
  // rules, which judge by this state.
  results.charger_during_runs = charger_during_runs(m, results);
  results.reportable_misses = reportable_misses(m, results.charger_during_runs);
  // Unlike sensors_read, this does not ask for an environment.
  results.sensors_sampled = m.sensors != nullptr && sampled(*m.sensors);
  if (m.signal != 0) results.interrupted_by = signal_name(m.signal);
  return results;
}
