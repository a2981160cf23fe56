// cpubench-timed: what the sensors saw during a run, as facts side by
// side, never a cause: each policy's frequencies, the measured clock, the
// hottest zone, the first limit event and the CPU share.  The reports word
// them (report/evidence_words.h).
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "environment.h"
#include "events.h"
#include "run.h"
#include "sampler.h"

// The policy whose CPUs include `cpu`, or null.
const Policy* policy_of(const Environment& env, int cpu);

// One state of a frequency over a span and when it began: a reading,
// copied as the sampler gave it, which stands for its whole MHz when it has
// a value and for its status when it has none.
struct FrequencyState {
  SensorReading reading;
  double t = 0.0;
};

// How one policy's frequency of one kind moved over [from, to] of the time
// axis.
struct FrequencyEvidence {
  std::string policy;
  SensorKind kind = SENSOR_REQUESTED_KHZ;  // or SENSOR_HARDWARE_KHZ
  // Each change of state, the first one included, in the order of time;
  // none when no sample fell within the span.  Readings of one whole MHz
  // are one state, as the reports tell MHz.
  std::vector<FrequencyState> states;
  std::optional<std::int64_t> lowest_khz;  // of the readings with a value
  // Where no sample follows `to` (a sampler that stopped early), the time
  // of the span's last sample: nothing is known past it.
  std::optional<double> last_sample;
};

// The series' source of `kind` for `policy` over [from, to]; none when the
// series has no such source.
std::optional<FrequencyEvidence> frequency_evidence(const SensorSeries& s,
                                                    SensorKind kind,
                                                    const std::string& policy,
                                                    double from, double to);

// What the thermal zones did over a span.
enum TemperatureFact : int {
  ZONES_NONE,        // no thermal zone was sampled
  ZONES_NOT_LISTED,  // their folder could not be listed: `zones_status`
  ZONES_NO_SAMPLE,   // no sample fell within the span
  ZONES_NOT_READ,    // no zone had a value: `reading`, the first one's
  ZONES_STEADY,      // no zone changed by a tenth of a degree
  ZONE_CHANGED,      // `zone` changed most: from `first_c` to `last_c`
};
struct TemperatureEvidence {
  TemperatureFact fact = ZONES_NONE;
  ReadStatus zones_status;  // as the environment read it
  SensorReading reading;
  // The zone that changed most (ZONE_CHANGED), or the one that read
  // highest (ZONES_STEADY), by its type, or its folder's name without one.
  std::string zone;
  double first_c = 0.0;
  double last_c = 0.0;
  double hottest_c = 0.0;
};

// The thermal zone whose temperature changed most over [from, to], or why
// none can be told (never ZONES_NOT_LISTED, which the environment tells).
TemperatureEvidence temperature_evidence(const SensorSeries& s, double from,
                                         double to);

// The policy of the CPU a run was pinned to, or else of the one it
// started on; null when there is none.
const Policy* policy_of_run(const Environment& env, const TimedRun& r);

// One reading of the calibrated loop beside the frequency that the run's
// policy requested at the sample nearest to it.
struct ClockComparison {
  ClockReading reading;
  std::optional<double> requested_mhz;  // none when no sample is near
  std::optional<double> gap_percent;    // measured over requested, less 100 %
  bool beyond = false;  // more than a tenth of the requested apart
};
struct MeasuredClock {
  ClockComparison before;
  ClockComparison after;
};

// The measured clock is more than a tenth of the requested one away from
// it, above or below (a tenth exactly is not).
bool clock_gap_beyond(double measured_mhz, double requested_mhz);
ClockComparison compare_clock(const ClockReading& reading,
                              std::optional<double> requested_mhz);

// The MHz that `policy` requested at the sample nearest to t of those
// with a value, when it is at most `within` seconds away; else none.
std::optional<double> requested_mhz_near(const SensorSeries& s,
                                         const std::string& policy, double t,
                                         double within);

// The run's two readings, each beside the requested frequency of its
// policy at the run's start or end (none without the series, the
// environment or a policy).
MeasuredClock measured_clock(const SensorSeries* s, const Environment* env,
                             const TimedRun& r, double origin);

// What the sensors saw beside a run, or a round of copies; `given` is
// false when they were off or it did not run.
struct Evidence {
  bool given = false;
  // The CPUs in none of the policies that were read before the runs.
  std::vector<int> cpus_without_policy;
  // The frequencies of the runs' policies (each policy when a run's CPU is
  // not known), in the order of the policies, requested before hardware.
  std::vector<FrequencyEvidence> frequencies;
  bool no_policy = false;  // the environment found no cpufreq policy
  // A run's calibrated loop beside the requested frequency; none for a
  // round, where each copy has its own.
  std::optional<MeasuredClock> clock;
  // The first limit event of the span, and how many there were.
  std::optional<LimitEvent> first_event;
  std::size_t events = 0;
  TemperatureEvidence temperature;
  std::optional<double> cpu_share;  // a run's; none for a round
};

// Everything above for the run's policy, the one its CPU was in when the
// policies were read before the runs (each policy when the run's CPU is
// not known), its measured clock where it is given, the first of `events`
// (the run's limit events), and its CPU share; `origin` is the time axis's
// zero in monotonic seconds.
Evidence run_evidence(const SensorSeries& s, const Environment& env,
                      const TimedRun& r, double origin,
                      const MeasuredClock* clock = nullptr,
                      const std::vector<LimitEvent>* events = nullptr);

// The same for a round of copies, over the time from the first copy's
// start to the last one's end, for the policies of all their CPUs, without
// a clock or a CPU share (each copy has its own); not given when no copy
// ran.
Evidence round_evidence(const SensorSeries& s, const Environment& env,
                        const std::vector<const TimedRun*>& runs, double origin,
                        const std::vector<LimitEvent>* events = nullptr);

// No thermal zone could be read, for want of permission: the reason, or "".
std::string zones_denied(const SensorSeries& s);
