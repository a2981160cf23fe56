// cpubench-timed: what the runs measured, and the one step that turns it
// into every figure that a report gives.  A run's windows and timeline
// need its pass readings, so the process that ran it computes them (a
// copy, in its own process, sends them with its run); everything else is
// computed here, once, after the runs: the summaries, copy rounds,
// clusters and headlines, each run's time at each frequency and what the
// sensors saw beside it, and the warnings.  The reports only format it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cpus.h"
#include "energy.h"
#include "environment.h"
#include "evidence.h"
#include "provenance.h"
#include "run.h"
#include "run_settings.h"
#include "sampler.h"
#include "summary.h"
#include "warnings.h"

// What the program measured, as the runs left it.
struct Measurements {
  const TimedOptions& options;
  const std::vector<TimedRun>& runs;
  std::vector<int> cpus{};  // --cpu, or empty
  int copies = 0;           // copies at once, or 0
  int signal = 0;           // the signal that interrupted the runs, or 0
  MaxKhz max_khz = cpu_max_khz;
  const Environment* environment = nullptr;  // read before the runs
  const Provenance* provenance = nullptr;    // read before the runs too
  const SensorSeries* sensors = nullptr;     // sampled during them
  double origin = 0.0;  // the time axis's zero, in monotonic seconds
  // The idle baseline's span on the time axis, NaN for none.
  double idle_start = NAN;
  double idle_end = NAN;
  // The CPUs that one copy ran alone on before each round, as the
  // schedule had them (Schedule::alone_on).
  std::vector<int> alone_on{};
};

// A rule of --reportable that a set of runs missed, with what it missed
// by and the rule's bound (`limit`: the least seconds or runs, the most
// spread, the least CPU share); the fields that its rule does not use stay
// at their defaults.
enum ReportableRule : int {
  MISSED_SECONDS,            // runs of `value` CPU seconds, too short
  MISSED_CHECKED_RUNS,       // `count` checked runs of `benchmark` on `cpu`
  MISSED_SPREAD,             // a spread of `value` % of `benchmark` on `cpu`
  MISSED_UNCHECKED,          // `count` runs not checked
  MISSED_INTERRUPTED,        // a signal stopped the runs
  MISSED_FAKE_ROOT,          // the sensors were read under a fake sysfs root
  MISSED_ON_CHARGER,         // the device was on a charger
  MISSED_CHARGER_NOT_KNOWN,  // whether it was could not be read
  MISSED_SHARED_CPU,         // `count` runs with a CPU share below kSharedCpu
};
struct ReportableMiss {
  ReportableRule rule = MISSED_SECONDS;
  double value = 0.0;
  double limit = 0.0;
  std::size_t count = 0;
  const BenchmarkInfo* benchmark = nullptr;
  int cpu = -1;  // -1: unpinned
};

// One run's figures beside what it measured.
struct RunResult {
  const TimedRun* run = nullptr;
  double wall_seconds = 0.0;  // from its first clock reading to its last
  double start = 0.0;         // its span on the time axis
  double end = 0.0;
  double wall_rate = 0.0;  // its work over its wall time (see wall_rate)
  bool counts = false;     // it enters the summaries: it was checked
  bool migrated = false;   // it ended on another CPU, or not on its own
  // Each policy's time at each frequency over the run (a copy: its round),
  // and those of its own policy, which the text gives; every policy when
  // its CPU's is not known.
  std::vector<Residency> residency;
  std::vector<Residency> own_residency;
  // Each cooling device's time at each state over the run (a copy: its
  // round), named by the device ("cooling_device1").
  std::vector<Residency> cooling_residency;
  // What the sensors saw during it, not given when they were off or it did
  // not run.
  Evidence evidence;
  // The calibrated loop's clock before and after it, beside the requested
  // frequency.
  MeasuredClock clock;
  // The limits that moved during it: every cooling device and zone, and
  // the caps and floors of the policies whose frequencies `evidence`
  // gives.
  std::vector<LimitEvent> events;
  // With --energy: the battery's and the rails' energy over its span.
  RunEnergy energy;
  // A copy's, beside it in its round (RoundResult::copies): that it moved.
  std::vector<Warning> warnings;
};

// One benchmark's runs in this process (the copies of a round of more than
// one apart), their summary and its warnings.
struct BenchmarkResult {
  BenchmarkSummary summary;
  std::vector<RunResult> runs;
  // Below the runs: those that shared their CPU or moved; below the
  // figures: a spread, disturbed runs, a slowdown beside what the sensors
  // saw during the slowest run.
  std::vector<Warning> run_warnings;
  std::vector<Warning> figure_warnings;
};

