// cpubench-timed: the limits' events, found in the samples.
#include "events.h"

#include <algorithm>
#include <cstdio>

namespace {

// Turns a grid of sensor readings into a list of the changes that show in it, and puts such
// changes into words. limit_events walks one source at a time through the samples, compares each
// valued reading with the valued one before it, and fills a LimitEvent; for a zone it hands that
// partly filled event to trips_between, which emits a copy for each trip point crossed. The
// gathered list is sorted by time at the end, and events_within then picks from it by span.
// event_text and event_name work from an event alone, without the series.
std::string celsius(double milli_c) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f \u00b0C", milli_c / 1000.0);
  return buf;
}

const Zone* zone_named(const Environment& env, const std::string& name) {
  for (const Zone& z : env.zones)
    if (z.name == name) return &z;
  return nullptr;
}

// A zone's trip points crossed between two of its readings, upward and
// downward.
void trips_between(const Zone& z, std::int64_t before, std::int64_t now,
                   LimitEvent e, std::vector<LimitEvent>& out) {
  for (const TripPoint& trip : z.trips) {
    if (!trip.temp.ok()) continue;
    // The trip temperature itself counts as passed: with a trip at 47000, going from 46900 to
    // 47000 passes it and from 47000 to 46900 leaves it, while 47000 to 47500 does neither. A jump
    // over several trip points gives one event for each.
    const bool passed = before < trip.milli_c && now >= trip.milli_c;
    const bool left = before >= trip.milli_c && now < trip.milli_c;
    if (!passed && !left) continue;
    // e is this function's own copy, and kind and the trip fields are all set again for each
    // crossing, so nothing carries over between trip points.
    e.kind = passed ? EVENT_TRIP_PASSED : EVENT_TRIP_LEFT;
    e.trip = trip.index;
    e.trip_type = trip.type.ok() ? trip.type.text : "";
    e.trip_milli_c = trip.milli_c;
    out.push_back(e);
  }
}

}  // namespace

std::string at_time(double t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", t);
  std::string s = buf;
  // The time is already rounded to a tenth here, so 3.96 became "4.0" and ends as "4 s", while 2.5
  // keeps its digit.
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0)
    s.resize(s.size() - 2);
  return s + " s";
}

std::vector<LimitEvent> limit_events(const SensorSeries& s,
                                     const Environment& env) {
  std::vector<LimitEvent> out;
  for (std::size_t src = 0; src < s.sources.size(); ++src) {
    const SensorSource& source = s.sources[src];
    const Zone* zone = source.kind == SENSOR_ZONE_MILLI_C
                           ? zone_named(env, source.name)
                           : nullptr;
    const bool limit = source.kind == SENSOR_MAX_KHZ ||
                       source.kind == SENSOR_MIN_KHZ ||
                       source.kind == SENSOR_COOLING_STATE;
    // A source that gets past this line and is not one of the three limits has a zone with trip
    // points, which is what allows the last branch below to dereference zone.
    if (!limit && (zone == nullptr || zone->trips.empty())) continue;
    bool seen = false;
    std::int64_t last = 0;
    double last_t = 0.0;
    for (std::size_t i = 0; i < s.t.size(); ++i) {
      const SensorReading& r = s.at(i, src);
      if (!r.valued) continue;
      // The first valued reading only sets the baseline for the next.
      if (seen && r.value != last) {
        LimitEvent e;
        e.t = s.t[i];
        e.after = last_t;
        e.source = src;
        e.name = source.name;
        e.type = source.type;
        for (const CoolingDevice& c : env.cooling)
          if (c.name == source.name) e.max_state = c.max;
        e.from = last;
        e.to = r.value;
        const bool rose = r.value > last;
        if (source.kind == SENSOR_MAX_KHZ) {
          e.kind = rose ? EVENT_MAX_ROSE : EVENT_MAX_FELL;
          out.push_back(e);
        } else if (source.kind == SENSOR_MIN_KHZ) {
          e.kind = rose ? EVENT_MIN_ROSE : EVENT_MIN_FELL;
          out.push_back(e);
        } else if (source.kind == SENSOR_COOLING_STATE) {
          e.kind = rose ? EVENT_COOLING_ROSE : EVENT_COOLING_FELL;
          out.push_back(e);
        } else {
          trips_between(*zone, last, r.value, e, out);
        }
      }
      seen = true;
      last = r.value;
      last_t = s.t[i];
    }
  }
  // Events were gathered source by source, so their times are not yet in order. The stable sort
  // keeps source order, and a zone's trip order, among events of one sample.
  std::stable_sort(
      out.begin(), out.end(),
      [](const LimitEvent& a, const LimitEvent& b) { return a.t < b.t; });
  return out;
}

std::vector<LimitEvent> events_within(const std::vector<LimitEvent>& all,
                                      double from, double to) {
  std::vector<LimitEvent> out;
  // An event from 3 to 4 is taken by the span 4 to 6 and also by 0 to 3.5, but not by 0 to 3.
  // Neighbouring spans can therefore share one event.
  for (const LimitEvent& e : all)
    if (e.t >= from && e.after < to) out.push_back(e);
  return out;
}

const char* event_name(LimitEventKind kind) {
  switch (kind) {
    case EVENT_MAX_FELL:
      return "maximum fell";
    case EVENT_MAX_ROSE:
      return "maximum rose";
    case EVENT_MIN_FELL:
      return "minimum fell";
    case EVENT_MIN_ROSE:
      return "minimum rose";
    case EVENT_COOLING_ROSE:
      return "cooling state rose";
    case EVENT_COOLING_FELL:
      return "cooling state fell";
    case EVENT_TRIP_PASSED:
      return "passed a trip point";
    case EVENT_TRIP_LEFT:
      return "fell below a trip point";
  }
  return "unknown";
}

std::string event_text(const LimitEvent& e) {
  const std::string name = e.type.empty() ? e.name : e.type;
  const std::string when = " at " + at_time(e.t);
  switch (e.kind) {
    case EVENT_MAX_FELL:
    case EVENT_MAX_ROSE:
    case EVENT_MIN_FELL:
    case EVENT_MIN_ROSE: {
      // Whole MHz, cut as the environment's lines cut them.
      const bool max = e.kind == EVENT_MAX_FELL || e.kind == EVENT_MAX_ROSE;
      const bool rose = e.kind == EVENT_MAX_ROSE || e.kind == EVENT_MIN_ROSE;
      return name + (max ? " maximum " : " minimum ") +
             (rose ? "rose" : "fell") + " from " +
             std::to_string(e.from / 1000) + " to " +
             std::to_string(e.to / 1000) + " MHz" + when;
    }
    case EVENT_COOLING_ROSE:
    case EVENT_COOLING_FELL: {
      // A negative max_state means that no maximum is known, and the "of" part is dropped.
      const std::string of =
          e.max_state >= 0 ? " of " + std::to_string(e.max_state) : "";
      return name + (e.kind == EVENT_COOLING_ROSE ? " rose" : " fell") +
             " from state " + std::to_string(e.from) + " to " +
             std::to_string(e.to) + of + when;
    }
    case EVENT_TRIP_PASSED:
    case EVENT_TRIP_LEFT: {
      const std::string trip =
          "its " + (e.trip_type.empty() ? "" : e.trip_type + " ") +
          "trip point of " + celsius(static_cast<double>(e.trip_milli_c));
      return name +
             (e.kind == EVENT_TRIP_PASSED ? " passed " : " fell below ") +
             trip + when + " (" + celsius(static_cast<double>(e.to)) + ")";
    }
  }
  return name + when;
}
