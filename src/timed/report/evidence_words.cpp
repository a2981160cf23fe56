// cpubench-timed: the evidence beside a run, in words.
#include "evidence_words.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "words.h"

namespace {

// The integer division drops the remainder: 1804800 kHz gives "1804 MHz".
std::string mhz(std::int64_t khz) {
  char buf[32];
  // Whole MHz, cut as the environment's lines cut them.
  std::snprintf(buf, sizeof buf, "%ld MHz", static_cast<long>(khz / 1000));
  return buf;
}

// What a reading says: its value in words, or its status.
std::string state_text(const SensorReading& r) {
  // A value is taken as kHz whatever the source, so only readings of frequency sources may come
  // here.
  return r.valued ? mhz(r.value) : sensor_status(r);
}

// At most this many changes are told one by one.
constexpr std::size_t kChangesTold = 3;

std::string clock_side(const char* when, const ClockComparison& c) {
  std::string out = when;
  // Returning here keeps the code below to readings that have a value; the status name explains
  // the gap.
  if (c.reading.status != CLOCK_OK)
    return out + " n/a (" + clock_status_name(c.reading.status) + ")";
  char buf[96];
  std::snprintf(buf, sizeof buf, " %.0f MHz", c.reading.mhz.value_or(0.0));
  out += buf;
  // Both optionals are tested because they are dereferenced below. The sign goes into the word and
  // fabs drops it from the number, so a gap of -24 reads "24 % below".
  if (c.beyond && c.gap_percent && c.requested_mhz) {
    std::snprintf(buf, sizeof buf, " (%.0f %% %s the requested %.0f MHz)",
                  std::fabs(*c.gap_percent),
                  *c.gap_percent < 0.0 ? "below" : "above", *c.requested_mhz);
    out += buf;
  }
  return out;
}

// A side that was tried and failed still counts as given, so its status is told; only a clock that
// was off or not measured is left out.
bool clock_given(const ClockComparison& c) {
  return c.reading.status != CLOCK_OFF &&
         c.reading.status != CLOCK_NOT_MEASURED;
}

}  // namespace

std::string frequency_text(const FrequencyEvidence& f) {
  const std::string what =
      f.policy + (f.kind == SENSOR_HARDWARE_KHZ ? " hardware" : " requested");
  // Without this return, front() below would be called on an empty vector.
  if (f.states.empty()) return what + " frequency: no sample";
  const SensorReading& first = f.states.front().reading;
  // A value follows the name directly ("policy0 requested 1804 MHz"), while a status needs the
  // noun before it ("policy0 requested frequency not readable").
  std::string out =
      what + (first.valued ? " " : " frequency ") + state_text(first);
  const std::string untold =
      f.last_sample ? ", until " + at_time(*f.last_sample) + ", the last sample"
                    : "";
  // A single state may be called "throughout" only when no last sample cuts the account short.
  if (f.states.size() == 1)
    return out + (f.last_sample ? untold : " throughout");
  // The first state is already in `out`, so the loop starts at 1. With six states, told is 4:
  // changes 1 to 3 are written, then "and 2 more changes".
  const std::size_t told = std::min(f.states.size(), kChangesTold + 1);
  for (std::size_t i = 1; i < told; ++i) {
    out += ", then " + state_text(f.states[i].reading) + " from " +
           at_time(f.states[i].t);
  }
  if (f.states.size() > told) {
    const std::size_t more = f.states.size() - told;
    out += ", and " + std::to_string(more) + " more change" +
           (more == 1 ? "" : "s");
    // The lowest frequency is given only when changes were left out, as it may be among those.
    if (f.lowest_khz) out += ", lowest " + mhz(*f.lowest_khz);
  }
  return out + untold;
}

std::string temperature_text(const TemperatureEvidence& t) {
  switch (t.fact) {
    case ZONES_NONE:
      return "no thermal zone";
    case ZONES_NOT_LISTED:
      return "thermal zones " + read_status_text(t.zones_status);
    case ZONES_NO_SAMPLE:
      return "temperatures: no sample";
    case ZONES_NOT_READ:
      return "temperatures " + sensor_status(t.reading);
    case ZONES_STEADY:
      return "temperatures steady, hottest " + t.zone + " at " +
             celsius_text(t.hottest_c);
    case ZONE_CHANGED:
      break;
  }
  return t.zone + (t.last_c > t.first_c ? " rose" : " fell") + " from " +
         celsius_text(t.first_c) + " to " + celsius_text(t.last_c);
}

std::string clock_text(const MeasuredClock& c) {
  // When just one side was given both are still written, the other as "n/a" with its status.
  if (!clock_given(c.before) && !clock_given(c.after)) return "";
  return "measured clock " + clock_side("before", c.before) + ", " +
         clock_side("after", c.after);
}

std::string first_event_text(const Evidence& e) {
  if (!e.first_event) return "";
  const std::string head =
      e.events == 1
          ? "limit event: "
          : "first of " + std::to_string(e.events) + " limit events: ";
  return head + event_text(*e.first_event);
}

// The facts are gathered in a fixed order and joined at the end. The temperature always adds one,
// so evidence that was given never yields the empty string that stands for none.
std::string evidence_text(const Evidence& e) {
  if (!e.given) return "";
  std::vector<std::string> facts;
  for (int cpu : e.cpus_without_policy)
    facts.push_back("no policy for CPU " + std::to_string(cpu));
  for (const FrequencyEvidence& f : e.frequencies)
    facts.push_back(frequency_text(f));
  if (e.no_policy) facts.push_back("no cpufreq policy");
  const std::string measured = e.clock ? clock_text(*e.clock) : "";
  if (!measured.empty()) facts.push_back(measured);
  const std::string first = first_event_text(e);
  if (!first.empty()) facts.push_back(first);
  facts.push_back(temperature_text(e.temperature));
  if (e.cpu_share) {
    char share[48];
    std::snprintf(share, sizeof share, "CPU share %.2f", *e.cpu_share);
    facts.push_back(share);
  }
  std::string out;
  // The separator goes before each fact but the first, which is known by `out` still being empty.
  for (const std::string& f : facts) out += (out.empty() ? "" : "; ") + f;
  return out;
}
