// cpubench-timed: the JSON report, one object with the runs and the summary.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "benchmarks.h"
#include "build_info.h"
#include "cpus.h"
#include "report.h"
#include "words.h"

std::string escape_control_bytes(const std::string& text, const char* also) {
  std::string out;
  for (unsigned char c : text) {
    if (c != '\0' && std::strchr(also, c) != nullptr) {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string json_number(double v) {
  if (!std::isfinite(v)) return "null";
  // The shortest form that reads back as the same double.
  char buf[40];
  for (int digits = 15; digits <= 17; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  return buf;
}

std::string json_string(const std::string& s) {
  return "\"" + escape_control_bytes(s, "\"\\") + "\"";
}

// Beside the other, in one scope, so that neither hides it.
static std::string json_number(const std::optional<double>& v) {
  return v ? json_number(*v) : "null";
}

namespace {

// `v` where `given`, else null: no NaN stands for the gap.
std::string json_number_if(bool given, double v) {
  return given ? json_number(v) : "null";
}

const char* json_bool(bool b) { return b ? "true" : "false"; }

// {"runs", "median", "min", "max", "cv_percent", "unstable"}, with null
// where a figure does not exist (no run, or a spread of one run).
std::string json_figure(const FigureSummary& f) {
  const bool any = f.runs > 0;
  return "{\"runs\": " + std::to_string(f.runs) +
         ", \"median\": " + json_number_if(any, f.spread.median) +
         ", \"min\": " + json_number_if(any, f.spread.min) +
         ", \"max\": " + json_number_if(any, f.spread.max) +
         ", \"cv_percent\": " +
         json_number_if(f.runs > 1, f.spread.cv_percent) +
         ", \"unstable\": " + json_bool(f.unstable) + "}";
}

std::string json_ints(const std::vector<int>& v) {
  std::string out = "[";
  for (std::size_t i = 0; i < v.size(); ++i) {
    out += (i == 0 ? "" : ", ") + std::to_string(v[i]);
  }
  return out + "]";
}

// The summaries of the benchmarks, as a JSON array.
std::string json_summaries(const std::vector<BenchmarkSummary>& all,
                           const char* indent) {
  std::string out = "[";
  const char* sep = "\n";
  for (const BenchmarkSummary& s : all) {
    const BenchmarkInfo& b = *s.benchmark;
    // Built by appending, so that no field can be cut short by a buffer.
    out += std::string(sep) + indent +
           "  {\"benchmark\": " + json_string(b.name) +
           ", \"unit\": " + json_string(b.unit) +
           ", \"runs\": " + std::to_string(s.runs) +
           ", \"invalid_runs\": " + std::to_string(s.invalid) +
           ", \"passes\": " + std::to_string(s.passes) +
           ", \"seconds\": " + json_number(s.seconds) +
           ", \"sustained\": " + json_figure(s.sustained) +
           ", \"peak\": " + json_figure(s.peak) +
           ", \"disturbed_runs\": " + std::to_string(s.disturbed) +
           ", \"slowest_trend\": " + json_number(s.slowest_trend) +
           ", \"slowdown\": " + json_bool(s.slowdown) + "}";
    sep = ",\n";
  }
  return out + "\n" + indent + "]";
}

std::string json_numbers(const std::vector<double>& v) {
  std::string out = "[";
  for (std::size_t i = 0; i < v.size(); ++i) {
    out += (i == 0 ? "" : ", ") + json_number(v[i]);
  }
  return out + "]";
}

// The run's bins as column arrays, its span on the same axis, and the
// figures drawn from them.
void print_timeline(std::FILE* out, const RunResult& rr) {
  const Timeline& tl = rr.run->timeline;
  std::fprintf(out,
               ", \"timeline\": {\"bin_seconds\": %s, \"start\": %s, "
               "\"end\": %s, \"t\": %s, \"rate\": %s, \"cpu_share\": %s}, "
               "\"stability_percent\": %s, \"slow_from\": %s",
               json_number(tl.bin_seconds).c_str(),
               json_number(rr.start).c_str(), json_number(rr.end).c_str(),
               json_numbers(tl.t).c_str(), json_numbers(tl.rate).c_str(),
               json_numbers(tl.cpu_share).c_str(),
               json_number(tl.stability_percent).c_str(),
               json_number(tl.slow_from).c_str());
}

// Each policy's share of the run at each frequency, highest first.
std::string json_residency(const std::vector<Residency>& all) {
  std::string out = "[";
  for (const Residency& res : all) {
    std::vector<double> khz(res.khz.begin(), res.khz.end());
    out += (out.size() > 1 ? ", " : "") + std::string("{\"policy\": ") +
           json_string(res.policy) +
           ", \"status\": " + json_string(res.status) +
           ", \"khz\": " + json_numbers(khz) +
           ", \"share\": " + json_numbers(res.share) + "}";
  }
  return out + "]";
}

// Each cooling device's share of the run at each state, highest first.
std::string json_cooling_residency(const std::vector<Residency>& all) {
  std::string out = "[";
  for (const Residency& res : all) {
    std::vector<double> states(res.khz.begin(), res.khz.end());
    out += (out.size() > 1 ? ", " : "") + std::string("{\"device\": ") +
           json_string(res.policy) + ", \"type\": " +
           (res.type.empty() ? "null" : json_string(res.type)) +
           ", \"status\": " + json_string(res.status) +
           ", \"state\": " + json_numbers(states) +
           ", \"share\": " + json_numbers(res.share) + "}";
  }
  return out + "]";
}

// A run without a clock reading, or that failed, has no score at all.
bool scored(const TimedRun& r) {
  return r.status != RUN_NO_CLOCK && r.status != RUN_FAILED;
}

// What ran, how it was marked, and its score.
void print_run_score(std::FILE* out, const TimedRun& r) {
  const BenchmarkInfo& b = *r.benchmark;
  std::fprintf(out,
               "{\"benchmark\": %s, \"run\": %d, \"status\": %s, "
               "\"checked\": %s, \"too_short\": %s, \"passes\": %lu, "
               "\"seconds\": %s, \"unit\": %s, \"sustained\": %s, ",
               json_string(b.name).c_str(), r.index,
               json_string(run_status_name(r.status)).c_str(),
               json_bool(r.status == RUN_CHECKED),
               json_bool(r.status == RUN_TOO_SHORT), r.passes,
               scored(r) ? json_number(r.seconds).c_str() : "null",
               json_string(b.unit).c_str(),
               scored(r) ? json_number(r.score).c_str() : "null");
  if (b.kind == BENCH_DHRYSTONE) {
    std::fprintf(out, "\"dhrystones_per_second\": %s, ",
                 scored(r) ? json_number(r.per_second).c_str() : "null");
  }
}

// The figures of its windows.
void print_run_windows(std::FILE* out, const TimedRun& r) {
  const WindowFigures& w = r.windows;
  std::fprintf(out,
               "\"peak\": %s, \"windows\": %d, \"peak_needs_seconds\": %s, "
               "\"window_low_high_ratio\": %s, \"disturbed\": %s, "
               "\"trend\": %s, ",
               json_number(r.peak).c_str(), w.windows,
               json_number(w.seconds_for_peak).c_str(),
               json_number(w.low_high_ratio).c_str(),
               !w.low_high_ratio ? "null" : json_bool(w.disturbed),
               json_number(w.trend).c_str());
}

// Its wall time, and where it ran: its CPUs, and its place among copies.
void print_run_place(std::FILE* out, const RunResult& rr) {
  const TimedRun& r = *rr.run;
  std::fprintf(out, "\"wall_seconds\": %s, \"cpu_share\": %s, ",
               json_number_if(scored(r), rr.wall_seconds).c_str(),
               json_number_if(scored(r), r.cpu_share).c_str());
  const auto cpu = [](int c) { return c >= 0 ? std::to_string(c) : "null"; };
  std::fprintf(out,
               "\"cpu\": %s, \"cpu_start\": %s, \"cpu_end\": %s, "
               "\"migrated\": %s, \"copies\": %d, \"copy\": %d",
               cpu(r.cpu).c_str(), cpu(r.cpu_start).c_str(),
               cpu(r.cpu_end).c_str(), json_bool(rr.migrated), r.copies,
               r.copy);
}

// One side of the measured clock: its MHz and status, the requested MHz
// beside it and the gap between them.
std::string json_clock_side(const char* when, const ClockComparison& c) {
  const std::string w = std::string("\"") + when;
  return w + "_mhz\": " + json_number(c.reading.mhz) + ", " + w +
         "_status\": " + json_string(clock_status_name(c.reading.status)) +
         ", " + w + "_requested_mhz\": " + json_number(c.requested_mhz) + ", " +
         w + "_gap_percent\": " + json_number(c.gap_percent) + ", " + w +
         "_beyond_10_percent\": " + json_bool(c.beyond);
}

// One figure of energy, with its status; null for what it lacks.
std::string json_energy_figure(const EnergyFigure& f) {
  const char* method = energy_method_text(f.method);
  return "{\"status\": " + json_string(energy_status_code(f.status)) +
         ", \"detail\": " +
         (f.detail.empty() ? "null" : json_string(f.detail)) +
         ", \"method\": " + (method == nullptr ? "null" : json_string(method)) +
         ", \"updates\": " + std::to_string(f.updates) +
         ", \"seconds\": " + json_number(f.seconds) +
         ", \"joules\": " + json_number(f.joules) +
         ", \"watts\": " + json_number(f.watts) +
         ", \"net_joules\": " + json_number(f.net_joules) +
         ", \"net_watts\": " + json_number(f.net_watts) +
         ", \"joules_per_pass\": " + json_number(f.joules_per_pass) +
         ", \"score_per_watt\": " + json_number(f.score_per_watt) +
         ", \"spread_watts\": " + json_number(f.spread_watts) + "}";
}

std::string json_rails(const std::vector<RailFigure>& rails) {
  std::string text = "[";
  for (const RailFigure& r : rails) {
    text += std::string(text.size() > 1 ? ", " : "") +
            "{\"meter\": " + json_string(r.meter) +
            ", \"rail\": " + (r.rail.empty() ? "null" : json_string(r.rail)) +
            ", \"energy\": " + json_energy_figure(r.figure) + "}";
  }
  return text + "]";
}

std::string json_run_energy(const RunEnergy& e) {
  if (!e.on) return "null";
  return "{\"battery\": " + json_energy_figure(e.battery) +
         ", \"rails\": " + json_rails(e.rails) + "}";
}

// The baselines, the gauge's update interval, and each sample's gross
// power (the plot's power panel).
void print_energy(std::FILE* out, const EnergySetup& e) {
  std::fprintf(out, ",\n  \"energy\": ");
  if (!e.on) {
    std::fprintf(out, "null");
    return;
  }
  std::fprintf(
      out,
      "{\"current_unit\": %s, \"idle_start\": %s, "
      "\"idle_end\": %s, \"baseline_start\": %s,\n   \"baseline\": %s,\n"
      "   \"rail_baselines\": %s,\n"
      "   \"gauge_update_seconds\": %s, \"watts\": %s}",
      json_string(current_unit_option(e.unit)).c_str(),
      json_number(e.idle_start).c_str(), json_number(e.idle_end).c_str(),
      json_number(e.baseline_start).c_str(),
      json_energy_figure(e.baseline).c_str(),
      json_rails(e.rail_baselines).c_str(),
      json_number(e.gauge_interval).c_str(), json_numbers(e.watts).c_str());
}

// Limit events, in the order of time, each with its words as the text
// report gives them.
std::string json_events(const std::vector<LimitEvent>& events) {
  std::string out = "[";
  for (const LimitEvent& e : events) {
    const bool trip = e.kind == EVENT_TRIP_PASSED || e.kind == EVENT_TRIP_LEFT;
    const bool cooling =
        e.kind == EVENT_COOLING_ROSE || e.kind == EVENT_COOLING_FELL;
    out +=
        std::string(out.size() > 1 ? ", " : "") +
        "{\"t\": " + json_number(e.t) + ", \"after\": " + json_number(e.after) +
        ", \"event\": " + json_string(event_name(e.kind)) +
        ", \"source\": " + json_string(e.name) +
        ", \"type\": " + (e.type.empty() ? "null" : json_string(e.type)) +
        ", \"from\": " + std::to_string(e.from) +
        ", \"to\": " + std::to_string(e.to) + ", \"unit\": " +
        (trip      ? "\"millidegree C\""
         : cooling ? "null"
                   : "\"kHz\"") +
        ", \"max_state\": " +
        (cooling && e.max_state >= 0 ? std::to_string(e.max_state) : "null") +
        ", \"trip_point\": " + (trip ? std::to_string(e.trip) : "null") +
        ", \"trip_type\": " +
        (trip && !e.trip_type.empty() ? json_string(e.trip_type) : "null") +
        ", \"trip_temp\": " + (trip ? std::to_string(e.trip_milli_c) : "null") +
        ", \"text\": " + json_string(event_text(e)) + "}";
  }
  return out + "]";
}

void print_run(std::FILE* out, const RunResult& rr) {
  const TimedRun& r = *rr.run;
  std::fprintf(out, "    ");
  print_run_score(out, r);
  print_run_windows(out, r);
  print_run_place(out, rr);
  print_timeline(out, rr);
  std::fprintf(out, ", \"time_in_state\": %s, \"sensors\": %s",
               json_residency(rr.residency).c_str(),
               rr.evidence.empty() ? "null" : json_string(rr.evidence).c_str());
  std::fprintf(out, ", \"measured_clock\": {%s, %s}",
               json_clock_side("before", rr.clock.before).c_str(),
               json_clock_side("after", rr.clock.after).c_str());
  std::fprintf(out, ", \"limit_events\": %s, \"cooling_time_in_state\": %s",
               json_events(rr.events).c_str(),
               json_cooling_residency(rr.cooling_residency).c_str());
  std::fprintf(out, ", \"energy\": %s", json_run_energy(rr.energy).c_str());
  if (!r.problem.empty()) {
    std::fprintf(out, ", \"problem\": %s", json_string(r.problem).c_str());
  }
  std::fprintf(out, "}");
}

// The summaries of a set of runs, benchmark by benchmark.
std::vector<BenchmarkSummary> summaries_of(const RunSetResult& set) {
  std::vector<BenchmarkSummary> out;
  for (const BenchmarkResult& b : set.benchmarks) out.push_back(b.summary);
  return out;
}

void print_per_cpu(std::FILE* out, const Results& results) {
  std::fprintf(out, ",\n  \"per_cpu\": [");
  const char* sep = "\n";
  for (const RunSetResult& set : results.per_cpu) {
    std::fprintf(out, "%s    {\"cpu\": %d, \"summary\": %s}", sep, set.cpu,
                 json_summaries(summaries_of(set), "    ").c_str());
    sep = ",\n";
  }
  std::fprintf(out, "\n  ],\n  \"clusters\": ");
  if (results.clusters.empty()) {
    std::fprintf(out, "null");
    return;
  }
  std::fprintf(out, "[");
  sep = "\n";
  for (const ClusterResult& cr : results.clusters) {
    const Cluster& c = cr.cluster;
    std::string energy = results.energy.on ? "[" : "null";
    for (std::size_t i = 0; i < cr.energy.size(); ++i) {
      const EnergySummary& e = cr.energy[i];
      energy += std::string(i == 0 ? "" : ", ") + "{\"benchmark\": " +
                json_string(cr.summaries[i].benchmark->name) +
                ", \"runs\": " + std::to_string(e.runs) +
                ", \"measured\": " + std::to_string(e.measured) +
                ", \"net_watts\": " + json_number(e.net_watts) +
                ", \"joules_per_pass\": " + json_number(e.joules_per_pass) +
                ", \"score_per_watt\": " + json_number(e.score_per_watt) + "}";
    }
    if (results.energy.on) energy += "]";
    std::fprintf(out,
                 "%s    {\"policy\": %s, \"max_khz\": %s, \"cpus\": %s, "
                 "\"summary\": %s, \"energy\": %s}",
                 sep, c.policy.empty() ? "null" : json_string(c.policy).c_str(),
                 c.max_khz > 0 ? std::to_string(c.max_khz).c_str() : "null",
                 json_ints(c.cpus).c_str(),
                 json_summaries(cr.summaries, "    ").c_str(), energy.c_str());
    sep = ",\n";
  }
  std::fprintf(out, "\n  ]");
}

void print_copies(std::FILE* out, const std::vector<CopiesResult>& all) {
  std::fprintf(out, ",\n  \"copy_rounds\": [");
  const char* sep = "\n";
  for (const CopiesResult& c : all) {
    for (const RoundResult& rr : c.rounds) {
      const CopyRound& r = rr.round;
      std::string alone = "[";
      for (std::size_t i = 0; i < r.alone.size(); ++i) {
        const TimedRun* a = r.alone[i];
        alone += std::string(alone.size() > 1 ? ", " : "") + "{\"cpu\": " +
                 (a->cpu >= 0 ? std::to_string(a->cpu) : "null") +
                 ", \"rate\": " +
                 (i < rr.alone_rates.size() ? json_number(rr.alone_rates[i])
                                            : "null") +
                 "}";
      }
      alone += "]";
      std::fprintf(out,
                   "%s    {\"benchmark\": %s, \"round\": %d, \"copies\": %d, "
                   "\"alone\": %s, "
                   "\"single\": %s, \"aggregate\": %s, \"scaling\": %s, "
                   "\"failed_copies\": %d, \"cpus\": %d, "
                   "\"together_seconds\": %s, \"longest_seconds\": %s}",
                   sep, json_string(r.benchmark->name).c_str(), r.round,
                   r.copies, alone.c_str(), json_number(rr.single_rate).c_str(),
                   json_number(r.aggregate).c_str(),
                   json_number(r.scaling).c_str(), r.failed, r.cpus,
                   json_number(r.together).c_str(),
                   json_number(r.longest).c_str());
      sep = ",\n";
    }
  }
  std::fprintf(out, "\n  ],\n  \"copies_summary\": [");
  sep = "\n";
  for (const CopiesResult& c : all) {
    const CopiesSummary& s = c.summary;
    std::fprintf(out,
                 "%s    {\"benchmark\": %s, \"copies\": %d, \"aggregate\": "
                 "%s, \"scaling\": %s, \"scaling_against\": %s}",
                 sep, json_string(s.benchmark->name).c_str(), s.copies,
                 json_figure(s.aggregate).c_str(),
                 json_figure(s.scaling).c_str(),
                 c.scaling_against == YARDSTICK_NONE
                     ? "null"
                     : json_string(yardstick_text(c.scaling_against)).c_str());
    sep = ",\n";
  }
  std::fprintf(out, "\n  ]");
}

// {"status": ..., "value": ...}: the value is null unless it was read.
std::string json_value(const SystemValue& v) {
  return "{\"status\": " + json_string(v.status) +
         ", \"value\": " + (v.ok() ? json_string(v.text) : "null") + "}";
}

void print_environment(std::FILE* out, const Environment& env) {
  std::fprintf(out,
               ",\n  \"environment\": {\"sysfs_root\": %s, \"cpu_model\": %s, "
               "\"kernel\": %s, \"cpufreq\": %s, \"policies\": [",
               env.root.empty() ? "null" : json_string(env.root).c_str(),
               json_value(env.cpu_model).c_str(),
               json_value(env.kernel).c_str(),
               json_string(env.policies_status).c_str());
  const char* sep = "";
  for (const Policy& p : env.policies) {
    std::fprintf(out,
                 "%s{\"name\": %s, \"cpus\": %s, \"governor\": %s, "
                 "\"scaling_min_freq\": %s, "
                 "\"scaling_max_freq\": %s, \"cpuinfo_max_freq\": %s, "
                 "\"capped\": %s}",
                 sep, json_string(p.name).c_str(), json_value(p.cpus).c_str(),
                 json_value(p.governor).c_str(),
                 json_value(p.scaling_min).c_str(),
                 json_value(p.scaling_max).c_str(),
                 json_value(p.cpuinfo_max).c_str(), json_bool(p.capped()));
    sep = ", ";
  }
  std::fprintf(out, "], \"thermal\": %s, \"trip_points\": [",
               json_string(env.zones_status).c_str());
  sep = "";
  for (const Zone& z : env.zones) {
    for (const TripPoint& t : z.trips) {
      std::fprintf(out,
                   "%s{\"zone\": %s, \"zone_type\": %s, \"trip_point\": %d, "
                   "\"temp\": %s, \"type\": %s}",
                   sep, json_string(z.name).c_str(),
                   z.type.ok() ? json_string(z.type.text).c_str() : "null",
                   t.index, json_value(t.temp).c_str(),
                   json_value(t.type).c_str());
      sep = ", ";
    }
  }
  std::fprintf(out, "], \"cooling\": %s, \"cooling_devices\": [",
               json_string(env.cooling_status).c_str());
  sep = "";
  for (const CoolingDevice& c : env.cooling) {
    std::fprintf(out, "%s{\"name\": %s, \"type\": %s, \"max_state\": %s}", sep,
                 json_string(c.name).c_str(), json_value(c.type).c_str(),
                 json_value(c.max_state).c_str());
    sep = ", ";
  }
  std::fprintf(out, "], \"battery\": {\"status\": %s, \"temp\": %s}",
               json_value(env.battery_status).c_str(),
               json_value(env.battery_temp).c_str());
}

// What the device and its state were at the start, inside the environment
// object, which it closes.
void print_provenance(std::FILE* out, const Provenance* p, Charger charger,
                      Charger during_runs) {
  if (p == nullptr) {
    std::fprintf(out, "}");
    return;
  }
  std::fprintf(out,
               ", \"device_model\": %s, \"product_manufacturer\": %s, "
               "\"product_model\": %s, \"power_supplies_status\": %s, "
               "\"power_supplies\": [",
               json_value(p->device_model).c_str(),
               json_value(p->product_manufacturer).c_str(),
               json_value(p->product_model).c_str(),
               json_string(p->power_supplies_status).c_str());
  const char* sep = "";
  for (const PowerSupply& s : p->power_supplies) {
    std::fprintf(out, "%s{\"name\": %s, \"online\": %s}", sep,
                 json_string(s.name).c_str(), json_value(s.online).c_str());
    sep = ", ";
  }
  std::fprintf(out,
               "], \"charger\": %s, \"charger_during_runs\": %s, "
               "\"temperatures_at_start\": [",
               json_string(charger_text(charger)).c_str(),
               json_string(charger_text(during_runs)).c_str());
  sep = "";
  for (const StartTemperature& t : p->temperatures) {
    std::fprintf(out,
                 "%s{\"name\": %s, \"type\": %s, \"path\": %s, "
                 "\"unit\": %s, \"status\": %s, \"value\": %s}",
                 sep, json_string(t.name).c_str(),
                 t.type.empty() ? "null" : json_string(t.type).c_str(),
                 json_string(t.path).c_str(), json_string(t.unit).c_str(),
                 json_string(t.status).c_str(),
                 t.valued ? std::to_string(t.value).c_str() : "null");
    sep = ", ";
  }
  std::fprintf(out, "]}");
}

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
      return "\"kHz\"";
    case SENSOR_ZONE_MILLI_C:
      return "\"millidegree C\"";
    case SENSOR_BATTERY_TENTHS_C:
      return "\"tenth of a degree C\"";
    case SENSOR_BATTERY_MICROVOLTS:
      return "\"microvolt\"";
    case SENSOR_BATTERY_ENERGY_UWH:
      return "\"microwatt hour\"";
    case SENSOR_BATTERY_CHARGE_UAH:
      return "\"microampere hour\"";
    case SENSOR_RAIL_MICROWATT_SECONDS:
      return "\"microwatt second\"";
    case SENSOR_BATTERY_CURRENT:  // the gauge's: see the energy's unit
    case SENSOR_BATTERY_STATUS:
    case SENSOR_SUPPLY_ONLINE:
    case SENSOR_COOLING_STATE:
      break;
  }
  return "null";
}

// Every sample, one column of values and one of statuses a source, with
// null wherever a reading gave no value.
// `origin` puts the time axis on the monotonic clock, for lining the
// samples up with other logs of the machine.
void print_sensors(std::FILE* out, const SensorSeries& s, bool sampled,
                   double origin, const std::vector<LimitEvent>& events) {
  std::fprintf(out,
               ",\n  \"sensors\": {\"status\": %s, \"interval_seconds\": %s, "
               "\"cpu\": %s, \"monotonic_origin\": %s, \"t\": %s, "
               "\"sources\": [",
               json_string(s.status).c_str(),
               json_number_if(sampled, s.interval).c_str(),
               s.cpu >= 0 ? std::to_string(s.cpu).c_str() : "null",
               json_number(origin).c_str(), json_numbers(s.t).c_str());
  for (std::size_t i = 0; i < s.sources.size(); ++i) {
    const SensorSource& src = s.sources[i];
    const bool rail = src.kind == SENSOR_RAIL_MICROWATT_SECONDS;
    std::string values = "[", statuses = "[", meter_ms = "[";
    for (std::size_t k = 0; k < s.t.size(); ++k) {
      const SensorReading& r = s.at(k, i);
      const char* sep = k == 0 ? "" : ", ";
      values += sep;
      meter_ms += sep;
      if (!r.valued) {
        values += "null";
        meter_ms += "null";
      } else if (src.kind == SENSOR_BATTERY_STATUS) {
        values += json_string(battery_status_name(r.value));
      } else {
        values += std::to_string(r.value);
        meter_ms += std::to_string(r.meter_ms);
      }
      statuses += sep + json_string(sensor_status(r));
    }
    // A rail's value has its meter's own time beside it.
    std::fprintf(out,
                 "%s\n    {\"name\": %s, \"kind\": %s, \"type\": %s, "
                 "\"path\": %s, \"unit\": %s,\n     \"values\": %s,\n"
                 "%s%s%s     \"status\": %s}",
                 i == 0 ? "" : ",", json_string(src.name).c_str(),
                 json_string(kind_name(src.kind)).c_str(),
                 src.type.empty() ? "null" : json_string(src.type).c_str(),
                 json_string(src.path).c_str(), kind_unit(src.kind),
                 (values + "]").c_str(), rail ? "     \"meter_ms\": " : "",
                 rail ? meter_ms.c_str() : "", rail ? "],\n" : "",
                 (statuses + "]").c_str());
  }
  std::fprintf(out, "%s], \"events\": %s}", s.sources.empty() ? "" : "\n  ",
               json_events(events).c_str());
}

// The figures to quote, as the text report's last lines give them.
void print_headlines(std::FILE* out, const std::vector<Headline>& all) {
  std::fprintf(out, ",\n  \"headline\": [");
  const char* sep = "\n";
  for (const Headline& h : all) {
    const FigureSummary& f = h.value;
    std::fprintf(out,
                 "%s    {\"benchmark\": %s, \"figure\": %s, \"cpu\": %s, "
                 "\"value\": %s, \"unit\": %s, \"runs\": %d, "
                 "\"processes\": %d, \"spread_percent\": %s}",
                 sep, json_string(h.benchmark->name).c_str(),
                 json_string(h.figure).c_str(),
                 h.cpu >= 0 ? std::to_string(h.cpu).c_str() : "null",
                 json_number_if(f.runs > 0, f.spread.median).c_str(),
                 json_string(h.benchmark->unit).c_str(), f.runs, h.processes,
                 json_number_if(f.runs > 1, f.spread.cv_percent).c_str());
    sep = ",\n";
  }
  std::fprintf(out, "\n  ]");
}

// The document's first fields: the program, its build and the binary, and
// what the runs were asked to be.
void print_header(std::FILE* out, const Results& results) {
  const Measurements& m = results.measured;
  const TimedOptions& options = m.options;
  std::fprintf(
      out,
      "{\n  \"program\": \"%s\",\n  \"schema_version\": %d,\n"
      "  \"version\": %s,\n"
      "  \"compiler\": %s,\n  \"flags\": %s,\n  \"layout_seed\": %s,\n"
      "  \"arch\": %s,\n  \"linking\": \"%s\",\n  \"binary_sha256\": %s,\n"
      "  \"label\": %s,\n"
      "  \"reportable\": %s,\n"
      "  \"seconds\": %s,\n  \"repeat\": %d,\n  \"cpus\": %s,\n"
      "  \"copies\": %s,\n  \"interrupted_by\": %s,\n  \"runs\": [",
      kProgram, kJsonSchemaVersion, json_string(build_version()).c_str(),
      json_string(build_compiler()).c_str(), json_string(build_flags()).c_str(),
      build_layout_seed() != 0 ? std::to_string(build_layout_seed()).c_str()
                               : "null",
      json_string(build_arch()).c_str(), build_linking(),
      m.provenance != nullptr ? json_value(m.provenance->binary_sha256).c_str()
                              : "null",
      options.has_label ? json_string(options.label).c_str() : "null",
      options.reportable
          ? json_string(reportable_verdict(results.reportable_misses)).c_str()
          : "null",
      json_number(options.seconds).c_str(), options.repeat,
      m.cpus.empty() ? "null" : json_ints(m.cpus).c_str(),
      m.copies > 0 ? std::to_string(m.copies).c_str() : "null",
      results.interrupted_by.empty()
          ? "null"
          : json_string(results.interrupted_by).c_str());
}

}  // namespace

void print_timed_json(std::FILE* out, const Results& results,
                      const std::string& more) {
  const Measurements& m = results.measured;
  print_header(out, results);
  const char* sep = "\n";
  for (const RunResult& r : results.runs) {
    std::fprintf(out, "%s", sep);
    print_run(out, r);
    sep = ",\n";
  }
  std::fprintf(out, "\n  ],\n  \"summary\": %s",
               json_summaries(summaries_of(results.all), "  ").c_str());
  if (m.copies > 0) {
    print_copies(out, results.copies);
  } else if (!m.cpus.empty()) {
    print_per_cpu(out, results);
  }
  print_headlines(out, results.headlines);
  if (m.environment != nullptr) {
    print_environment(out, *m.environment);
    print_provenance(out, m.provenance, results.charger,
                     results.charger_during_runs);
  }
  if (m.sensors != nullptr)
    print_sensors(out, *m.sensors, results.sensors_sampled, m.origin,
                  results.events);
  print_energy(out, results.energy);
  std::fprintf(out, "%s\n}\n", more.c_str());
}
