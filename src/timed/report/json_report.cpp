// cpubench-timed: the JSON report, one object with the runs and the summary.
#include <functional>
#include <string>
#include <vector>

#include "benchmarks.h"
#include "build_info.h"
#include "cpus.h"
#include "evidence_words.h"
#include "json_writer.h"
#include "report.h"
#include "words.h"

namespace {

// `v` where `given`, else null: no NaN stands for the gap.
void json_number_if(JsonWriter& w, const char* key, bool given, double v) {
  // The key is written before the choice, so it is present whether or not there is a number.
  // Callers may pass a meaningless `v` as long as `given` is false.
  json_key(w, key);
  if (given) {
    json_number(w, v);
  } else {
    json_null(w);
  }
}

// A CPU's number, or null for none.
void json_cpu(JsonWriter& w, const char* key, int cpu) {
  json_key(w, key);
  if (cpu >= 0) {
    json_int(w, cpu);
  } else {
    json_null(w);
  }
}

// {"runs", "median", "min", "max", "cv_percent", "unstable"}, with null
// where a figure does not exist (no run, or a spread of one run).
void json_figure(JsonWriter& w, const char* key, const FigureSummary& f) {
  // With one run the median, min and max are numbers and cv_percent is null; with none all four
  // are null, while "runs" and "unstable" are still written.
  const bool any = f.runs > 0;
  json_key(w, key);
  json_open_object(w);
  json_int(w, "runs", f.runs);
  json_number_if(w, "median", any, f.spread.median);
  json_number_if(w, "min", any, f.spread.min);
  json_number_if(w, "max", any, f.spread.max);
  json_number_if(w, "cv_percent", f.runs > 1, f.spread.cv_percent);
  json_bool(w, "unstable", f.unstable);
  json_close(w);
}

// The summaries of the benchmarks, as a JSON array, one a line at
// `indent` columns.
void json_summaries(JsonWriter& w, const char* key,
                    const std::vector<BenchmarkSummary>& all, int indent) {
  // The indent depends on how deep the caller is: 4 for the document's own summary, 6 for one
  // inside an entry of "per_cpu" or "clusters".
  json_key(w, key);
  json_open_array(w, JSON_LINES, indent);
  for (const BenchmarkSummary& s : all) {
    // The summary only points at its benchmark, so the pointer must be set and the benchmark must
    // outlive the report.
    const BenchmarkInfo& b = *s.benchmark;
    json_open_object(w);
    json_string(w, "benchmark", b.name);
    json_string(w, "unit", b.unit);
    json_int(w, "runs", s.runs);
    json_int(w, "invalid_runs", s.invalid);
    json_int(w, "passes", s.passes);
    json_number(w, "seconds", s.seconds);
    json_figure(w, "sustained", s.sustained);
    json_figure(w, "peak", s.peak);
    json_int(w, "disturbed_runs", s.disturbed);
    json_number(w, "slowest_trend", s.slowest_trend);
    json_bool(w, "slowdown", s.slowdown);
    json_close(w);
  }
  json_close(w);
}

void json_numbers(JsonWriter& w, const char* key,
                  const std::vector<double>& v) {
  // The values get no names or units here; an array is read by index beside its sibling arrays, so
  // the caller must pass columns of matching length.
  json_key(w, key);
  json_open_array(w);
  for (double x : v) json_number(w, x);
  json_close(w);
}

// The run's bins as column arrays, its span on the same axis, and the
// figures drawn from them.
void print_timeline(JsonWriter& w, const RunResult& rr) {
  // The three arrays are parallel: entry k of "t", "rate" and "cpu_share" describes the same bin.
  const Timeline& tl = rr.run->timeline;
  json_key(w, "timeline");
  json_open_object(w);
  json_number(w, "bin_seconds", tl.bin_seconds);
  json_number(w, "start", rr.start);
  json_number(w, "end", rr.end);
  json_numbers(w, "t", tl.t);
  json_numbers(w, "rate", tl.rate);
  json_numbers(w, "cpu_share", tl.cpu_share);
  json_close(w);
  // The timeline object is closed by now, so these two figures become fields of the run itself,
  // not of "timeline".
  json_number(w, "stability_percent", tl.stability_percent);
  json_number(w, "slow_from", tl.slow_from);
}

// A status's code and its detail, null where it has none.
void json_status(JsonWriter& w, const char* code, const std::string& detail,
                 const char* key = "status",
                 const char* detail_key = "detail") {
  // The key names are parameters because one object may hold several statuses: the environment has
  // one each for cpufreq, thermal and cooling, which would repeat the same keys under the
  // defaults.
  json_string(w, key, code);
  json_string_or_null(w, detail_key, detail);
}

// Each policy's share of the run at each frequency, highest first.
void json_residency(JsonWriter& w, const std::vector<Residency>& all) {
  json_key(w, "time_in_state");
  json_open_array(w);
  for (const Residency& res : all) {
    json_open_object(w);
    json_string(w, "policy", res.policy);
    json_status(w, residency_code_name(res), residency_detail(res));
    // The frequencies are copied to doubles only because json_numbers takes doubles. Entry k of
    // "khz" belongs to entry k of "share", so neither may be sorted or filtered alone.
    json_numbers(w, "khz", std::vector<double>(res.khz.begin(), res.khz.end()));
    json_numbers(w, "share", res.share);
    json_close(w);
  }
  json_close(w);
}

// Each cooling device's share of the run at each state, highest first.
void json_cooling_residency(JsonWriter& w, const std::vector<Residency>& all) {
  json_key(w, "cooling_time_in_state");
  json_open_array(w);
  for (const Residency& res : all) {
    json_open_object(w);
    // The Residency type is shared with the cpufreq policies: for a cooling device `policy` holds
    // the device's name and `khz` its state numbers, which is why the keys differ from the field
    // names.
    json_string(w, "device", res.policy);
    json_string_or_null(w, "type", res.type);
    json_status(w, residency_code_name(res), residency_detail(res));
    json_numbers(w, "state",
                 std::vector<double>(res.khz.begin(), res.khz.end()));
    json_numbers(w, "share", res.share);
    json_close(w);
  }
  json_close(w);
}

// A run without a clock reading, or that failed, has no score at all.
bool scored(const TimedRun& r) {
  // A run that was too short or did not check still counts as scored: its figures are written, and
  // "status" tells the reader how far to rely on them.
  return r.status != RUN_NO_CLOCK && r.status != RUN_FAILED;
}

// What ran, how it was marked, and its score.
void print_run_score(JsonWriter& w, const TimedRun& r) {
  const BenchmarkInfo& b = *r.benchmark;
  json_string(w, "benchmark", b.name);
  json_int(w, "run", r.index);
  json_string(w, "status", run_status_name(r.status));
  // This and "too_short" are drawn from the same status as the string above, so the three cannot
  // disagree. Both are false for any other status.
  json_bool(w, "checked", r.status == RUN_CHECKED);
  json_bool(w, "too_short", r.status == RUN_TOO_SHORT);
  json_int(w, "passes", static_cast<long long>(r.passes));
  json_number_if(w, "seconds", scored(r), r.seconds);
  json_string(w, "unit", b.unit);
  json_number_if(w, "sustained", scored(r), r.score);
  // For other benchmarks this key is absent, not null, so a reader must test for it.
  if (b.kind == BENCH_DHRYSTONE) {
    json_number_if(w, "dhrystones_per_second", scored(r), r.per_second);
  }
}

// The figures of its windows.
void print_run_windows(JsonWriter& w, const TimedRun& r) {
  const WindowFigures& wf = r.windows;
  json_number(w, "peak", r.peak);
  json_int(w, "windows", wf.windows);
  json_number(w, "peak_needs_seconds", wf.seconds_for_peak);
  json_number(w, "window_low_high_ratio", wf.low_high_ratio);
  // The flag means something only where the low/high ratio exists. Without the ratio it is null,
  // since false would claim that the windows had been compared and found even.
  if (wf.low_high_ratio) {
    json_bool(w, "disturbed", wf.disturbed);
  } else {
    json_null(w, "disturbed");
  }
  json_number(w, "trend", wf.trend);
}

// Its wall time, and where it ran: its CPUs, and its place among copies.
void print_run_place(JsonWriter& w, const RunResult& rr) {
  // The result refers to the run by pointer; the TimedRun holds what was measured, and the
  // RunResult beside it what the analysis added, such as the wall time and the migration flag.
  const TimedRun& r = *rr.run;
  json_number_if(w, "wall_seconds", scored(r), rr.wall_seconds);
  json_number_if(w, "cpu_share", scored(r), r.cpu_share);
  // The three CPU fields go through json_cpu, so a run that was not pinned, with cpu -1, shows
  // null here and may still name the CPUs it started and ended on.
  json_cpu(w, "cpu", r.cpu);
  json_cpu(w, "cpu_start", r.cpu_start);
  json_cpu(w, "cpu_end", r.cpu_end);
  json_bool(w, "migrated", rr.migrated);
  json_int(w, "copies", r.copies);
  json_int(w, "copy", r.copy);
}

// One side of the measured clock: its MHz and status, the requested MHz
// beside it and the gap between them.
void json_clock_side(JsonWriter& w, const char* when,
                     const ClockComparison& c) {
  // The side becomes the prefix of each key, as in "before_mhz" and "after_mhz". Both sides share
  // one object, so the prefix is what keeps their keys apart.
  const std::string side = when;
  json_number(w, side + "_mhz", c.reading.mhz);
  json_string(w, side + "_status", clock_status_name(c.reading.status));
  // The requested frequency and the gap are written whether or not the gap is beyond the bound;
  // the text report's words give them only when it is.
  json_number(w, side + "_requested_mhz", c.requested_mhz);
  json_number(w, side + "_gap_percent", c.gap_percent);
  json_bool(w, side + "_beyond_10_percent", c.beyond);
}

// One figure of energy, with its status; null for what it lacks.
void json_energy_figure(JsonWriter& w, const char* key, const EnergyFigure& f) {
  // The method may have no text and come back as a null pointer. Building a std::string from that
  // is undefined, so it is turned into "" first, which the writer then records as null.
  const char* method = energy_method_text(f.method);
  json_key(w, key);
  json_open_object(w);
  json_string(w, "status", energy_status_code(f.status));
  json_string_or_null(w, "detail", f.detail);
  json_string_or_null(w, "method", method == nullptr ? "" : method);
  json_int(w, "updates", f.updates);
  json_number(w, "seconds", f.seconds);
  json_number(w, "joules", f.joules);
  json_number(w, "watts", f.watts);
  json_number(w, "net_joules", f.net_joules);
  json_number(w, "net_watts", f.net_watts);
  json_number(w, "joules_per_pass", f.joules_per_pass);
  json_number(w, "score_per_watt", f.score_per_watt);
  json_number(w, "spread_watts", f.spread_watts);
  json_close(w);
}

void json_rails(JsonWriter& w, const char* key,
                const std::vector<RailFigure>& rails) {
  // Each rail wraps the same figure object that the battery uses, under "energy", so one reader
  // can take both. With no rails the array is empty, not null.
  json_key(w, key);
  json_open_array(w);
  for (const RailFigure& r : rails) {
    json_open_object(w);
    json_string(w, "meter", r.meter);
    json_string_or_null(w, "rail", r.rail);
    json_energy_figure(w, "energy", r.figure);
    json_close(w);
  }
  json_close(w);
}

void json_run_energy(JsonWriter& w, const RunEnergy& e) {
  json_key(w, "energy");
  // The key is already written, so a value must follow before returning. Null says that energy was
  // not measured at all, which differs from an object whose figures are null.
  if (!e.on) {
    json_null(w);
    return;
  }
  json_open_object(w);
  json_energy_figure(w, "battery", e.battery);
  json_rails(w, "rails", e.rails);
  json_close(w);
}

// The baselines, the gauge's update interval, and each sample's gross
// power (the plot's power panel).
void print_energy(JsonWriter& w, const EnergySetup& e) {
  json_key(w, "energy");
  if (!e.on) {
    json_null(w);
    return;
  }
  // The object is kept inline and broken by hand with json_new_line, so that the baseline, the
  // rails and the long list of watts each start on their own line.
  json_open_object(w, JSON_INLINE, 3);
  json_string(w, "current_unit", current_unit_option(e.unit));
  json_number(w, "idle_start", e.idle_start);
  json_number(w, "idle_end", e.idle_end);
  json_number(w, "baseline_start", e.baseline_start);
  json_new_line(w);
  json_energy_figure(w, "baseline", e.baseline);
  json_new_line(w);
  json_rails(w, "rail_baselines", e.rail_baselines);
  json_new_line(w);
  json_number(w, "gauge_update_seconds", e.gauge_interval);
  json_numbers(w, "watts", e.watts);
  json_close(w);
}

// Limit events, in the order of time, each with its words as the text
// report gives them.
void json_events(JsonWriter& w, const char* key,
                 const std::vector<LimitEvent>& events) {
  // All events carry the same keys, with null where one does not apply. A trip event fills the
  // trip fields, a cooling event "max_state", and a frequency event neither.
  json_key(w, key);
  json_open_array(w);
  for (const LimitEvent& e : events) {
    // These two flags choose the unit and the fields below. Any kind in neither group is taken as
    // a frequency in kHz, so a new kind of event with another unit must be added here.
    const bool trip = e.kind == EVENT_TRIP_PASSED || e.kind == EVENT_TRIP_LEFT;
    const bool cooling =
        e.kind == EVENT_COOLING_ROSE || e.kind == EVENT_COOLING_FELL;
    json_open_object(w);
    json_number(w, "t", e.t);
    json_number(w, "after", e.after);
    json_string(w, "event", event_name(e.kind));
    json_string(w, "source", e.name);
    json_string_or_null(w, "type", e.type);
    json_int(w, "from", e.from);
    json_int(w, "to", e.to);
    // A cooling state is a bare step number, so its unit is the empty string, written as null.
    json_string_or_null(w, "unit",
                        trip      ? "millidegree C"
                        : cooling ? ""
                                  : "kHz");
    // A negative max_state stands for one that is not known and is written as null; 0 is a real
    // value and is kept.
    if (cooling && e.max_state >= 0) {
      json_int(w, "max_state", e.max_state);
    } else {
      json_null(w, "max_state");
    }
    if (trip) {
      json_int(w, "trip_point", e.trip);
    } else {
      json_null(w, "trip_point");
    }
    json_string_or_null(w, "trip_type", trip ? e.trip_type : "");
    if (trip) {
      json_int(w, "trip_temp", e.trip_milli_c);
    } else {
      json_null(w, "trip_temp");
    }
    json_string(w, "text", event_text(e));
    json_close(w);
  }
  json_close(w);
}

void print_run(JsonWriter& w, const RunResult& rr) {
  const TimedRun& r = *rr.run;
  // Every json_open_object or json_open_array needs its own json_close, which names no type: it
  // ends whatever was opened last. The helpers called here close what they open and leave the
  // run's object open for the next.
  json_open_object(w);
  print_run_score(w, r);
  print_run_windows(w, r);
  print_run_place(w, rr);
  print_timeline(w, rr);
  json_residency(w, rr.residency);
  // The text would be empty when no evidence was given, so the flag is tested to write null in its
  // place.
  if (rr.evidence.given) {
    json_string(w, "sensors", evidence_text(rr.evidence));
  } else {
    json_null(w, "sensors");
  }
  json_key(w, "measured_clock");
  json_open_object(w);
  json_clock_side(w, "before", rr.clock.before);
  json_clock_side(w, "after", rr.clock.after);
  json_close(w);
  // These are the events of this run alone; the list for the whole set stands under "sensors".
  json_events(w, "limit_events", rr.events);
  json_cooling_residency(w, rr.cooling_residency);
  json_run_energy(w, rr.energy);
  // The key is left out altogether when the run had no problem, unlike the fields above that turn
  // null.
  if (!r.problem.empty()) json_string(w, "problem", r.problem);
  json_close(w);
}

// The summaries of a set of runs, benchmark by benchmark.
std::vector<BenchmarkSummary> summaries_of(const RunSetResult& set) {
  // The summaries are copied out of their results because json_summaries takes a plain vector, the
  // form in which a cluster already holds them.
  std::vector<BenchmarkSummary> out;
  for (const BenchmarkResult& b : set.benchmarks) out.push_back(b.summary);
  return out;
}

// Two fields of the document come from here, "per_cpu" and "clusters", so the caller must have the
// top-level object open. Each CPU's entry holds the summaries of its own runs, and each cluster's
// those already pooled by the analysis.
void print_per_cpu(JsonWriter& w, const Results& results) {
  json_key(w, "per_cpu");
  json_open_array(w, JSON_LINES, 4);
  for (const RunSetResult& set : results.per_cpu) {
    json_open_object(w);
    json_int(w, "cpu", set.cpu);
    json_summaries(w, "summary", summaries_of(set), 6);
    json_close(w);
  }
  json_close(w);
  json_key(w, "clusters");
  // No clusters gives null, and the return skips the array; "per_cpu" is complete by then.
  if (results.clusters.empty()) {
    json_null(w);
    return;
  }
  json_open_array(w, JSON_LINES, 4);
  for (const ClusterResult& cr : results.clusters) {
    const Cluster& c = cr.cluster;
    json_open_object(w);
    json_string_or_null(w, "policy", c.policy);
    // Zero or less means that the cluster's maximum is not known, so no such frequency is shown.
    if (c.max_khz > 0) {
      json_int(w, "max_khz", c.max_khz);
    } else {
      json_null(w, "max_khz");
    }
    json_ints(w, "cpus", c.cpus);
    json_summaries(w, "summary", cr.summaries, 6);
    json_key(w, "energy");
    if (results.energy.on) {
      json_open_array(w);
      // The energy entries have no benchmark of their own: entry i belongs to summaries[i]. The
      // two vectors must keep the same order, and the summaries must be at least as many.
      for (std::size_t i = 0; i < cr.energy.size(); ++i) {
        const EnergySummary& e = cr.energy[i];
        json_open_object(w);
        json_string(w, "benchmark", cr.summaries[i].benchmark->name);
        json_int(w, "runs", e.runs);
        json_int(w, "measured", e.measured);
        json_number(w, "net_watts", e.net_watts);
        json_number(w, "joules_per_pass", e.joules_per_pass);
        json_number(w, "score_per_watt", e.score_per_watt);
        json_close(w);
      }
      json_close(w);
    } else {
      json_null(w);
    }
    json_close(w);
  }
  json_close(w);
}

// The results are walked twice. The first pass flattens every benchmark's rounds into one array,
// where each entry names its benchmark and round; the second writes one summary a benchmark.
void print_copies(JsonWriter& w, const std::vector<CopiesResult>& all) {
  json_key(w, "copy_rounds");
  json_open_array(w, JSON_LINES, 4);
  for (const CopiesResult& c : all) {
    for (const RoundResult& rr : c.rounds) {
      const CopyRound& r = rr.round;
      json_open_object(w);
      json_string(w, "benchmark", r.benchmark->name);
      json_int(w, "round", r.round);
      json_int(w, "copies", r.copies);
      json_key(w, "alone");
      json_open_array(w);
      for (std::size_t i = 0; i < r.alone.size(); ++i) {
        json_open_object(w);
        json_cpu(w, "cpu", r.alone[i]->cpu);
        // There may be fewer rates than runs alone. The bound keeps the index inside the vector,
        // and a CPU without a rate is still listed, with null.
        if (i < rr.alone_rates.size()) {
          json_number(w, "rate", rr.alone_rates[i]);
        } else {
          json_null(w, "rate");
        }
        json_close(w);
      }
      json_close(w);
      // "single" is the result's rate for one copy, while the aggregate and scaling come from the
      // round itself, which is why two structures are read here.
      json_number(w, "single", rr.single_rate);
      json_number(w, "aggregate", r.aggregate);
      json_number(w, "scaling", r.scaling);
      json_int(w, "failed_copies", r.failed);
      json_int(w, "cpus", r.cpus);
      json_number(w, "together_seconds", r.together);
      json_number(w, "longest_seconds", r.longest);
      json_close(w);
    }
  }
  json_close(w);
  json_key(w, "copies_summary");
  json_open_array(w, JSON_LINES, 4);
  for (const CopiesResult& c : all) {
    const CopiesSummary& s = c.summary;
    json_open_object(w);
    json_string(w, "benchmark", s.benchmark->name);
    json_int(w, "copies", s.copies);
    json_figure(w, "aggregate", s.aggregate);
    json_figure(w, "scaling", s.scaling);
    // What the scaling was measured against is given twice, as words for people and as a code for
    // programs, both from the same value.
    json_string_or_null(w, "scaling_against",
                        yardstick_text(c.scaling_against));
    json_string_or_null(w, "scaling_against_code",
                        yardstick_code(c.scaling_against));
    json_close(w);
  }
  json_close(w);
}

// {"status": ..., "detail": ..., "value": ...}: the value is null unless it
// was read.
void json_value(JsonWriter& w, const char* key, const SystemValue& v) {
  json_key(w, key);
  json_open_object(w);
  // The status is written in both cases, so a null value always has its reason beside it, and an
  // empty text that was read stays distinct from one that was not.
  json_status(w, read_code_name(v.status.code), v.status.detail);
  if (v.ok()) {
    json_string(w, "value", v.text);
  } else {
    json_null(w, "value");
  }
  json_close(w);
}

// The environment object, left open for the provenance.
void print_environment(JsonWriter& w, const Environment& env) {
  // The caller must go on to print_provenance before it writes any other field: until then the
  // object is open, and whatever came next would land inside it.
  json_key(w, "environment");
  json_open_object(w);
  json_string_or_null(w, "sysfs_root", env.root);
  json_value(w, "cpu_model", env.cpu_model);
  json_value(w, "kernel", env.kernel);
  json_status(w, read_code_name(env.policies_status.code),
              env.policies_status.detail, "cpufreq", "cpufreq_detail");
  json_key(w, "policies");
  json_open_array(w);
  for (const Policy& p : env.policies) {
    json_open_object(w);
    json_string(w, "name", p.name);
    json_value(w, "cpus", p.cpus);
    json_value(w, "governor", p.governor);
    json_value(w, "scaling_min_freq", p.scaling_min);
    json_value(w, "scaling_max_freq", p.scaling_max);
    json_value(w, "cpuinfo_max_freq", p.cpuinfo_max);
    // This is worked out by the policy when asked, not read from a file, so it has no status of
    // its own.
    json_bool(w, "capped", p.capped());
    json_close(w);
  }
  json_close(w);
  json_status(w, read_code_name(env.zones_status.code), env.zones_status.detail,
              "thermal", "thermal_detail");
  json_key(w, "trip_points");
  json_open_array(w);
  for (const Zone& z : env.zones) {
    // The trip points of all zones go into one flat list, each with its zone's name. A zone
    // without any adds no entry here.
    for (const TripPoint& t : z.trips) {
      json_open_object(w);
      json_string(w, "zone", z.name);
      // Here the zone's type is a plain string or null, without the status object that json_value
      // would write for it.
      if (z.type.ok()) {
        json_string(w, "zone_type", z.type.text);
      } else {
        json_null(w, "zone_type");
      }
      json_int(w, "trip_point", t.index);
      json_value(w, "temp", t.temp);
      json_value(w, "type", t.type);
      json_close(w);
    }
  }
  json_close(w);
  json_status(w, read_code_name(env.cooling_status.code),
              env.cooling_status.detail, "cooling", "cooling_detail");
  json_key(w, "cooling_devices");
  json_open_array(w);
  for (const CoolingDevice& c : env.cooling) {
    json_open_object(w);
    json_string(w, "name", c.name);
    json_value(w, "type", c.type);
    json_value(w, "max_state", c.max_state);
    json_close(w);
  }
  json_close(w);
  json_key(w, "battery");
  json_open_object(w);
  json_value(w, "status", env.battery_status);
  json_value(w, "temp", env.battery_temp);
  json_close(w);
}

// What the device and its state were at the start, inside the environment
// object, which it closes.
void print_provenance(JsonWriter& w, const Provenance* p, Charger charger,
                      Charger during_runs) {
  // Without a provenance there is nothing to add, but the environment object must still be closed
  // before returning, or the rest of the document would nest inside it.
  if (p == nullptr) {
    json_close(w);
    return;
  }
  json_value(w, "device_model", p->device_model);
  json_value(w, "product_manufacturer", p->product_manufacturer);
  json_value(w, "product_model", p->product_model);
  json_status(w, read_code_name(p->power_supplies_status.code),
              p->power_supplies_status.detail, "power_supplies_status",
              "power_supplies_detail");
  json_key(w, "power_supplies");
  json_open_array(w);
  for (const PowerSupply& s : p->power_supplies) {
    json_open_object(w);
    json_string(w, "name", s.name);
    json_value(w, "online", s.online);
    json_close(w);
  }
  json_close(w);
  // The charger is given for the start and for the time of the runs, each as words and as a code,
  // since it may be plugged in or pulled out between the two.
  json_string(w, "charger", charger_text(charger));
  json_string(w, "charger_code", charger_code(charger));
  json_string(w, "charger_during_runs", charger_text(during_runs));
  json_string(w, "charger_during_runs_code", charger_code(during_runs));
  json_key(w, "temperatures_at_start");
  json_open_array(w);
  for (const StartTemperature& t : p->temperatures) {
    json_open_object(w);
    json_string(w, "name", t.name);
    json_string_or_null(w, "type", t.type);
    json_string(w, "path", t.path);
    json_string(w, "unit", t.unit);
    json_string(w, "status", sample_code(t.reading));
    json_string_or_null(w, "detail", sample_detail(t.reading));
    // The status and detail above say why a temperature has no value; the unit is written either
    // way.
    if (t.valued) {
      json_int(w, "value", t.value);
    } else {
      json_null(w, "value");
    }
    json_close(w);
  }
  json_close(w);
  // This second close ends the environment object that print_environment opened; the one before it
  // ended the array of temperatures.
  json_close(w);
}

// The switch has no default, so a compiler that warns of unhandled enumerators points here when a
// kind is added. These strings are part of the report's format: changing one changes what readers
// must match.
const char* kind_name(SensorKind kind) {
  switch (kind) {
    case SENSOR_REQUESTED_KHZ:
      return "requested frequency";
    case SENSOR_HARDWARE_KHZ:
      return "hardware frequency";
    case SENSOR_ZONE_MILLI_C:
      return "temperature";
    case SENSOR_BATTERY_TENTHS_C:
      return "battery temperature";
    case SENSOR_BATTERY_STATUS:
      return "battery status";
    case SENSOR_BATTERY_MICROVOLTS:
      return "battery voltage";
    case SENSOR_BATTERY_CURRENT:
      return "battery current";
    case SENSOR_BATTERY_ENERGY_UWH:
      return "battery energy";
    case SENSOR_BATTERY_CHARGE_UAH:
      return "battery charge";
    case SENSOR_SUPPLY_ONLINE:
      return "supply online";
    case SENSOR_RAIL_MICROWATT_SECONDS:
      return "rail energy";
    case SENSOR_MAX_KHZ:
      return "maximum frequency";
    case SENSOR_MIN_KHZ:
      return "minimum frequency";
    case SENSOR_COOLING_STATE:
      return "cooling state";
  }
  return "unknown";
}

const char* kind_unit(SensorKind kind) {
  switch (kind) {
    case SENSOR_REQUESTED_KHZ:
    case SENSOR_HARDWARE_KHZ:
    case SENSOR_MAX_KHZ:
    case SENSOR_MIN_KHZ:
      return "kHz";
    case SENSOR_ZONE_MILLI_C:
      return "millidegree C";
    case SENSOR_BATTERY_TENTHS_C:
      return "tenth of a degree C";
    case SENSOR_BATTERY_MICROVOLTS:
      return "microvolt";
    case SENSOR_BATTERY_ENERGY_UWH:
      return "microwatt hour";
    case SENSOR_BATTERY_CHARGE_UAH:
      return "microampere hour";
    case SENSOR_RAIL_MICROWATT_SECONDS:
      return "microwatt second";
    case SENSOR_BATTERY_CURRENT:  // the gauge's: see the energy's unit
    case SENSOR_BATTERY_STATUS:
    case SENSOR_SUPPLY_ONLINE:
    case SENSOR_COOLING_STATE:
      break;
  }
  // The caller writes this empty string as null, so a source without a unit still has the key.
  return "";  // none
}

// Every sample, one column of values and one of statuses a source, with
// null wherever a reading gave no value.
// `origin` puts the time axis on the monotonic clock, for lining the
// samples up with other logs of the machine.
void print_sensors(JsonWriter& w, const SensorSeries& s, bool sampled,
                   double origin, const std::vector<LimitEvent>& events) {
  json_key(w, "sensors");
  json_open_object(w);
  json_status(w, sampler_code_name(s.status.code), s.status.detail);
  // An interval is stated only when sampling took place, as a configured interval would otherwise
  // suggest samples that do not exist.
  json_number_if(w, "interval_seconds", sampled, s.interval);
  json_cpu(w, "cpu", s.cpu);
  json_number(w, "monotonic_origin", origin);
  json_numbers(w, "t", s.t);
  json_key(w, "sources");
  json_open_array(w, JSON_LINES_OR_EMPTY, 4);
  // Each source is a set of columns with one entry per time in `t`, in the same order. s.at(k, i)
  // is sample k of source i, so entry k of "values", "status" and "detail" lines up with entry k
  // of "t".
  for (std::size_t i = 0; i < s.sources.size(); ++i) {
    const SensorSource& src = s.sources[i];
    json_open_object(w, JSON_INLINE, 5);
    json_string(w, "name", src.name);
    json_string(w, "kind", kind_name(src.kind));
    json_string_or_null(w, "type", src.type);
    json_string(w, "path", src.path);
    json_string_or_null(w, "unit", kind_unit(src.kind));
    json_new_line(w);
    json_key(w, "values");
    json_open_array(w);
    for (std::size_t k = 0; k < s.t.size(); ++k) {
      const SensorReading& r = s.at(k, i);
      // A reading without a value still takes its place as null; leaving it out would shift every
      // later value against the time axis.
      if (!r.valued) {
        json_null(w);
      } else if (src.kind == SENSOR_BATTERY_STATUS) {
        // The battery status is kept as a number in the sample and written as its name, so this
        // column holds strings where others hold integers.
        json_string(w, battery_status_name(r.value));
      } else {
        json_int(w, r.value);
      }
    }
    json_close(w);
    // A rail's value has its meter's own time beside it.
    if (src.kind == SENSOR_RAIL_MICROWATT_SECONDS) {
      json_new_line(w);
      json_key(w, "meter_ms");
      json_open_array(w);
      // This goes over the samples again with the same test for a value, so "meter_ms" is null
      // exactly where "values" is. Energy divided by the meter's own time avoids the delay between
      // its update and the sample.
      for (std::size_t k = 0; k < s.t.size(); ++k) {
        const SensorReading& r = s.at(k, i);
        if (r.valued) {
          json_int(w, r.meter_ms);
        } else {
          json_null(w);
        }
      }
      json_close(w);
    }
    json_new_line(w);
    json_key(w, "status");
    json_open_array(w);
    for (std::size_t k = 0; k < s.t.size(); ++k) {
      json_string(w, sample_code(s.at(k, i)));
    }
    json_close(w);
    json_new_line(w);
    json_key(w, "detail");
    json_open_array(w);
    for (std::size_t k = 0; k < s.t.size(); ++k) {
      json_string_or_null(w, sample_detail(s.at(k, i)));
    }
    json_close(w);
    json_close(w);
  }
  json_close(w);
  // All events of the run set go here, whether or not they fell within a run.
  json_events(w, "events", events);
  json_close(w);
}

// The figures to quote, as the text report's last lines give them.
void print_headlines(JsonWriter& w, const std::vector<Headline>& all) {
  json_key(w, "headline");
  json_open_array(w, JSON_LINES, 4);
  for (const Headline& h : all) {
    // The quoted value is the median. One run gives a value with a null spread; no run gives null
    // for both, with "runs" at 0 to tell why.
    const FigureSummary& f = h.value;
    json_open_object(w);
    json_string(w, "benchmark", h.benchmark->name);
    json_string(w, "figure", h.figure);
    json_cpu(w, "cpu", h.cpu);
    json_number_if(w, "value", f.runs > 0, f.spread.median);
    json_string(w, "unit", h.benchmark->unit);
    json_int(w, "runs", f.runs);
    json_int(w, "processes", h.processes);
    json_number_if(w, "spread_percent", f.runs > 1, f.spread.cv_percent);
    json_close(w);
  }
  json_close(w);
}

// The rules of --reportable that the runs missed, each as its code, the
// figures it missed by (null where its rule has none) and its words.
void json_reportable_misses(JsonWriter& w,
                            const std::vector<ReportableMiss>& misses) {
  json_key(w, "reportable_misses");
  json_open_array(w);
  for (const ReportableMiss& miss : misses) {
    // The rule decides which figures mean anything. A missed spread has a value and a limit, too
    // few checked runs a count and a limit, and an unchecked run a count alone; a rule outside the
    // three tests has null for all three.
    const ReportableRule rule = miss.rule;
    const bool valued = rule == MISSED_SECONDS || rule == MISSED_SPREAD;
    const bool counted = rule == MISSED_CHECKED_RUNS ||
                         rule == MISSED_UNCHECKED || rule == MISSED_SHARED_CPU;
    const bool bounded =
        valued || rule == MISSED_CHECKED_RUNS || rule == MISSED_SHARED_CPU;
    json_open_object(w);
    json_string(w, "rule", reportable_rule_code(rule));
    json_number_if(w, "value", valued, miss.value);
    json_number_if(w, "limit", bounded, miss.limit);
    if (counted) {
      json_int(w, "count", static_cast<long long>(miss.count));
    } else {
      json_null(w, "count");
    }
    // A miss may concern the run set as a whole and then names no benchmark.
    if (miss.benchmark != nullptr) {
      json_string(w, "benchmark", miss.benchmark->name);
    } else {
      json_null(w, "benchmark");
    }
    json_cpu(w, "cpu", miss.cpu);
    json_string(w, "text", reportable_miss_text(miss));
    json_close(w);
  }
  json_close(w);
}

// One warning: its code, where it was given (the benchmark, the CPU of
// the runs with --cpu, the round of copies), its numbers by name and its
// words as the text report gives them.
void json_warning(JsonWriter& w, const Warning& warning, int cpu, int round) {
  json_open_object(w);
  json_string(w, "kind", warning_code(warning.kind));
  if (warning.benchmark != nullptr) {
    json_string(w, "benchmark", warning.benchmark->name);
  } else {
    json_null(w, "benchmark");
  }
  json_cpu(w, "cpu", cpu);
  // Rounds of copies are passed with a number above 0, so 0 can stand for a warning that belongs
  // to no round and is written as null.
  if (round > 0) {
    json_int(w, "round", round);
  } else {
    json_null(w, "round");
  }
  // The numbers differ by kind, and the keys of other kinds are absent, not null. A reader has to
  // look at "kind" first; a new kind without a case here would give only the common fields and the
  // text.
  switch (warning.kind) {
    case WARNING_SHARED_CPU:
      json_int(w, "runs", warning.count);
      json_number(w, "cpu_share_below", warning.limit);
      break;
    case WARNING_MOVED:
      json_int(w, "runs", warning.count);
      break;
    case WARNING_UNSTABLE:
      json_number(w, "spread_above_percent", warning.limit);
      json_number(w, "sustained_cv_percent", warning.sustained_spread);
      json_number(w, "peak_cv_percent", warning.peak_spread);
      break;
    case WARNING_DISTURBED:
      json_int(w, "runs", warning.count);
      json_number(w, "below_percent", warning.limit);
      break;
    case WARNING_SLOWDOWN:
      json_int(w, "run", warning.run);
      json_number(w, "fell_percent", warning.percent);
      json_number(w, "cpu_share", warning.cpu_share);
      break;
    case WARNING_COPIES_SHARED_CPUS:
      json_int(w, "copies", warning.count);
      json_int(w, "cpus", warning.cpus);
      break;
    case WARNING_COPY_MOVED:
      // The copy's number is needed because the entry's own "cpu" and "round" do not tell which
      // copy of the round moved.
      json_int(w, "copy", warning.copy);
      json_int(w, "cpu_start", warning.from_cpu);
      json_int(w, "cpu_end", warning.to_cpu);
      break;
  }
  json_string(w, "text", warning_text(warning));
  json_close(w);
}

// Every warning that the text report gives, in its order.
void print_warnings(JsonWriter& w, const Results& results) {
  json_key(w, "warnings");
  json_open_array(w, JSON_LINES_OR_EMPTY, 4);
  const auto add = [&](const std::vector<Warning>& all, int cpu, int round) {
    for (const Warning& warning : all) json_warning(w, warning, cpu, round);
  };
  const auto add_set = [&](const RunSetResult& set) {
    // For each benchmark the warnings about its runs come before those about its figures, and both
    // take the CPU of the set, which json_cpu turns into null when it is negative.
    for (const BenchmarkResult& b : set.benchmarks) {
      add(b.run_warnings, set.cpu, 0);
      add(b.figure_warnings, set.cpu, 0);
    }
  };
  const Measurements& m = results.measured;
  // Runs pinned to listed CPUs are warned of CPU by CPU; in other cases the set of all runs is
  // used. Only one of the two is walked, so a set is not reported both by itself and as part of
  // the whole.
  if (m.copies == 0 && !m.cpus.empty()) {
    for (const RunSetResult& set : results.per_cpu) add_set(set);
  } else {
    add_set(results.all);
  }
  for (const CopiesResult& c : results.copies) {
    for (const RoundResult& rr : c.rounds) {
      // A round's own warnings come first, then those of its copies. The CPU is -1, hence null, as
      // a round spans several copies; a copy that moved names its CPUs in its own fields.
      add(rr.warnings, -1, rr.round.round);
      for (const RunResult& copy : rr.copies)
        add(copy.warnings, -1, rr.round.round);
    }
  }
  json_close(w);
}

// The document's first fields: the program, its build and the binary, and
// what the runs were asked to be.
void print_header(JsonWriter& w, const Results& results) {
  const Measurements& m = results.measured;
  const TimedOptions& options = m.options;
  json_string(w, "program", kProgram);
  json_int(w, "schema_version", kJsonSchemaVersion);
  json_string(w, "version", build_version());
  json_string(w, "compiler", build_compiler());
  json_string(w, "flags", build_flags());
  // A seed of 0 means that the functions were left in the linker's order, which is null here, so
  // it is not taken for a shuffle with seed 0.
  if (build_layout_seed() != 0) {
    json_int(w, "layout_seed", build_layout_seed());
  } else {
    json_null(w, "layout_seed");
  }
  json_string(w, "arch", build_arch());
  json_string(w, "linking", build_linking());
  if (m.provenance != nullptr) {
    json_value(w, "binary_sha256", m.provenance->binary_sha256);
  } else {
    json_null(w, "binary_sha256");
  }
  // The flag, not the text, decides: a label given as an empty string is written as "", and null
  // means that none was given.
  if (options.has_label) {
    json_string(w, "label", options.label);
  } else {
    json_null(w, "label");
  }
  // Without --reportable both keys are null, which differs from a verdict with an empty list of
  // misses.
  if (options.reportable) {
    json_string(w, "reportable", reportable_verdict(results.reportable_misses));
    json_reportable_misses(w, results.reportable_misses);
  } else {
    json_null(w, "reportable");
    json_null(w, "reportable_misses");
  }
  json_number(w, "seconds", options.seconds);
  json_int(w, "repeat", options.repeat);
  // Null means that no CPUs were asked for; an empty array could be read as a list that had none
  // left.
  if (m.cpus.empty()) {
    json_null(w, "cpus");
  } else {
    json_ints(w, "cpus", m.cpus);
  }
  if (m.copies > 0) {
    json_int(w, "copies", m.copies);
  } else {
    json_null(w, "copies");
  }
  json_string_or_null(w, "interrupted_by", results.interrupted_by);
  // The signal's number accompanies its name above; 0 stands for no signal and is written as null.
  if (m.signal != 0) {
    json_int(w, "interrupted_by_signal", m.signal);
  } else {
    json_null(w, "interrupted_by_signal");
  }
}

}  // namespace