// The runs pinned to one CPU (`cpu` -1: every run), by benchmark.
struct RunSetResult {
  int cpu = -1;
  std::vector<BenchmarkResult> benchmarks;
};

// A cluster of the CPUs, and the summaries of the runs on its CPUs.
struct ClusterResult {
  Cluster cluster;
  std::vector<BenchmarkSummary> summaries;
  // With --energy, the energy of each summary's runs, in the same order.
  std::vector<EnergySummary> energy;
};

// A round of copies with the one copy before it.
struct RoundResult {
  CopyRound round;
  // The one copy's wall rate that the scaling is against (the round's
  // reference); none if it failed or in a round of one copy.
  std::optional<double> single_rate;
  // The wall rate of each one copy alone (`round.alone`, in its order);
  // none for one that failed or read no clock.
  std::vector<std::optional<double>> alone_rates;
  std::vector<RunResult> copies;  // each with its own warnings
  std::vector<Warning> warnings;  // of the round: its copies shared CPUs
  // What the sensors saw over the round, for the policies of all its
  // copies' CPUs, and their time at each frequency; not given, and empty,
  // with the sensors off.
  Evidence evidence;
  std::vector<Residency> own_residency;
  std::vector<LimitEvent> events;
};

// What the copies' scaling is taken against: one copy alone on each of
// their CPUs with --cpu, one copy alone and not pinned without; none in
// rounds of one copy.
enum Yardstick : int {
  YARDSTICK_NONE,
  YARDSTICK_ALONE_UNPINNED,
  YARDSTICK_ALONE_ON_EACH_CPU,
};

// One benchmark's rounds and their summary.
struct CopiesResult {
  CopiesSummary summary;
  std::vector<RoundResult> rounds;
  Yardstick scaling_against = YARDSTICK_NONE;
};

// What the sampler read from, by kind, how the zones' folder was listed,
// and why no thermal zone could be read, if permission was what kept them
// ("" otherwise).
struct SamplerResult {
  int requested = 0;  // policies of a requested frequency
  int hardware = 0;   // and of the hardware's
  int zones = 0;
  int limits = 0;   // policies whose limits were sampled
  int cooling = 0;  // cooling devices
  ReadStatus zones_status;
  std::string zones_denied;
};

// Everything a report gives, computed once.
struct Results {
  // Every other field starts empty, and analyse() fills it by name.
  explicit Results(const Measurements& m) : measured(m) {}
  Measurements measured;
  std::vector<RunResult> runs;  // one a run, in the order of the runs
  RunSetResult all;             // every run together
  // With --cpu and no copies: each CPU's runs, and the clusters (none when
  // they cannot be told).
  std::vector<RunSetResult> per_cpu;
  std::vector<ClusterResult> clusters;
  std::vector<CopiesResult> copies;  // with --copies
  std::vector<Headline> headlines;
  SamplerResult sampler;  // with the sensors read
  EnergySetup energy;     // with --energy and the sensors read
  // Every limit event of the samples, within a run or between runs.
  std::vector<LimitEvent> events;
  // Whether the device was on a charger at the start (CHARGER_NOT_KNOWN
  // without the provenance); whether it was during the runs, by the
  // samples from the first run's start to the last one's end, as the start
  // had it where no sample tells (charger_over); and the rules of
  // --reportable that the runs missed, which go by the second.
  Charger charger = CHARGER_NOT_KNOWN;
  Charger charger_during_runs = CHARGER_NOT_KNOWN;
  std::vector<ReportableMiss> reportable_misses;
  // The sampler took samples (its interval means something), and the name
  // of the signal that interrupted the runs ("SIGINT"), or "".
  bool sensors_sampled = false;
  std::string interrupted_by;
  // The battery's temperature at the start in °C, where it read as a whole
  // number of tenths of a degree.
  std::optional<double> battery_celsius;
  // The thermal zones read at the start (the battery apart), and of those
  // with a value the hottest and the coolest (nullptr with none) and how
  // many had none.
  std::vector<const StartTemperature*> start_zones;
  const StartTemperature* hottest_zone = nullptr;
  const StartTemperature* coolest_zone = nullptr;
  std::size_t unvalued_zones = 0;
};

// The clusters of the CPUs asked for: by cpufreq policy where the kernel
// tells them, else by maximum frequency.
std::vector<Cluster> clusters_for(const Measurements& m);

Results analyse(const Measurements& m);
