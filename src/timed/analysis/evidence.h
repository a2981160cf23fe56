// cpubench-timed: what the sensors saw during a run, as the report states
// it beside the rate: facts side by side, never a cause.
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "environment.h"
#include "events.h"
#include "run.h"
#include "sampler.h"

// The policy whose CPUs include `cpu`, or null.
const Policy* policy_of(const Environment& env, int cpu);

// How one policy's frequency of one kind moved over [from, to] of the time
// axis: "policy4 requested 2419 MHz, then 1804 MHz from 41 s", "policy0
// requested 1804 MHz throughout" (only where a sample follows `to`, else
// "... 1804 MHz, until 12 s, the last sample"), "policy0 requested
// frequency not readable: Permission denied"; "" when the series has no
// such source.
std::string frequency_evidence(const SensorSeries& s, SensorKind kind,
                               const std::string& policy, double from,
                               double to);

// The thermal zone whose temperature changed most over [from, to]: "cpu-1-0
// rose from 39.0 °C to 52.0 °C", or why none can be told.
std::string temperature_evidence(const SensorSeries& s, double from, double to);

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

// "measured clock before 2395 MHz, after 2401 MHz", with "(24 % below the
// requested 1700 MHz)" after a reading beyond a tenth of it, and a status
// in place of a reading without a value; "" when neither was measured.
std::string clock_evidence(const MeasuredClock& c);

// Everything above for the run's policy, the one its CPU was in when the
// policies were read before the runs ("no policy for CPU 5" when it was in
// none; each policy when the run's CPU is not known), joined by "; ", the
// measured clock after the frequencies where it is given, the first of
// `events` (the run's limit events) after it, and its CPU share; `origin`
// is the time axis's zero in monotonic seconds.
std::string run_evidence(const SensorSeries& s, const Environment& env,
                         const TimedRun& r, double origin,
                         const MeasuredClock* clock = nullptr,
                         const std::vector<LimitEvent>* events = nullptr);

// "limit event: policy4 maximum fell from 2419 to 1804 MHz at 4 s", or
// "first of 3 limit events: ..."; "" for none.
std::string first_event(const std::vector<LimitEvent>& events);

// The same for a round of copies, over the time from the first copy's
// start to the last one's end, for the policies of all their CPUs, without
// a CPU share (each copy has its own); "" when no copy ran.
std::string round_evidence(const SensorSeries& s, const Environment& env,
                           const std::vector<const TimedRun*>& runs,
                           double origin,
                           const std::vector<LimitEvent>* events = nullptr);

// No thermal zone could be read, for want of permission: the reason, or "".
std::string zones_denied(const SensorSeries& s);
