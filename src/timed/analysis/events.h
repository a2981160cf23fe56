// cpubench-timed: the limits that moved while the sensors were sampled: a
// policy's cap or floor that fell or rose, a cooling device whose state
// changed, a zone that passed one of its trip points.  Each is found in
// the samples alone, at the first sample that showed it; the change itself
// came after the sample before (`after`), which the sample grid cannot
// narrow.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "environment.h"
#include "sampler.h"

enum LimitEventKind {
  EVENT_MAX_FELL,  // scaling_max_freq: a cap lowered
  EVENT_MAX_ROSE,
  EVENT_MIN_FELL,  // scaling_min_freq
  EVENT_MIN_ROSE,
  EVENT_COOLING_ROSE,  // a cooling device's cur_state
  EVENT_COOLING_FELL,
  EVENT_TRIP_PASSED,  // a zone at or above a trip point, below it before
  EVENT_TRIP_LEFT,    // a zone below a trip point, at or above it before
};

struct LimitEvent {
  double t = 0.0;      // the sample that showed it, on the time axis
  double after = 0.0;  // the sample before it with a value
  LimitEventKind kind = EVENT_MAX_FELL;
  std::size_t source = 0;  // of the series
  std::string name;        // the source's: "policy4", "cooling_device1"
  std::string type;        // a zone's or a cooling device's, else ""
  long max_state = -1;     // a cooling device's, where it was read
  std::int64_t from = 0;   // the values at those two samples, in the
  std::int64_t to = 0;     // source's unit
  // A trip point's number, type ("passive", or "" where it could not be
  // read) and temperature in m°C; -1 for another event.
  int trip = -1;
  std::string trip_type;
  long trip_milli_c = 0;
};

// Every event of the series, in the order of their samples (and of the
// sources within one); the trip points are the zones' of `env`, matched
// to the series' zones by name.  A sample without a value is skipped: the
// next one with a value is compared with the last one that had one.
std::vector<LimitEvent> limit_events(const SensorSeries& s,
                                     const Environment& env);

// Those that may have happened within [from, to]: the change came between
// `after` and `t`, so an event counts where that overlaps the span.
std::vector<LimitEvent> events_within(const std::vector<LimitEvent>& all,
                                      double from, double to);
