// cpubench-timed: the sensors' samples during a run, as facts.
#include "evidence.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Two readings are one state where both have the same whole MHz, or
// neither has a value and the sampler said the same of both.
bool same_state(const SensorReading& a, const SensorReading& b) {
  if (a.valued || b.valued)
    return a.valued && b.valued && a.value / 1000 == b.value / 1000;
  if (a.status != b.status) return false;
  if (a.status == SAMPLE_NOT_READABLE) return a.err == b.err;
  if (a.status != SAMPLE_UNPARSEABLE && a.status != SAMPLE_IMPLAUSIBLE)
    return true;
  // The start of what the file held, and whether there was more.
  const std::size_t kept_a = std::min<std::size_t>(a.length, sizeof a.text);
  const std::size_t kept_b = std::min<std::size_t>(b.length, sizeof b.text);
  return kept_a == kept_b && std::memcmp(a.text, b.text, kept_a) == 0 &&
         (a.length > kept_a) == (b.length > kept_b);
}

int source_index(const SensorSeries& s, SensorKind kind,
                 const std::string& name) {
  for (std::size_t i = 0; i < s.sources.size(); ++i) {
    // The name alone would not do: facts_over asks for a requested and a hardware source under the
    // same policy name.
    if (s.sources[i].kind == kind && s.sources[i].name == name)
      return static_cast<int>(i);
  }
  return -1;
}

// The samples within [from, to].
std::pair<std::size_t, std::size_t> samples_in(const SensorSeries& s,
                                               double from, double to) {
  // The binary search needs s.t in ascending order. Both ends count: times 0, 1, 2, 3 with the
  // span 1 to 2 give the pair 1, 3, whose second index is one past the last sample. Searching for
  // the end from first on keeps the pair in order, and a span that falls between two samples gives
  // two equal indexes, which callers report as no sample.
  const auto first = std::lower_bound(s.t.begin(), s.t.end(), from);
  const auto last = std::upper_bound(first, s.t.end(), to);
  return {static_cast<std::size_t>(first - s.t.begin()),
          static_cast<std::size_t>(last - s.t.begin())};
}

std::string zone_name(const SensorSource& z) {
  return z.type.empty() ? z.name : z.type;
}

// The zone that read highest over the samples of `range`, and its value.
void hottest(const SensorSeries& s, std::pair<std::size_t, std::size_t> range,
             TemperatureEvidence& out) {
  int best = -1;
  std::int64_t high = INT64_MIN;
  for (std::size_t z = 0; z < s.sources.size(); ++z) {
    if (s.sources[z].kind != SENSOR_ZONE_MILLI_C) continue;
    for (std::size_t i = range.first; i < range.second; ++i) {
      const SensorReading& r = s.at(i, z);
      if (r.valued && r.value > high) {
        high = r.value;
        best = static_cast<int>(z);
      }
    }
  }
  out.zone = zone_name(s.sources[static_cast<std::size_t>(best)]);
  out.hottest_c = high / 1000.0;
}

// Two temperatures that are the same to the tenth of a degree, as the
// reports show them.
bool same_tenth(double a, double b) {
  char x[32], y[32];
  std::snprintf(x, sizeof x, "%.1f", a);
  std::snprintf(y, sizeof y, "%.1f", b);
  return std::strcmp(x, y) == 0;
}

}  // namespace

const Policy* policy_of(const Environment& env, int cpu) {
  for (const Policy& p : env.policies) {
    std::vector<int> cpus;
    // A policy whose CPU list was not read or does not parse is passed over, as if it held no CPU.
    // The pointer returned points into env.policies, and facts_over compares such pointers by
    // address, so both must work on the same Environment, with that vector unchanged in between.
    if (p.cpus.ok() && parse_cpu_numbers(p.cpus.text, cpus) &&
        std::find(cpus.begin(), cpus.end(), cpu) != cpus.end()) {
      return &p;
    }
  }
  return nullptr;
}

std::optional<FrequencyEvidence> frequency_evidence(const SensorSeries& s,
                                                    SensorKind kind,
                                                    const std::string& policy,
                                                    double from, double to) {
  const int src = source_index(s, kind, policy);
  if (src < 0) return std::nullopt;
  FrequencyEvidence out;
  out.policy = policy;
  out.kind = kind;
  const auto range = samples_in(s, from, to);
  if (range.first == range.second) return out;
  for (std::size_t i = range.first; i < range.second; ++i) {
    const SensorReading& r = s.at(i, static_cast<std::size_t>(src));
    if (r.valued && (!out.lowest_khz || r.value < *out.lowest_khz))
      out.lowest_khz = r.value;
    if (out.states.empty() || !same_state(out.states.back().reading, r))
      out.states.push_back({r, s.t[i]});
  }
  // Past the last sample nothing is known: a sampler that stopped early
  // leaves the end of the span untold.
  if (s.t.back() < to) out.last_sample = s.t[range.second - 1];
  return out;
}

