// cpubench-timed: the text summary that follows the benchmarks' own lines.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "build_info.h"
#include "cpus.h"
#include "diagnostics.h"
#include "evidence.h"
#include "report.h"
#include "signals.h"
#include "summary.h"

namespace {

// How the rate moved over the run, where it had two full bins or more.
void print_over_time(std::FILE* out, const Timeline& tl) {
  if (tl.full_bins < 2) return;
  std::fprintf(out, "    over time: %d bins of %g s, stability %.1f %%, ",
               tl.full_bins, tl.bin_seconds, tl.stability_percent);
  if (std::isnan(tl.slow_from)) {
    std::fprintf(out, "not below %.0f %% of the fastest bin at its end\n",
                 kSlowRatio * 100.0);
  } else {
    std::fprintf(out, "below %.0f %% of the fastest bin from %g s on\n",
                 kSlowRatio * 100.0, tl.slow_from);
  }
}

// What the sensors saw during a run, or "" when they were off.
std::string evidence_of(const TimedReport& report, const TimedRun& r) {
  if (report.sensors == nullptr || report.sensors->status != "ok" ||
      report.environment == nullptr) {
    return "";
  }
  return escape_control_bytes(
      run_evidence(*report.sensors, *report.environment, r, report.origin));
}

// The time at each frequency that `policies` (every policy when it is
// empty) spent a percent or more of a run at, or why it cannot be told.
void print_residency(std::FILE* out, const std::vector<Residency>& all,
                     const std::vector<std::string>& policies) {
  for (const Residency& res : all) {
    if (!policies.empty() && std::find(policies.begin(), policies.end(),
                                       res.policy) == policies.end()) {
      continue;
    }
    std::fprintf(out, "    time at frequency, %s: ", res.policy.c_str());
    if (res.status != "ok") {
      std::fprintf(out, "%s\n", res.status.c_str());
      continue;
    }
    const char* sep = "";
    for (std::size_t i = 0; i < res.khz.size(); ++i) {
      if (res.share[i] < 0.01) continue;
      std::fprintf(out, "%s%ld MHz %.0f %%", sep, res.khz[i] / 1000,
                   res.share[i] * 100.0);
      sep = ", ";
    }
    std::fprintf(out, "%s\n", *sep == '\0' ? "none above 1 %" : "");
  }
}

// The policies of these runs' CPUs, by name; empty when none is known.
std::vector<std::string> policies_of(const TimedReport& report,
                                     const std::vector<const TimedRun*>& runs) {
  std::vector<std::string> names;
  if (report.environment == nullptr) return names;
  for (const TimedRun* r : runs) {
    const Policy* p = policy_of_run(*report.environment, *r);
    if (p != nullptr &&
        std::find(names.begin(), names.end(), p->name) == names.end()) {
      names.push_back(p->name);
    }
  }
  return names;
}

void print_run(std::FILE* out, const TimedReport& report,
               const BenchmarkInfo& b, const TimedRun& r) {
  std::fprintf(out, "  run %d: ", r.index);
  switch (r.status) {
    case RUN_TOO_SHORT:
      std::fprintf(out, "too short, %.2f CPU seconds; left out\n", r.seconds);
      return;
    case RUN_NO_CLOCK:
      std::fprintf(out, "no CPU-clock reading, no score; left out\n");
      return;
    case RUN_INTERRUPTED:
      std::fprintf(out, "interrupted after %.2f CPU seconds; left out\n",
                   r.seconds);
      return;
    case RUN_INVALID:
      std::fprintf(out, "invalid (%s); left out\n", r.problem.c_str());
      return;
    case RUN_FAILED:
      std::fprintf(out, "failed (%s); left out\n", r.problem.c_str());
      return;
    case RUN_MOVED:
      std::fprintf(out, "%s; left out\n", r.problem.c_str());
      return;
    case RUN_CHECKED:
      break;
  }
  std::fprintf(out, "sustained %.2f %s, peak ", r.score, b.unit);
  if (std::isnan(r.peak)) {
    std::fprintf(out, "n/a (%d windows; --seconds %g gives %d)",
                 r.windows.windows, r.windows.seconds_for_peak, kMinWindows);
  } else {
    std::fprintf(out, "%.2f", r.peak);
  }
  if (!std::isnan(r.windows.trend)) {
    std::fprintf(out, ", trend %+.1f %%", (r.windows.trend - 1.0) * 100.0);
  }
  std::fprintf(out, ", wall %.2f s, CPU share %.2f", wall_seconds(r),
               r.cpu_share);
  std::fprintf(out, ", checked%s", r.windows.disturbed ? ", disturbed" : "");
  if (migrated(r)) {
    std::fprintf(out, ", migrated: CPU %d to %d", r.cpu_start, r.cpu_end);
  }
  std::fprintf(out, "\n");
  print_over_time(out, r.timeline);
  const std::string evidence = evidence_of(report, r);
  if (!evidence.empty())
    std::fprintf(out, "    sensors: %s\n", evidence.c_str());
  print_residency(out, r.residency, policies_of(report, {&r}));
}

void print_figure(std::FILE* out, const char* figure, const BenchmarkInfo& b,
                  const FigureSummary& f) {
  std::fprintf(out, "  %s %s: ", figure, b.unit);
  if (f.runs == 0) {
    std::fprintf(out, "n/a\n");
    return;
  }
  std::fprintf(out, "median %.2f, min %.2f, max %.2f, spread ", f.spread.median,
               f.spread.min, f.spread.max);
  if (f.runs == 1) {
    std::fprintf(out, "n/a (1 run)\n");
  } else {
    std::fprintf(out, "%.2f %%\n", f.spread.cv_percent);
  }
}

void print_benchmarks(std::FILE* out, const TimedReport& report,
                      const std::vector<TimedRun>& runs) {
  const TimedOptions& options = report.options;
  for (const BenchmarkSummary& s : summarise(runs)) {
    const BenchmarkInfo& b = *s.benchmark;
    std::fprintf(out, "\n%s summary: ", b.title);
    if (s.runs == 0) {
      std::fprintf(out, "no run lasted %g CPU seconds with the known results\n",
                   options.seconds);
    } else {
      std::fprintf(out, "%d run%s, %lu pass%s, %.2f CPU seconds\n", s.runs,
                   s.runs == 1 ? "" : "s", s.passes, s.passes == 1 ? "" : "es",
                   s.seconds);
    }
    int moved = 0, shared = 0;
    for (const TimedRun& r : runs) {
      if (r.benchmark != &b || r.copies > 1) continue;
      print_run(out, report, b, r);
      if (r.status == RUN_CHECKED && migrated(r)) ++moved;
      if (r.status == RUN_CHECKED && r.cpu_share < kSharedCpu) ++shared;
    }
    if (shared > 0) {
      std::fprintf(out,
                   "  warning: %d run%s had a CPU share below %.2f: another "
                   "process shared the CPU, and took wall time from it.\n",
                   shared, shared == 1 ? "" : "s", kSharedCpu);
    }
    if (moved > 0) {
      std::fprintf(out,
                   "  warning: %d run%s moved to another CPU while it ran; "
                   "its figures mix two CPUs.\n",
                   moved, moved == 1 ? "" : "s");
    }
    if (s.runs == 0) continue;
    print_figure(out, "sustained", b, s.sustained);
    print_figure(out, "peak", b, s.peak);
    if (s.sustained.unstable || s.peak.unstable) {
      std::fprintf(out,
                   "  warning: the %s scores spread by more than %.0f %%; the "
                   "figures are unstable.\n"
                   "  Run on an idle machine, pin to one core with --cpu, "
                   "and use the performance governor.\n",
                   b.title, kUnstablePercent);
    }
    if (s.disturbed > 0) {
      std::fprintf(out,
                   "  warning: %d run%s disturbed: the slowest tenth of its "
                   "windows ran below %.0f %% of the fastest tenth.\n",
                   s.disturbed, s.disturbed == 1 ? " was" : "s were",
                   kDisturbedRatio * 100.0);
    }
    if (s.slowdown) {
      // What was measured beside it, never a guess at the cause.
      const std::string evidence = evidence_of(report, *s.slowest);
      std::fprintf(out,
                   "  warning: run %d's rate fell %.1f %% from its first third "
                   "to its last; ",
                   s.slowest->index, (1.0 - s.slowest_trend) * 100.0);
      if (evidence.empty()) {
        std::fprintf(out, "CPU share %.2f; CPU frequency not read.\n",
                     s.slowest->cpu_share);
      } else {
        std::fprintf(out, "%s.\n", evidence.c_str());
      }
    }
  }
}

void print_median(std::FILE* out, const char* figure, const FigureSummary& f) {
  if (f.runs == 0) {
    std::fprintf(out, " %s n/a", figure);
  } else {
    std::fprintf(out, " %s %.2f", figure, f.spread.median);
  }
}

// Each cluster's medians, or why there are no clusters.
void print_clusters(std::FILE* out, const TimedReport& report) {
  const std::vector<Cluster> clusters = clusters_for(report);
  std::fprintf(out, "\nClusters, by %s:\n",
               !clusters.empty() && !clusters[0].policy.empty()
                   ? "cpufreq policy"
                   : "maximum frequency");
  if (clusters.empty()) {
    std::fprintf(out,
                 "  not known: /sys/devices/system/cpu/cpuN/cpufreq/"
                 "cpuinfo_max_freq cannot be read here, so CPUs are not "
                 "grouped.\n");
    return;
  }
  for (const Cluster& c : clusters) {
    if (!c.policy.empty()) std::fprintf(out, "  %s,", c.policy.c_str());
    if (c.max_khz > 0) {
      std::fprintf(out, "%s%.2f GHz,", c.policy.empty() ? "  " : " ",
                   c.max_khz / 1e6);
    }
    std::fprintf(out, " CPU%s %s:", c.cpus.size() == 1 ? "" : "s",
                 cpu_names(c.cpus).c_str());
    const char* sep = "";
    for (const BenchmarkSummary& s : summarise(runs_on(report.runs, c.cpus))) {
      std::fprintf(out, "%s %s median", sep, s.benchmark->title);
      print_median(out, "sustained", s.sustained);
      print_median(out, "peak", s.peak);
      std::fprintf(out, " %s", s.benchmark->unit);
      sep = ";";
    }
    std::fprintf(out, "\n");
  }
}

void print_copies(std::FILE* out, const TimedReport& report) {
  const std::vector<CopyRound> rounds = copy_rounds(report.runs);
  for (const CopiesSummary& s : summarise_copies(rounds)) {
    const BenchmarkInfo& b = *s.benchmark;
    std::fprintf(out,
                 "\n%s, %d copies at once against one, each copy's work "
                 "over its wall time:\n",
                 b.title, s.copies);
    for (const CopyRound& r : rounds) {
      if (r.benchmark != &b) continue;
      std::fprintf(out, "  round %d: one copy ", r.round);
      if (r.single != nullptr && counts(*r.single)) {
        std::fprintf(out, "%.2f", wall_rate(*r.single));
      } else {
        std::fprintf(out, "n/a");
      }
      std::fprintf(out, ", %d copies", r.copies);
      const char* sep = " ";
      for (const TimedRun* c : r.runs) {
        if (counts(*c)) {
          std::fprintf(out, "%s%.2f", sep, wall_rate(*c));
        } else {
          std::fprintf(out, "%s(copy %d %s)", sep, c->copy,
                       run_status_name(c->status));
        }
        sep = " + ";
      }
      if (std::isnan(r.aggregate)) {
        std::fprintf(out,
                     " = n/a: %d cop%s did not finish with the known "
                     "results\n",
                     r.failed, r.failed == 1 ? "y" : "ies");
      } else {
        std::fprintf(out, " = %.2f %s", r.aggregate, b.unit);
        if (!std::isnan(r.scaling)) {
          std::fprintf(out, ", %.2f x one copy", r.scaling);
        }
        std::fprintf(out, "; together %.2f of %.2f wall seconds\n", r.together,
                     r.longest);
        std::fprintf(out, "    CPU share of each copy:");
        for (const TimedRun* c : r.runs)
          std::fprintf(out, " %.2f", c->cpu_share);
        std::fprintf(out, "\n");
      }
      if (report.sensors != nullptr && report.sensors->status == "ok" &&
          report.environment != nullptr && !r.runs.empty()) {
        const std::string evidence = escape_control_bytes(round_evidence(
            *report.sensors, *report.environment, r.runs, report.origin));
        if (!evidence.empty())
          std::fprintf(out, "    sensors: %s\n", evidence.c_str());
        print_residency(out, r.runs[0]->residency, policies_of(report, r.runs));
      }
      if (r.copies > r.cpus) {
        std::fprintf(out,
                     "    warning: %d copies shared %d CPU%s; each gave its "
                     "work over wall time, so together they give what %s "
                     "give%s.\n",
                     r.copies, r.cpus, r.cpus == 1 ? "" : "s",
                     r.cpus == 1 ? "that CPU" : "those CPUs",
                     r.cpus == 1 ? "s" : "");
      }
      for (const TimedRun* c : r.runs) {
        if (!counts(*c) && !c->problem.empty()) {
          std::fprintf(out, "    copy %d: %s\n", c->copy, c->problem.c_str());
        }
        if (counts(*c) && migrated(*c)) {
          std::fprintf(out, "    copy %d: warning: moved from CPU %d to %d\n",
                       c->copy, c->cpu_start, c->cpu_end);
        }
      }
    }
    print_figure(out, "aggregate", b, s.aggregate);
    if (s.scaling.runs > 0) {
      std::fprintf(out,
                   "  scaling over one copy: median %.2f, min %.2f, max "
                   "%.2f\n",
                   s.scaling.spread.median, s.scaling.spread.min,
                   s.scaling.spread.max);
    }
  }
}

std::string shown(const SystemValue& v) {
  return escape_control_bytes(v.ok() ? v.text : v.status);
}

// What the machine said of itself before the runs, each value or how it
// could not be read.
void print_environment(std::FILE* out, const Environment& env) {
  std::fprintf(out, "\nEnvironment:\n  CPU model: %s\n  kernel: %s\n",
               shown(env.cpu_model).c_str(), shown(env.kernel).c_str());
  if (env.policies.empty()) {
    std::fprintf(out, "  cpufreq policies: %s\n", env.policies_status.c_str());
  }
  for (const Policy& p : env.policies) {
    std::fprintf(out, "  %s: CPUs %s, governor %s, maximum ", p.name.c_str(),
                 shown(p.cpus).c_str(), shown(p.governor).c_str());
    if (p.scaling_max.ok() && p.cpuinfo_max.ok()) {
      std::fprintf(out, "%ld of %ld MHz%s\n", p.scaling_max_khz / 1000,
                   p.cpuinfo_max_khz / 1000, p.capped() ? ", capped" : "");
    } else {
      std::fprintf(out, "%s of %s\n", shown(p.scaling_max).c_str(),
                   shown(p.cpuinfo_max).c_str());
    }
  }
  std::fprintf(out, "  battery: %s", shown(env.battery_status).c_str());
  char* end = nullptr;
  const long tenths = env.battery_temp.ok()
                          ? std::strtol(env.battery_temp.text.c_str(), &end, 10)
                          : 0;
  if (env.battery_temp.ok() && end != nullptr && *end == '\0') {
    std::fprintf(out, ", %.1f \u00b0C\n", static_cast<double>(tenths) / 10.0);
  } else {
    std::fprintf(out, ", temperature %s\n",
                 env.battery_temp.ok()
                     ? ("unparseable: " + quoted(env.battery_temp.text)).c_str()
                     : escape_control_bytes(env.battery_temp.status).c_str());
  }
  if (!env.root.empty()) {
    std::fprintf(out,
                 "  sysfs root: %s (a tree given by CPUBENCH_SYSFS_ROOT, "
                 "not read from this machine)\n",
                 escape_control_bytes(env.root).c_str());
  }
}

// How the sensors were sampled, what from, and the one thing to know when
// the thermal zones were kept from this user.
void print_sensors(std::FILE* out, const SensorSeries& s) {
  std::fprintf(out, "  sensors: ");
  if (s.status != "ok") {
    std::fprintf(out, "%s\n",
                 s.status == "off" ? "off (--sensors off)" : s.status.c_str());
    return;
  }
  int requested = 0, hardware = 0, zones = 0;
  for (const SensorSource& src : s.sources) {
    requested += src.kind == SENSOR_REQUESTED_KHZ;
    hardware += src.kind == SENSOR_HARDWARE_KHZ;
    zones += src.kind == SENSOR_ZONE_MILLI_C;
  }
  std::fprintf(out, "%zu samples, every %g s, by a process of its own",
               s.t.size(), s.interval);
  if (s.cpu >= 0) std::fprintf(out, " on CPU %d", s.cpu);
  std::string what;
  if (requested > 0) {
    what += "the requested frequency of " + std::to_string(requested) +
            (requested == 1 ? " policy" : " policies");
    if (hardware > 0)
      what += " (the hardware's of " + std::to_string(hardware) + ")";
    what += ", ";
  }
  if (zones > 0) {
    what += std::to_string(zones) +
            (zones == 1 ? " thermal zone" : " thermal zones") + ", ";
  }
  what += "the battery";
  if (requested == 0) what += "; no cpufreq policy";
  if (zones == 0)
    what += requested == 0 ? ", no thermal zone" : "; no thermal zone";
  std::fprintf(out, ": %s\n", what.c_str());
  const std::string denied = zones_denied(s);
  if (!denied.empty()) {
    std::fprintf(out,
                 "  thermal zones: not readable: %s; on Android, adb shell "
                 "dumpsys thermalservice shows the temperatures\n",
                 denied.c_str());
  }
}

// The figures to quote, one line each, and what the figures mean.
void print_headlines(std::FILE* out, const TimedReport& report) {
  const std::vector<Headline> lines =
      headlines(report.runs, report.cpus, report.copies);
  if (lines.empty()) return;
  std::fprintf(out, "\n");
  for (const Headline& h : lines) {
    const BenchmarkInfo& b = *h.benchmark;
    std::fprintf(out, "%-10s ", b.title);
    if (h.cpu >= 0) std::fprintf(out, "CPU %d  ", h.cpu);
    if (h.value.runs == 0) {
      std::fprintf(out, "no %s figure: no run counts\n", h.figure);
      continue;
    }
    std::fprintf(out, "%.2f %s %s", h.value.spread.median, b.unit, h.figure);
    if (h.copies > 0) std::fprintf(out, " of %d copies", h.copies);
    std::fprintf(out, ", median of %d %s%s in %d process%s, spread ",
                 h.value.runs, h.copies > 0 ? "round" : "run",
                 h.value.runs == 1 ? "" : "s", h.processes,
                 h.processes == 1 ? "" : "es");
    if (h.value.runs == 1) {
      std::fprintf(out, "n/a\n");
    } else {
      std::fprintf(out, "%.2f %%\n", h.value.spread.cv_percent);
    }
  }
  std::fprintf(out,
               "Sustained: a whole run's rate in CPU time; peak: its fastest "
               "tenth of %.0f ms windows; trend: its last third over its "
               "first; aggregate: the copies' work over wall time.\n",
               kWindowSeconds * 1000.0);
}

}  // namespace

