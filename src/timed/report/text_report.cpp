// cpubench-timed: the text summary that follows the benchmarks' own lines.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "build_info.h"
#include "cpus.h"
#include "diagnostics.h"
#include "evidence_words.h"
#include "report.h"
#include "words.h"

namespace {

// How the rate moved over the run, where it had two full bins or more.
void print_over_time(std::FILE* out, const Timeline& tl) {
  // No stability figure means no line at all.
  if (!tl.stability_percent) return;
  std::fprintf(out, "    over time: %d bins of %g s, stability %.1f %%, ",
               tl.full_bins, tl.bin_seconds, *tl.stability_percent);
  // An empty slow_from means that the run did not end below kSlowRatio of its fastest bin;
  // otherwise it holds the second from which the rate stayed low.
  if (!tl.slow_from) {
    std::fprintf(out, "not below %.0f %% of the fastest bin at its end\n",
                 kSlowRatio * 100.0);
  } else {
    std::fprintf(out, "below %.0f %% of the fastest bin from %g s on\n",
                 kSlowRatio * 100.0, *tl.slow_from);
  }
}

// The time at each frequency that a policy spent a percent or more of a
// run at, or why it cannot be told.
void print_residency(std::FILE* out, const std::vector<Residency>& shown) {
  for (const Residency& res : shown) {
    std::fprintf(out, "    time at frequency, %s: ", res.policy.c_str());
    // A policy without a usable residency still gets its line, with the reason in place of the
    // frequencies.
    if (res.status != RESIDENCY_OK) {
      std::fprintf(out, "%s\n", residency_status_text(res).c_str());
      continue;
    }
    // The separator also serves as a flag: it stays empty until a frequency has been printed,
    // which is how the end of the line knows to say "none above 1 %".
    const char* sep = "";
    for (std::size_t i = 0; i < res.khz.size(); ++i) {
      // Shares are fractions of 1, so 0.01 is one percent. The frequencies are in kHz and the
      // division is whole: 1804800 prints as 1804 MHz.
      if (res.share[i] < 0.01) continue;
      std::fprintf(out, "%s%ld MHz %.0f %%", sep, res.khz[i] / 1000,
                   res.share[i] * 100.0);
      sep = ", ";
    }
    std::fprintf(out, "%s\n", *sep == '\0' ? "none above 1 %" : "");
  }
}

// At most this many of a run's limit events are listed; the JSON report
// has each.
constexpr std::size_t kEventsListed = 8;

// A run's limit events in the order of time, where it had more than the
// one that its sensors line names.
void print_events(std::FILE* out, const std::vector<LimitEvent>& events) {
  // A single event is already named by the sensors line, so a list would only repeat it.
  if (events.size() < 2) return;
  std::string line;
  for (std::size_t i = 0; i < events.size() && i < kEventsListed; ++i)
    line += (i == 0 ? "" : "; ") + event_text(events[i]);
  // With 11 events, 8 are listed and the line ends in "; and 3 more".
  if (events.size() > kEventsListed) {
    line += "; and " + std::to_string(events.size() - kEventsListed) +
            " more (each in the JSON report)";
  }
  // The joined line is escaped once as a whole; the line break belongs to the format, so it is not
  // escaped with it.
  std::fprintf(out, "    limit events: %s\n",
               escape_control_bytes(line).c_str());
}

// The time at each state of the cooling devices that held a state above 0
// for a percent or more of a run; the JSON report has every device.
void print_cooling_residency(std::FILE* out,
                             const std::vector<Residency>& all) {
  for (const Residency& res : all) {
    // Devices that were not read properly are passed over in silence here, unlike the policies in
    // print_residency.
    if (res.status != RESIDENCY_OK || res.cooled < 0.01) continue;
    std::fprintf(
        out, "    time at cooling state, %s:",
        escape_control_bytes(res.type.empty() ? res.policy : res.type).c_str());
    // The heading ends at its colon, so the first separator is the space after it.
    const char* sep = " ";
    // For a cooling device khz holds state numbers, not frequencies, so they are printed
    // undivided. State 0 is listed too when it has a percent or more: "state 0 80 %, state 2 20
    // %".
    for (std::size_t i = 0; i < res.khz.size(); ++i) {
      if (res.share[i] < 0.01) continue;
      std::fprintf(out, "%sstate %ld %.0f %%", sep, res.khz[i],
                   res.share[i] * 100.0);
      sep = ", ";
    }
    std::fprintf(out, "\n");
  }
}

// The line of a run that does not count, and true; false for one that does.
bool print_left_out(std::FILE* out, const TimedRun& r) {
  // print_run has already written "  run 3: " without a line break, so each case that returns true
  // must finish that line. RUN_CHECKED prints nothing and leaves the line open for the figures.
  switch (r.status) {
    case RUN_TOO_SHORT:
      std::fprintf(out, "too short, %.2f CPU seconds; left out\n", r.seconds);
      return true;
    case RUN_NO_CLOCK:
      std::fprintf(out, "no CPU-clock reading, no score; left out\n");
      return true;
    case RUN_INTERRUPTED:
      std::fprintf(out, "interrupted after %.2f CPU seconds; left out\n",
                   r.seconds);
      return true;
    case RUN_INVALID:
      std::fprintf(out, "invalid (%s); left out\n", r.problem.c_str());
      return true;
    case RUN_FAILED:
      std::fprintf(out, "failed (%s); left out\n", r.problem.c_str());
      return true;
    case RUN_MOVED:
      // Here the problem text makes up the whole reason, with no word before it, unlike the
      // invalid and failed cases.
      std::fprintf(out, "%s; left out\n", r.problem.c_str());
      return true;
    case RUN_CHECKED:
      break;
  }
  return false;
}

// Writes one run: the line of its figures, then the indented lines that have something to say. The
// RunResult must point at its TimedRun, which is read without a null test.
void print_run(std::FILE* out, const BenchmarkInfo& b, const RunResult& rr) {
  const TimedRun& r = *rr.run;
  // Copies alone on each CPU of a round: one run of each round a CPU.
  if (r.copies == 1 && r.cpu >= 0) {
    std::fprintf(out, "  run %d, CPU %d: ", r.index, r.cpu);
  } else {
    std::fprintf(out, "  run %d: ", r.index);
  }
  // A run that does not count ends here, so its timeline, sensors, events and energy are not
  // printed either.
  if (print_left_out(out, r)) return;
  std::fprintf(out, "sustained %.2f %s, peak ", r.score, b.unit);
  // Without a peak the line says how many windows there were, how long --seconds would have to be,
  // and how many windows that gives.
  if (!r.peak) {
    std::fprintf(out, "n/a (%d windows; --seconds %g gives %d)",
                 r.windows.windows, r.windows.seconds_for_peak, kMinWindows);
  } else {
    std::fprintf(out, "%.2f", *r.peak);
  }
  if (r.windows.trend) {
    // The trend is a ratio, shown as a signed change: 0.97 prints as -3.0 %, 1.02 as +2.0 %.
    std::fprintf(out, ", trend %+.1f %%", (*r.windows.trend - 1.0) * 100.0);
  }
  std::fprintf(out, ", wall %.2f s, CPU share %.2f", rr.wall_seconds,
               r.cpu_share);
  std::fprintf(out, ", checked%s", r.windows.disturbed ? ", disturbed" : "");
  if (rr.migrated) {
    std::fprintf(out, ", migrated: CPU %d to %d", r.cpu_start, r.cpu_end);
  }
  std::fprintf(out, "\n");
  print_over_time(out, r.timeline);
  if (rr.evidence.given) {
    // The evidence and energy texts may carry names read from the machine, so they are escaped on
    // their way out.
    std::fprintf(out, "    sensors: %s\n",
                 escape_control_bytes(evidence_text(rr.evidence)).c_str());
  }
  print_events(out, rr.events);
  print_residency(out, rr.own_residency);
  print_cooling_residency(out, rr.cooling_residency);
  if (rr.energy.on) {
    std::fprintf(out, "    energy: %s\n",
                 escape_control_bytes(energy_text(rr.energy, b.unit)).c_str());
  }
}

// Shared by the sustained, peak and aggregate figures. The spread's fields are read only after the
// test that at least one run went into them.
void print_figure(std::FILE* out, const char* figure, const BenchmarkInfo& b,
                  const FigureSummary& f) {
  std::fprintf(out, "  %s %s: ", figure, b.unit);
  if (f.runs == 0) {
    std::fprintf(out, "n/a\n");
    return;
  }
  std::fprintf(out, "median %.2f, min %.2f, max %.2f, spread ", f.spread.median,
               f.spread.min, f.spread.max);
  // One run cannot show a variation, so the spread is given as n/a rather than as a 0 that would
  // look like perfect agreement.
  if (f.runs == 1) {
    std::fprintf(out, "n/a (1 run)\n");
  } else {
    std::fprintf(out, "%.2f %%\n", f.spread.cv_percent);
  }
}

// Warnings, each line after `indent`.
void print_warnings(std::FILE* out, const char* indent,
                    const std::vector<Warning>& warnings) {
  for (const Warning& w : warnings) {
    for (const std::string& line : warning_lines(w))
      std::fprintf(out, "%s%s\n", indent, escape_control_bytes(line).c_str());
  }
}

// For each benchmark: the heading, every run with its own lines, the warnings about runs, and then
// the figures with theirs.
void print_benchmarks(std::FILE* out, const TimedOptions& options,
                      const RunSetResult& set) {
  for (const BenchmarkResult& b : set.benchmarks) {
    const BenchmarkSummary& s = b.summary;
    const BenchmarkInfo& info = *s.benchmark;
    std::fprintf(out, "\n%s summary: ", info.title);
    // all_of is true for an empty range, so the test for runs comes first; without it, a benchmark
    // that had no run would be reported as stopped by a signal.
    const bool stopped =
        !b.runs.empty() &&
        std::all_of(b.runs.begin(), b.runs.end(), [](const RunResult& r) {
          return r.run->status == RUN_INTERRUPTED;
        });
    // This case must come before the plain zero below, which would otherwise blame the length or
    // the results of runs that a signal cut off.
    if (s.runs == 0 && stopped) {
      std::fprintf(out, "no run finished before a signal stopped the runs\n");
    } else if (s.runs == 0) {
      std::fprintf(out, "no run lasted %g CPU seconds with the known results\n",
                   options.seconds);
    } else {
      std::fprintf(out, "%d run%s, %lu pass%s, %.2f CPU seconds\n", s.runs,
                   s.runs == 1 ? "" : "s", s.passes, s.passes == 1 ? "" : "es",
                   s.seconds);
    }
    // The runs are listed even when none counts, as their lines hold the reasons.
    for (const RunResult& r : b.runs) print_run(out, info, r);
    print_warnings(out, "  ", b.run_warnings);
    // With no run that counts there are no figures, so the warnings about figures are skipped with
    // them.
    if (s.runs == 0) continue;
    print_figure(out, "sustained", info, s.sustained);
    print_figure(out, "peak", info, s.peak);
    print_warnings(out, "  ", b.figure_warnings);
  }
}

// The short form of print_figure for a cluster's line: it starts with a space and ends no line, so
// that several can follow one another.
void print_median(std::FILE* out, const char* figure, const FigureSummary& f) {
  if (f.runs == 0) {
    std::fprintf(out, " %s n/a", figure);
  } else {
    std::fprintf(out, " %s %.2f", figure, f.spread.median);
  }
}

// Each cluster's medians, or why there are no clusters.
void print_clusters(std::FILE* out, const std::vector<ClusterResult>& all) {
  // The first cluster stands for all of them in the heading: if it has a policy name, the grouping
  // is said to be by policy.
  std::fprintf(out, "\nClusters, by %s:\n",
               !all.empty() && !all[0].cluster.policy.empty()
                   ? "cpufreq policy"
                   : "maximum frequency");
  if (all.empty()) {
    std::fprintf(out,
                 "  not known: /sys/devices/system/cpu/cpuN/cpufreq/"
                 "cpuinfo_max_freq cannot be read here, so CPUs are not "
                 "grouped.\n");
    return;
  }
  for (const ClusterResult& cr : all) {
    const Cluster& c = cr.cluster;
    if (!c.policy.empty()) std::fprintf(out, "  %s,", c.policy.c_str());
    // A maximum of 0 or less is left out. The value is in kHz, so 2800000 / 1e6 prints as 2.80
    // GHz; the two spaces indent the line when no policy name has done so.
    if (c.max_khz > 0) {
      std::fprintf(out, "%s%.2f GHz,", c.policy.empty() ? "  " : " ",
                   c.max_khz / 1e6);
    }
    std::fprintf(out, " CPU%s %s:", c.cpus.size() == 1 ? "" : "s",
                 cpu_names(c.cpus).c_str());
    const char* sep = "";
    for (const BenchmarkSummary& s : cr.summaries) {
      std::fprintf(out, "%s %s median", sep, s.benchmark->title);
      print_median(out, "sustained", s.sustained);
      print_median(out, "peak", s.peak);
      std::fprintf(out, " %s", s.benchmark->unit);
      sep = ";";
    }
    std::fprintf(out, "\n");
    // The energy summaries pair with cr.summaries by index, so there must not be more of them than
    // there are benchmark summaries.
    for (std::size_t i = 0; i < cr.energy.size(); ++i) {
      const BenchmarkInfo& b = *cr.summaries[i].benchmark;
      std::fprintf(out, "    energy, %s: %s\n", b.title,
                   summary_text(cr.energy[i], b.unit).c_str());
    }
  }
}

// "round 1: one copy 787.49, 2 copies 787.49 + 787.49 = 1574.98 VAX
// MIPS, ...": each copy's rate, their sum, and each copy's CPU share.
void print_round(std::FILE* out, const BenchmarkInfo& b,
                 const RoundResult& rr) {
  const CopyRound& r = rr.round;
  // A round of one copy has no sum and no scaling, so it gets a short line and returns. It must
  // hold its one copy, as front() needs an element.
  if (r.copies == 1) {
    const RunResult& c = rr.copies.front();
    std::fprintf(out, "  round %d: 1 copy ", r.round);
    if (c.counts) {
      std::fprintf(out, "%.2f %s; %.2f wall seconds\n", c.wall_rate, b.unit,
                   c.wall_seconds);
    } else {
      std::fprintf(out, "(%s)\n", run_status_name(c.run->status));
    }
    return;
  }
  std::fprintf(out, "  round %d: one copy ", r.round);
  // The rate of the copy that ran alone may be missing, and the round is still printed with n/a in
  // its place.
  if (!rr.single_rate) {
    std::fprintf(out, "n/a");
  } else {
    std::fprintf(out, "%.2f", *rr.single_rate);
  }
  std::fprintf(out, ", %d copies", r.copies);
  const char* sep = " ";
  for (const RunResult& c : rr.copies) {
    // A copy that does not count keeps its place in the sum by number and status, as in "787.49 +
    // (copy 2 failed)", so the reader sees which one is absent.
    if (c.counts) {
      std::fprintf(out, "%s%.2f", sep, c.wall_rate);
    } else {
      std::fprintf(out, "%s(copy %d %s)", sep, c.run->copy,
                   run_status_name(c.run->status));
    }
    sep = " + ";
  }
  // Without an aggregate the line ends with the count of failed copies, and the line of CPU shares
  // is left out.
  if (!r.aggregate) {
    std::fprintf(out,
                 " = n/a: %d cop%s did not finish with the known results\n",
                 r.failed, r.failed == 1 ? "y" : "ies");
    return;
  }
  std::fprintf(out, " = %.2f %s", *r.aggregate, b.unit);
  if (r.scaling) {
    std::fprintf(out, ", %.2f x one copy", *r.scaling);
  }
  // Both times are optional, and a missing one prints as 0.00.
  std::fprintf(out, "; together %.2f of %.2f wall seconds\n",
               r.together.value_or(0.0), r.longest.value_or(0.0));
  std::fprintf(out, "    CPU share of each copy:");
  for (const RunResult& c : rr.copies)
    std::fprintf(out, " %.2f", c.run->cpu_share);
  std::fprintf(out, "\n");
}

// Under a round: the sensors, copies that shared CPUs, and each copy that
// failed or moved.
void print_round_notes(std::FILE* out, const RoundResult& rr) {
  if (rr.evidence.given) {
    std::fprintf(out, "    sensors: %s\n",
                 escape_control_bytes(evidence_text(rr.evidence)).c_str());
  }
  print_events(out, rr.events);
  print_residency(out, rr.own_residency);
  // Every copy of the round has the round's readings around it.
  if (rr.evidence.given && !rr.copies.empty())
    print_cooling_residency(out, rr.copies.front().cooling_residency);
  // Warnings about the round come first, then each copy's problem and its own warnings.
  print_warnings(out, "    ", rr.warnings);
  for (const RunResult& c : rr.copies) {
    const TimedRun& run = *c.run;
    // The round's line gave this copy's status alone; the problem text, where there is one, adds
    // the detail.
    if (!c.counts && !run.problem.empty()) {
      std::fprintf(out, "    copy %d: %s\n", run.copy, run.problem.c_str());
    }
    print_warnings(out, "    ", c.warnings);
  }
}

// Each entry is one benchmark at one number of copies: a heading, every round with its notes, then
// the aggregate over the rounds.
void print_copies(std::FILE* out, const std::vector<CopiesResult>& all) {
  for (const CopiesResult& c : all) {
    const CopiesSummary& s = c.summary;
    const BenchmarkInfo& b = *s.benchmark;
    if (s.copies == 1) {
      std::fprintf(out,
                   "\n%s, 1 copy at a time, its work over its wall time:\n",
                   b.title);
    } else {
      std::fprintf(out,
                   "\n%s, %d copies at once against %s, each copy's work "
                   "over its wall time:\n",
                   b.title, s.copies, yardstick_text(c.scaling_against));
    }
    for (const RoundResult& r : c.rounds) {
      print_round(out, b, r);
      print_round_notes(out, r);
    }
    print_figure(out, "aggregate", b, s.aggregate);
    // The scaling line needs at least one round with a scaling; without one it is dropped rather
    // than shown as n/a.
    if (s.scaling.runs > 0) {
      std::fprintf(out,
                   "  scaling over one copy: median %.2f, min %.2f, max "
                   "%.2f\n",
                   s.scaling.spread.median, s.scaling.spread.min,
                   s.scaling.spread.max);
    }
  }
}

// Gives the text of a value that was read, or the words for why it was not. Both go through the
// escape, so callers must not escape the result again: a second pass would change nothing today,
// but the job belongs here.
std::string shown(const SystemValue& v) {
  return escape_control_bytes(v.ok() ? v.text : read_status_text(v.status));
}

// At most this many cooling devices or trip points are named in the
// environment block; the JSON report has each.
constexpr std::size_t kLimitsListed = 16;

// The tail of a shortened list: nothing when all fit, and for 16 listed of 20 ", and 4 more (each
// in the JSON report)".
std::string listed_past(std::size_t listed, std::size_t total) {
  if (total <= listed) return "";
  return ", and " + std::to_string(total - listed) +
         " more (each in the JSON report)";
}

// The cooling devices with the range of their states, and the zones'
// trip points, as read before the runs.
// A machine without either (a desktop, a container) gets no line of them,
// unless its cooling devices could not be listed.
void print_limits(std::FILE* out, const Environment& env) {
  std::string line;
  // The line is printed for a machine with devices, or when they could not be read; any other
  // status, such as a missing folder, gives no line.
  const bool cooling =
      !env.cooling.empty() || env.cooling_status.code == READ_NOT_READABLE;
  if (env.cooling.empty())
    line = escape_control_bytes(read_status_text(env.cooling_status));
  // When there are no devices this loop does nothing, and the line keeps the status text set above
  // it.
  for (std::size_t i = 0; i < env.cooling.size() && i < kLimitsListed; ++i) {
    const CoolingDevice& c = env.cooling[i];
    // A device whose type was not read goes by its name. A negative maximum means that there is no
    // number, so the text of max_state, or its status, is shown instead.
    line += (i == 0 ? "" : ", ") +
            escape_control_bytes(c.type.ok() ? c.type.text : c.name) +
            (c.max >= 0 ? " (states 0 to " + std::to_string(c.max) + ")"
                        : " (max_state " + shown(c.max_state) + ")");
  }
  line += listed_past(kLimitsListed, env.cooling.size());
  if (cooling) std::fprintf(out, "  cooling devices: %s\n", line.c_str());
  // The string is used again for the trip points, and it may hold a status that was never printed,
  // so it has to be emptied.
  line.clear();
  std::size_t total = 0;
  // The zone of the last listed trip point, so that a zone is named once, before its first point.
  // The loop takes zones by reference, so their addresses can be compared.
  const Zone* last = nullptr;
  for (const Zone& z : env.zones) {
    for (const TripPoint& t : z.trips) {
      // The count goes on past the limit, because listed_past needs the full total.
      if (++total > kLimitsListed) continue;
      // A comma within a zone, a semicolon between zones, nothing at the start: "cpu passive 95.0
      // °C, critical 110.0 °C; gpu passive 90.0 °C".
      line += last == &z ? ", " : line.empty() ? "" : "; ";
      if (last != &z)
        line += escape_control_bytes(z.type.ok() ? z.type.text : z.name) + " ";
      last = &z;
      line += (t.type.ok() ? escape_control_bytes(t.type.text)
                           : "type " + shown(t.type)) +
              " ";
      char degrees[32];
      // The temperature is in thousandths of a degree, so 95000 becomes 95.0. The text is used
      // only if the temperature was read; otherwise its status is.
      std::snprintf(degrees, sizeof degrees, "%.1f \u00b0C",
                    t.milli_c / 1000.0);
      line += t.temp.ok() ? std::string(degrees) : shown(t.temp);
    }
  }
  if (total == 0) return;
  line += listed_past(kLimitsListed, total);
  std::fprintf(out, "  trip points: %s\n", line.c_str());
}

// What the machine said of itself before the runs, each value or how it
// could not be read.
void print_environment(std::FILE* out, const Environment& env,
                       const std::optional<double>& battery_celsius) {
  std::fprintf(out, "\nEnvironment:\n  CPU model: %s\n  kernel: %s\n",
               shown(env.cpu_model).c_str(), shown(env.kernel).c_str());
  // With no policy the loop below prints nothing, so this line says why.
  if (env.policies.empty()) {
    std::fprintf(out, "  cpufreq policies: %s\n",
                 read_status_text(env.policies_status).c_str());
  }
  for (const Policy& p : env.policies) {
    std::fprintf(out, "  %s: CPUs %s, governor %s, maximum ", p.name.c_str(),
                 shown(p.cpus).c_str(), shown(p.governor).c_str());
    // The numbers are used only if both maxima were read, for example "1800 of 2400 MHz, capped".
    // If either failed, both are shown as text or status, without a unit.
    if (p.scaling_max.ok() && p.cpuinfo_max.ok()) {
      std::fprintf(out, "%ld of %ld MHz%s", p.scaling_max_khz / 1000,
                   p.cpuinfo_max_khz / 1000, p.capped() ? ", capped" : "");
    } else {
      std::fprintf(out, "%s of %s", shown(p.scaling_max).c_str(),
                   shown(p.cpuinfo_max).c_str());
    }
    if (p.scaling_min.ok()) {
      std::fprintf(out, ", minimum %ld MHz\n", p.scaling_min_khz / 1000);
    } else {
      std::fprintf(out, ", minimum %s\n", shown(p.scaling_min).c_str());
    }
  }
  print_limits(out, env);
  std::fprintf(out, "  battery: %s", shown(env.battery_status).c_str());
  if (battery_celsius) {
    std::fprintf(out, ", %.1f \u00b0C\n", *battery_celsius);
  } else {
    // Three cases are told apart: a number, printed above; a file that was read but gave no
    // number, quoted here; and a file that was not read, shown by its status. The temporary
    // strings last until fprintf returns, so their c_str() stays valid.
    std::fprintf(out, ", temperature %s\n",
                 env.battery_temp.ok()
                     ? ("unparseable: " + quoted(env.battery_temp.text)).c_str()
                     : shown(env.battery_temp).c_str());
  }
  // A root that is set means the values above came from another tree, which the reader must know
  // before taking them for this machine's.
  if (!env.root.empty()) {
    std::fprintf(out,
                 "  sysfs root: %s (a tree given by CPUBENCH_SYSFS_ROOT, "
                 "not read from this machine)\n",
                 escape_control_bytes(env.root).c_str());
  }
}

// One zone at the start: "cpu-0-0 36.0 °C", or its status.
std::string start_zone(const StartTemperature& t) {
  // This local string hides the function shown() for the rest of the body.
  std::string shown = escape_control_bytes(t.type.empty() ? t.name : t.type);
  if (!t.valued) return shown + " " + sensor_status(t.reading);
  char degrees[32];
  // The degrees start with their own space, so they can be joined straight to the name.
  std::snprintf(degrees, sizeof degrees, " %.1f \u00b0C", t.value / 1000.0);
  return shown + degrees;
}

// Every zone where a phone has a screenful or less of them; past that, how
// many, the hottest and the coolest, for a line that still fits a
// terminal (the JSON report has each).
std::string zones_at_start(const Results& results) {
  constexpr std::size_t kListed = 16;
  const std::vector<const StartTemperature*>& zones = results.start_zones;
  if (zones.empty()) return "none";
  std::string line;
  // Up to 16 zones are listed in full. With 24 the line is "24 zones", then the hottest and
  // coolest, then how many had no value.
  if (zones.size() <= kListed) {
    for (const StartTemperature* t : zones)
      line += (line.empty() ? "" : ", ") + start_zone(*t);
    return line;
  }
  line = std::to_string(zones.size()) + " zones";
  // Both pointers may be null, and the two zones are named only when both are there.
  if (results.hottest_zone != nullptr && results.coolest_zone != nullptr) {
    line += ", hottest " + start_zone(*results.hottest_zone) + ", coolest " +
            start_zone(*results.coolest_zone);
  }
  if (results.unvalued_zones > 0)
    line += ", " + std::to_string(results.unvalued_zones) + " without a value";
  return line + " (each in the JSON report)";
}

// The device, its charger and its temperatures at the start, under the
// environment's lines.
void print_provenance(std::FILE* out, const Provenance& p,
                      const Results& results) {
  std::fprintf(out, "  device model: %s; Android product: ",
               shown(p.device_model).c_str());
  // One readable property is enough for the pair; the other then shows its status.
  if (p.product_manufacturer.ok() || p.product_model.ok()) {
    std::fprintf(out, "%s, %s\n", shown(p.product_manufacturer).c_str(),
                 shown(p.product_model).c_str());
  } else if (p.product_manufacturer.status.code == READ_MISSING) {
    // Reached when neither property was read. The manufacturer's status alone decides the wording
    // for both.
    std::fprintf(out, "missing (no getprop)\n");
  } else {
    std::fprintf(out, "%s\n", shown(p.product_manufacturer).c_str());
  }
  std::fprintf(out, "  power supplies: ");
  if (!p.power_supplies_status.ok()) {
    std::fprintf(out, "%s",
                 escape_control_bytes(read_status_text(p.power_supplies_status))
                     .c_str());
  } else if (p.power_supplies.empty()) {
    std::fprintf(out, "none with an online file");
  }
  const char* sep = "";
  for (const PowerSupply& s : p.power_supplies) {
    std::fprintf(out, "%s%s online %s", sep,
                 escape_control_bytes(s.name).c_str(), shown(s.online).c_str());
    sep = ", ";
  }
  // The charger follows whatever was said of the supplies, even a failure to read them.
  std::fprintf(out, "; %s", charger_text(results.charger));
  // Plugged in or out once the program had started.
  if (results.charger_during_runs != results.charger) {
    std::fprintf(out, " at the start, %s during the runs",
                 charger_text(results.charger_during_runs));
  }
  std::fprintf(out, "\n");
  std::fprintf(out, "  thermal zones at the start: %s\n",
               zones_at_start(results).c_str());
}

// What the sampler read from: "the requested frequency of 3 policies (the
// hardware's of 1) and their limits, 4 thermal zones, 3 cooling devices,
// the battery".
std::string sampled_from(const SamplerResult& r) {
  // Each part before the battery ends in ", ". That needs no trimming, because the battery is
  // named in every case.
  std::string what;
  if (r.requested > 0) {
    what += "the requested frequency of " + std::to_string(r.requested) +
            (r.requested == 1 ? " policy" : " policies");
    // The hardware's frequency and the limits are mentioned only within the policies' part, so
    // they are not shown when no policy was sampled.
    if (r.hardware > 0)
      what += " (the hardware's of " + std::to_string(r.hardware) + ")";
    if (r.limits > 0)
      what += r.requested == 1 ? " and its limits" : " and their limits";
    what += ", ";
  }
  if (r.zones > 0) {
    what += std::to_string(r.zones) +
            (r.zones == 1 ? " thermal zone" : " thermal zones") + ", ";
  }
  if (r.cooling > 0) {
    what += std::to_string(r.cooling) +
            (r.cooling == 1 ? " cooling device" : " cooling devices") + ", ";
  }
  what += "the battery";
  if (r.requested == 0) what += "; no cpufreq policy";
  if (r.zones == 0) {
    // What was absent follows one semicolon: if the missing policies have already opened it, the
    // zones are joined by a comma, as in "the battery; no cpufreq policy, no thermal zone".
    what += r.requested == 0 ? ", " : "; ";
    what += r.zones_status.code == READ_NOT_READABLE
                ? "thermal zones " + read_status_text(r.zones_status)
                : "no thermal zone";
  }
  return what;
}

// How the sensors were sampled, what from, and the one thing to know when
// the thermal zones were kept from this user.
void print_sensors(std::FILE* out, const SensorSeries& s, bool sampled,
                   const SamplerResult& r) {
  std::fprintf(out, "  sensors: ");
  // Without samples the line gives the reason and stops; sensors switched off by the user are told
  // apart from a sampler that failed.
  if (!sampled) {
    std::fprintf(out, "%s\n",
                 s.status.code == SAMPLER_OFF ? "off (--sensors off)"
                                              : sampler_status_text(s).c_str());
    return;
  }
  std::fprintf(out, "%zu sample%s, every %g s, by a process of its own",
               s.t.size(), s.t.size() == 1 ? "" : "s", s.interval);
  if (s.cpu >= 0) std::fprintf(out, " on CPU %d", s.cpu);
  // There can be samples and still a status other than OK, so the status is added to the count
  // instead of replacing it.
  if (s.status.code != SAMPLER_OK)
    std::fprintf(out, ", %s", sampler_status_text(s).c_str());
  std::fprintf(out, ": %s\n", sampled_from(r).c_str());
  if (!r.zones_denied.empty()) {
    std::fprintf(out,
                 "  thermal zones: not readable: %s; on Android, adb shell "
                 "dumpsys thermalservice shows the temperatures\n",
                 r.zones_denied.c_str());
  }
}

// The figures to quote, one line each, and what the figures mean.
void print_headlines(std::FILE* out, const std::vector<Headline>& lines) {
  if (lines.empty()) return;
  std::fprintf(out, "\n");
  for (const Headline& h : lines) {
    const BenchmarkInfo& b = *h.benchmark;
    std::fprintf(out, "%-10s ", b.title);
    // A CPU below 0 means that the figure belongs to no single CPU, so none is named.
    if (h.cpu >= 0) std::fprintf(out, "CPU %d  ", h.cpu);
    // A headline with nothing behind it keeps its line, so that a missing figure is seen.
    if (h.value.runs == 0) {
      std::fprintf(out, "no %s figure: no run counts\n", h.figure);
      continue;
    }
    std::fprintf(out, "%.2f %s %s", h.value.spread.median, b.unit, h.figure);
    // With copies the figure is a median over rounds, so both the subject and the unit of counting
    // change: "of 4 copies, median of 3 rounds".
    if (h.copies > 0)
      std::fprintf(out, " of %d cop%s", h.copies, h.copies == 1 ? "y" : "ies");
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
  // The explanation takes the window's length from kWindowSeconds, so it follows a change of that
  // constant.
  std::fprintf(out,
               "Sustained: a whole run's rate in CPU time; peak: its fastest "
               "tenth of %.0f ms windows; trend: its last third over its "
               "first; aggregate: the copies' work over wall time.\n",
               kWindowSeconds * 1000.0);
}

// The runs by benchmark: with copies, then each round; with --cpu, each
// CPU's, then the clusters; else all of them.
void print_run_sets(std::FILE* out, const Results& results) {
  const Measurements& m = results.measured;
  // Copies are tested first, since a run with copies may have a list of CPUs as well and would
  // otherwise be printed as one run set for each CPU.
  if (m.copies > 0) {
    if (m.copies == 1) {
      // The first CPU is read only when the list is not empty; without a list the sentence ends at
      // "its own".
      std::fprintf(out, "\nOne copy, in a process of its own%s%s.\n",
                   m.cpus.empty() ? "" : ", on CPU ",
                   m.cpus.empty() ? "" : std::to_string(m.cpus[0]).c_str());
    } else if (m.cpus.empty()) {
      std::fprintf(out, "\nOne copy alone (runs below), then %d at once.\n",
                   m.copies);
    } else {
      const std::vector<int>& alone = m.alone_on;
      std::fprintf(out,
                   "\nOne copy alone on %s %s (runs below), then %d at once, "
                   "on CPUs %s.\n",
                   alone.size() == 1 ? "CPU" : "each of CPUs",
                   cpu_names(alone).c_str(), m.copies,
                   cpu_names(m.cpus).c_str());
    }
    // The runs in results.all come first, as the headings above promise, and the rounds follow.
    print_benchmarks(out, m.options, results.all);
    print_copies(out, results.copies);
  } else if (!m.cpus.empty()) {
    for (const RunSetResult& set : results.per_cpu) {
      std::fprintf(out, "\nCPU %d:\n", set.cpu);
      print_benchmarks(out, m.options, set);
    }
    print_clusters(out, results.clusters);
  } else {
    print_benchmarks(out, m.options, results.all);
  }
}

// What the build was, the binary that ran, and the label of the runs.
void print_build(std::FILE* out, const Measurements& m) {
  std::string layout;
  // A seed of 0 is not mentioned; any other is printed, as it is part of what was built.
  if (build_layout_seed() != 0)
    layout = ", layout seed " + std::to_string(build_layout_seed());
  // A dynamic build is what every other program is, so only static is said.
  const bool is_static = std::string(build_linking()) == "static";
  // Made a std::string so that == compares the characters and not two pointers.
  std::fprintf(out, "\nBuilt with %s, flags %s%s, for %s%s\n",
               build_compiler().c_str(), build_flags().c_str(), layout.c_str(),
               build_arch().c_str(), is_static ? ", statically linked" : "");
  if (m.provenance != nullptr) {
    std::fprintf(out, "Binary SHA-256: %s\n",
                 shown(m.provenance->binary_sha256).c_str());
  }
  // has_label decides, not the text, so a label that was given but is empty still gets its line.
  if (m.options.has_label) {
    std::fprintf(out, "Label: %s\n",
                 escape_control_bytes(m.options.label).c_str());
  }
}

}  // namespace

// The order is the layout of the report: the environment block comes first, and the device, sensor
// and energy lines are indented to continue it. The runs follow, then the headline figures and the
// build. The environment, provenance and sensors are pointers that may be null, and each null one
// drops its lines.
void print_timed_summary(std::FILE* out, const Results& results) {
  const Measurements& m = results.measured;
  if (m.environment != nullptr)
    print_environment(out, *m.environment, results.battery_celsius);
  if (m.provenance != nullptr) print_provenance(out, *m.provenance, results);
  if (m.sensors != nullptr)
    print_sensors(out, *m.sensors, results.sensors_sampled, results.sampler);
  if (results.energy.on) {
    std::fprintf(out, "  energy: %s\n",
                 escape_control_bytes(setup_text(results.energy)).c_str());
  }
  print_run_sets(out, results);
  // Signal 0 means that the runs were not interrupted. The note comes after the runs because it
  // refers to them as being above.
  if (m.signal != 0) {
    std::fprintf(out,
                 "\nInterrupted by %s: the runs that finished are above.\n",
                 results.interrupted_by.c_str());
  }
  print_headlines(out, results.headlines);
  // The verdict is printed only when the reportable option was set; it is worded from the list of
  // conditions that were missed.
  if (m.options.reportable) {
    std::fprintf(out, "Figures: %s\n",
                 reportable_verdict(results.reportable_misses).c_str());
  }
  print_build(out, m);
}