TemperatureEvidence temperature_evidence(const SensorSeries& s, double from,
                                         double to) {
  const auto range = samples_in(s, from, to);
  TemperatureEvidence out;
  int best = -1;
  double best_first = 0.0, best_last = 0.0;
  bool unread = false;  // a zone's reading without a value was kept
  bool any_zone = false;
  for (std::size_t z = 0; z < s.sources.size(); ++z) {
    if (s.sources[z].kind != SENSOR_ZONE_MILLI_C) continue;
    any_zone = true;
    std::optional<double> first;
    double last = 0.0;
    for (std::size_t i = range.first; i < range.second; ++i) {
      const SensorReading& r = s.at(i, z);
      if (!r.valued) {
        if (!unread) out.reading = r;
        unread = true;
        continue;
      }
      if (!first) first = r.value / 1000.0;
      last = r.value / 1000.0;
    }
    if (!first) continue;
    if (best < 0 ||
        std::fabs(last - *first) > std::fabs(best_last - best_first)) {
      best = static_cast<int>(z);
      best_first = *first;
      best_last = last;
    }
  }
  if (!any_zone) {
    out.fact = ZONES_NONE;
  } else if (range.first == range.second) {
    out.fact = ZONES_NO_SAMPLE;
  } else if (best < 0) {
    out.fact = ZONES_NOT_READ;
  } else if (same_tenth(best_first, best_last)) {
    out.fact = ZONES_STEADY;
    hottest(s, range, out);
  } else {
    out.fact = ZONE_CHANGED;
    out.zone = zone_name(s.sources[static_cast<std::size_t>(best)]);
    out.first_c = best_first;
    out.last_c = best_last;
  }
  return out;
}

namespace {

// The frequencies of `policies` (every policy when it is null) and the
// temperature over [from, to].
void facts_over(const SensorSeries& s, const Environment& env,
                const std::vector<const Policy*>* policies, double from,
                double to, Evidence& e) {
  for (const Policy& p : env.policies) {
    if (policies != nullptr &&
        std::find(policies->begin(), policies->end(), &p) == policies->end()) {
      continue;
    }
    for (SensorKind kind : {SENSOR_REQUESTED_KHZ, SENSOR_HARDWARE_KHZ}) {
      std::optional<FrequencyEvidence> f =
          frequency_evidence(s, kind, p.name, from, to);
      if (f) e.frequencies.push_back(*f);
    }
  }
  e.no_policy = env.policies.empty();
  if (env.zones.empty() && env.zones_status.code == READ_NOT_READABLE) {
    e.temperature.fact = ZONES_NOT_LISTED;
    e.temperature.zones_status = env.zones_status;
  } else {
    e.temperature = temperature_evidence(s, from, to);
  }
}

// The CPU a run was pinned to, or else the one it started on, or -1.
int cpu_of_run(const TimedRun& r) { return r.cpu >= 0 ? r.cpu : r.cpu_start; }

// The policy of `cpu` among `policies`, or the CPU among those in none of
// the policies found before the runs (none when there are none: the
// evidence says so).
void add_policy_of(const Environment& env, int cpu,
                   std::vector<const Policy*>& policies, Evidence& e) {
  const Policy* p = policy_of(env, cpu);
  if (p == nullptr) {
    if (!env.policies.empty()) e.cpus_without_policy.push_back(cpu);
  } else if (std::find(policies.begin(), policies.end(), p) == policies.end()) {
    policies.push_back(p);
  }
}

// The first of the span's limit events, and how many there were.
void add_events(const std::vector<LimitEvent>* events, Evidence& e) {
  if (events == nullptr || events->empty()) return;
  e.first_event = events->front();
  e.events = events->size();
}

}  // namespace

const Policy* policy_of_run(const Environment& env, const TimedRun& r) {
  return policy_of(env, cpu_of_run(r));
}

bool clock_gap_beyond(double measured_mhz, double requested_mhz) {
  // In tenths, so that a tenth exactly is not beyond it by a rounding.
  return std::fabs(measured_mhz - requested_mhz) * 10.0 > requested_mhz;
}