// The whole document is built in the writer first and goes to `out` only in the final json_print.
// The top-level object stays open from the first line to the last close, and each helper adds its
// own fields to it, so the order of calls is the order of the fields.
void print_timed_json(std::FILE* out, const Results& results,
                      const std::function<void(JsonWriter&)>& more) {
  const Measurements& m = results.measured;
  JsonWriter w;
  json_open_object(w, JSON_LINES, 2);
  print_header(w, results);
  json_key(w, "runs");
  json_open_array(w, JSON_LINES, 4);
  for (const RunResult& r : results.runs) print_run(w, r);
  json_close(w);
  json_summaries(w, "summary", summaries_of(results.all), 4);
  // Copies take precedence over a CPU list: with both, only the copy fields are written. With
  // neither, "copy_rounds", "per_cpu" and the fields that go with them are absent.
  if (m.copies > 0) {
    print_copies(w, results.copies);
  } else if (!m.cpus.empty()) {
    print_per_cpu(w, results);
  }
  print_headlines(w, results.headlines);
  print_warnings(w, results);
  // These two calls form a pair: the first opens the environment object and the second closes it,
  // even when the provenance is null. Without an environment the provenance fields are not written
  // at all.
  if (m.environment != nullptr) {
    print_environment(w, *m.environment);
    print_provenance(w, m.provenance, results.charger,
                     results.charger_during_runs);
  }
  // The "sensors" key is missing when there is no series; a series that took no samples still gets
  // its object, whose status gives the reason.
  if (m.sensors != nullptr)
    print_sensors(w, *m.sensors, results.sensors_sampled, m.origin,
                  results.events);
  print_energy(w, results.energy);
  // An empty std::function tests false, and calling it would throw. The callback adds fields at
  // the top level, so it must close whatever it opens and leave the document's own object open.
  if (more) more(w);
  json_close(w);
  json_print(out, w);
}