std::vector<Cluster> clusters_for(const TimedReport& report) {
  if (report.environment != nullptr) {
    std::vector<Cluster> by_policy =
        policy_clusters(report.cpus, *report.environment);
    if (!by_policy.empty()) return by_policy;
  }
  return clusters_of(report.cpus, report.max_khz);
}

void print_timed_summary(std::FILE* out, const TimedReport& report) {
  if (report.environment != nullptr)
    print_environment(out, *report.environment);
  if (report.sensors != nullptr) print_sensors(out, *report.sensors);
  if (report.copies > 0) {
    std::fprintf(out, "\nOne copy alone (runs below), then %d at once%s%s.\n",
                 report.copies, report.cpus.empty() ? "" : ", on CPUs ",
                 cpu_names(report.cpus).c_str());
    print_benchmarks(out, report, report.runs);
    print_copies(out, report);
  } else if (!report.cpus.empty()) {
    for (int cpu : report.cpus) {
      std::fprintf(out, "\nCPU %d:\n", cpu);
      print_benchmarks(out, report, runs_on(report.runs, {cpu}));
    }
    print_clusters(out, report);
  } else {
    print_benchmarks(out, report, report.runs);
  }
  if (report.signal != 0) {
    std::fprintf(out,
                 "\nInterrupted by %s: the runs that finished are above.\n",
                 signal_name(report.signal).c_str());
  }
  print_headlines(out, report);
  std::fprintf(out, "\nBuilt with %s, flags %s, for %s\n",
               build_compiler().c_str(), build_flags().c_str(),
               build_arch().c_str());
}