ClockComparison compare_clock(const ClockReading& reading,
                              std::optional<double> requested_mhz) {
  ClockComparison c;
  c.reading = reading;
  c.requested_mhz = requested_mhz;
  if (reading.status != CLOCK_OK || !reading.mhz || !requested_mhz ||
      !(*requested_mhz > 0.0)) {
    return c;
  }
  c.gap_percent = (*reading.mhz / *requested_mhz - 1.0) * 100.0;
  c.beyond = clock_gap_beyond(*reading.mhz, *requested_mhz);
  return c;
}

std::optional<double> requested_mhz_near(const SensorSeries& s,
                                         const std::string& policy, double t,
                                         double within) {
  const int src = source_index(s, SENSOR_REQUESTED_KHZ, policy);
  if (src < 0) return std::nullopt;
  std::optional<double> best;
  double distance = INFINITY;
  for (std::size_t i = 0; i < s.t.size(); ++i) {
    const SensorReading& r = s.at(i, static_cast<std::size_t>(src));
    const double d = std::fabs(s.t[i] - t);
    if (r.valued && d <= within && d < distance) {
      distance = d;
      best = r.value / 1000.0;
    }
  }
  return best;
}

MeasuredClock measured_clock(const SensorSeries* s, const Environment* env,
                             const TimedRun& r, double origin) {
  std::optional<double> before, after;
  const Policy* p = env != nullptr ? policy_of_run(*env, r) : nullptr;
  if (s != nullptr && p != nullptr && !std::isnan(r.wall_start)) {
    before =
        requested_mhz_near(*s, p->name, r.wall_start - origin, s->interval);
    after = requested_mhz_near(*s, p->name, r.wall_end - origin, s->interval);
  }
  return {compare_clock(r.clock_before, before),
          compare_clock(r.clock_after, after)};
}

Evidence run_evidence(const SensorSeries& s, const Environment& env,
                      const TimedRun& r, double origin,
                      const MeasuredClock* clock,
                      const std::vector<LimitEvent>* events) {
  Evidence e;
  e.given = true;
  std::vector<const Policy*> own;
  if (cpu_of_run(r) >= 0) add_policy_of(env, cpu_of_run(r), own, e);
  facts_over(s, env, cpu_of_run(r) >= 0 ? &own : nullptr, r.wall_start - origin,
             r.wall_end - origin, e);
  if (clock != nullptr) e.clock = *clock;
  add_events(events, e);
  e.cpu_share = r.cpu_share;
  return e;
}

Evidence round_evidence(const SensorSeries& s, const Environment& env,
                        const std::vector<const TimedRun*>& runs, double origin,
                        const std::vector<LimitEvent>* events) {
  Evidence e;
  std::vector<const Policy*> policies;
  std::vector<int> cpus;
  bool every = false;  // a copy's CPU is not known: every policy
  double from = INFINITY, to = -INFINITY;
  for (const TimedRun* r : runs) {
    if (std::isnan(r->wall_start)) continue;  // a copy that did not run
    from = std::min(from, r->wall_start - origin);
    to = std::max(to, r->wall_end - origin);
    const int cpu = cpu_of_run(*r);
    if (cpu < 0) {
      every = true;
    } else if (std::find(cpus.begin(), cpus.end(), cpu) == cpus.end()) {
      cpus.push_back(cpu);
      add_policy_of(env, cpu, policies, e);
    }
  }
  if (from > to) return Evidence{};
  e.given = true;
  facts_over(s, env, every ? nullptr : &policies, from, to, e);
  add_events(events, e);
  return e;
}

std::string zones_denied(const SensorSeries& s) {
  bool any = false;
  for (std::size_t z = 0; z < s.sources.size(); ++z) {
    if (s.sources[z].kind != SENSOR_ZONE_MILLI_C) continue;
    for (std::size_t i = 0; i < s.t.size(); ++i) {
      const SensorReading& r = s.at(i, z);
      // A single zone sample with any other outcome, a value included, settles that permission was
      // not the reason throughout, and the search ends.
      if (r.status != SAMPLE_NOT_READABLE ||
          (r.err != EACCES && r.err != EPERM)) {
        return "";
      }
      any = true;
    }
  }
  // any stays false when there is no zone or no sample, which is not a refusal. EPERM and EACCES
  // are both reported with the text for EACCES.
  return any ? std::strerror(EACCES) : "";
}
