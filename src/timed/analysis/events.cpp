// cpubench-timed: the limits' events, found in the samples.
#include "events.h"

#include <algorithm>

namespace {

// The result points into `env.zones`, so it holds only while that vector is alive and unchanged;
// of two zones with one name the first wins.
const Zone* zone_named(const Environment& env, const std::string& name) {
  for (const Zone& z : env.zones)
    if (z.name == name) return &z;
  return nullptr;
}

// A zone's trip points crossed between two of its readings, upward and
// downward.
void trips_between(const Zone& z, std::int64_t before, std::int64_t now,
                   LimitEvent e, std::vector<LimitEvent>& out) {
  // One step can cross several trip points, each giving its own event: 40000 to 60000 with trips
  // at 45000 and 55000 gives two.
  for (const TripPoint& trip : z.trips) {
    if (!trip.temp.ok()) continue;
    // Reaching the trip counts as passing it: with a trip at 45000, 44900 to 45000 passes, 45000
    // to 46000 does neither, and 45000 to 44900 leaves.
    const bool passed = before < trip.milli_c && now >= trip.milli_c;
    const bool left = before >= trip.milli_c && now < trip.milli_c;
    if (!passed && !left) continue;
    e.kind = passed ? EVENT_TRIP_PASSED : EVENT_TRIP_LEFT;
    e.trip = trip.index;
    e.trip_type = trip.type.ok() ? trip.type.text : "";
    e.trip_milli_c = trip.milli_c;
    out.push_back(e);
  }
}

}  // namespace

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
    // Past this line a source that is no limit has a non-null `zone`, which the last branch below
    // dereferences.
    if (!limit && (zone == nullptr || zone->trips.empty())) continue;
    // Kept per source, so its first reading with a value only sets the base and gives no event.
    bool seen = false;
    std::int64_t last = 0;
    double last_t = 0.0;
    for (std::size_t i = 0; i < s.t.size(); ++i) {
      const SensorReading& r = s.at(i, src);
      if (!r.valued) continue;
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
      // Moves on unchanged values too, which keeps `after` tight: 5, 5, none, 7 at 0, 1, 2, 3 s
      // gives `after` 1 and `t` 3.
      last_t = s.t[i];
    }
  }
  // Events were gathered source by source; a stable sort keeps the order of sources, and of trips,
  // within one sample.
  std::stable_sort(
      out.begin(), out.end(),
      [](const LimitEvent& a, const LimitEvent& b) { return a.t < b.t; });
  return out;
}

std::vector<LimitEvent> events_within(const std::vector<LimitEvent>& all,
                                      double from, double to) {
  std::vector<LimitEvent> out;
  // The change lies after `after` and up to `t`, hence the unequal ends: for 10 to 20, an event
  // with `t` 10 counts, one with `after` 20 does not.
  for (const LimitEvent& e : all)
    if (e.t >= from && e.after < to) out.push_back(e);
  return out;
}
