// cpubench-timed: the sensors' samples during a run, in words.
#include "evidence.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

std::string mhz(std::int64_t khz) {
  char buf[32];
  // Whole MHz, cut as the environment's lines cut them.
  std::snprintf(buf, sizeof buf, "%ld MHz", static_cast<long>(khz / 1000));
  return buf;
}

std::string celsius(double c) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f \u00b0C", c);
  return buf;
}

// What a reading says: its value in words, or its status.
std::string state_of(const SensorReading& r) {
  return r.valued ? mhz(r.value) : sensor_status(r);
}

int source_index(const SensorSeries& s, SensorKind kind,
                 const std::string& name) {
  for (std::size_t i = 0; i < s.sources.size(); ++i) {
    if (s.sources[i].kind == kind && s.sources[i].name == name)
      return static_cast<int>(i);
  }
  return -1;
}

// The samples within [from, to].
std::pair<std::size_t, std::size_t> samples_in(const SensorSeries& s,
                                               double from, double to) {
  const auto first = std::lower_bound(s.t.begin(), s.t.end(), from);
  const auto last = std::upper_bound(first, s.t.end(), to);
  return {static_cast<std::size_t>(first - s.t.begin()),
          static_cast<std::size_t>(last - s.t.begin())};
}

std::string zone_name(const SensorSource& z) {
  return z.type.empty() ? z.name : z.type;
}

// The zone that read highest over the samples of `range`.
std::string hottest(const SensorSeries& s,
                    std::pair<std::size_t, std::size_t> range) {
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
  return "hottest " + zone_name(s.sources[static_cast<std::size_t>(best)]) +
         " at " + celsius(high / 1000.0);
}

// At most this many changes are told one by one.
constexpr int kChangesTold = 3;

}  // namespace

const Policy* policy_of(const Environment& env, int cpu) {
  for (const Policy& p : env.policies) {
    std::vector<int> cpus;
    if (p.cpus.ok() && parse_cpu_numbers(p.cpus.text, cpus) &&
        std::find(cpus.begin(), cpus.end(), cpu) != cpus.end()) {
      return &p;
    }
  }
  return nullptr;
}

std::string frequency_evidence(const SensorSeries& s, SensorKind kind,
                               const std::string& policy, double from,
                               double to) {
  const int src = source_index(s, kind, policy);
  if (src < 0) return "";
  const std::string what =
      policy + (kind == SENSOR_HARDWARE_KHZ ? " hardware" : " requested");
  const auto range = samples_in(s, from, to);
  if (range.first == range.second) return what + " frequency: no sample";
  // Each change of state, the first one included.
  std::vector<std::pair<std::string, double>> changes;
  std::int64_t lowest = INT64_MAX;
  for (std::size_t i = range.first; i < range.second; ++i) {
    const SensorReading& r = s.at(i, static_cast<std::size_t>(src));
    if (r.valued) lowest = std::min(lowest, r.value);
    const std::string state = state_of(r);
    if (changes.empty() || changes.back().first != state)
      changes.emplace_back(state, s.t[i]);
  }
  const SensorReading& first = s.at(range.first, static_cast<std::size_t>(src));
  std::string out =
      what + (first.valued ? " " : " frequency ") + changes[0].first;
  // Past the last sample nothing is known: a sampler that stopped early
  // leaves the end of the span untold.
  const bool covered = s.t.back() >= to;
  const std::string untold =
      covered
          ? ""
          : ", until " + at_time(s.t[range.second - 1]) + ", the last sample";
  if (changes.size() == 1) return out + (covered ? " throughout" : untold);
  const std::size_t told =
      std::min<std::size_t>(changes.size(), kChangesTold + 1);
  for (std::size_t i = 1; i < told; ++i) {
    out += ", then " + changes[i].first + " from " + at_time(changes[i].second);
  }
  if (changes.size() > told) {
    out += ", and " + std::to_string(changes.size() - told) + " more change" +
           (changes.size() - told == 1 ? "" : "s");
    if (lowest != INT64_MAX) out += ", lowest " + mhz(lowest);
  }
  return out + untold;
}

std::string temperature_evidence(const SensorSeries& s, double from,
                                 double to) {
  const auto range = samples_in(s, from, to);
  int best = -1;
  double best_first = 0.0, best_last = 0.0;
  std::string status;  // of the first zone, when none was read
  bool any_zone = false;
  for (std::size_t z = 0; z < s.sources.size(); ++z) {
    if (s.sources[z].kind != SENSOR_ZONE_MILLI_C) continue;
    any_zone = true;
    std::optional<double> first;
    double last = 0.0;
    for (std::size_t i = range.first; i < range.second; ++i) {
      const SensorReading& r = s.at(i, z);
      if (!r.valued) {
        if (status.empty()) status = sensor_status(r);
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
  if (!any_zone) return "no thermal zone";
  if (range.first == range.second) return "temperatures: no sample";
  if (best < 0) return "temperatures " + status;
  const std::string name = zone_name(s.sources[static_cast<std::size_t>(best)]);
  if (celsius(best_first) == celsius(best_last))
    return "temperatures steady, " + hottest(s, range);
  return name + (best_last > best_first ? " rose" : " fell") + " from " +
         celsius(best_first) + " to " + celsius(best_last);
}

namespace {

// The frequencies of `policies` (every policy when it is null) and the
// temperature over [from, to], as facts.
std::vector<std::string> facts_over(const SensorSeries& s,
                                    const Environment& env,
                                    const std::vector<const Policy*>* policies,
                                    double from, double to) {
  std::vector<std::string> facts;
  for (const Policy& p : env.policies) {
    if (policies != nullptr &&
        std::find(policies->begin(), policies->end(), &p) == policies->end()) {
      continue;
    }
    for (SensorKind kind : {SENSOR_REQUESTED_KHZ, SENSOR_HARDWARE_KHZ}) {
      const std::string fact = frequency_evidence(s, kind, p.name, from, to);
      if (!fact.empty()) facts.push_back(fact);
    }
  }
  if (env.policies.empty()) facts.push_back("no cpufreq policy");
  if (env.zones.empty() && env.zones_status.code == READ_NOT_READABLE) {
    facts.push_back("thermal zones not readable: " + env.zones_status.detail);
  } else {
    facts.push_back(temperature_evidence(s, from, to));
  }
  return facts;
}

// The CPU a run was pinned to, or else the one it started on, or -1.
int cpu_of_run(const TimedRun& r) { return r.cpu >= 0 ? r.cpu : r.cpu_start; }

// "no policy for CPU 5", for a CPU in none of the policies found before
// the runs (none when there are none: facts_over says so).
void add_policy_of(const Environment& env, int cpu,
                   std::vector<const Policy*>& policies,
                   std::vector<std::string>& facts) {
  const Policy* p = policy_of(env, cpu);
  if (p == nullptr) {
    if (!env.policies.empty())
      facts.push_back("no policy for CPU " + std::to_string(cpu));
  } else if (std::find(policies.begin(), policies.end(), p) == policies.end()) {
    policies.push_back(p);
  }
}

std::string joined(const std::vector<std::string>& facts) {
  std::string out;
  for (const std::string& f : facts) out += (out.empty() ? "" : "; ") + f;
  return out;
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

namespace {

std::string clock_side(const char* when, const ClockComparison& c) {
  std::string out = when;
  if (c.reading.status != CLOCK_OK)
    return out + " n/a (" + clock_status_name(c.reading.status) + ")";
  char buf[96];
  std::snprintf(buf, sizeof buf, " %.0f MHz", c.reading.mhz.value_or(0.0));
  out += buf;
  if (c.beyond && c.gap_percent && c.requested_mhz) {
    std::snprintf(buf, sizeof buf, " (%.0f %% %s the requested %.0f MHz)",
                  std::fabs(*c.gap_percent),
                  *c.gap_percent < 0.0 ? "below" : "above", *c.requested_mhz);
    out += buf;
  }
  return out;
}

bool clock_given(const ClockComparison& c) {
  return c.reading.status != CLOCK_OFF &&
         c.reading.status != CLOCK_NOT_MEASURED;
}

}  // namespace

std::string clock_evidence(const MeasuredClock& c) {
  if (!clock_given(c.before) && !clock_given(c.after)) return "";
  return "measured clock " + clock_side("before", c.before) + ", " +
         clock_side("after", c.after);
}

std::string first_event(const std::vector<LimitEvent>& events) {
  if (events.empty()) return "";
  const std::string head =
      events.size() == 1
          ? "limit event: "
          : "first of " + std::to_string(events.size()) + " limit events: ";
  return head + event_text(events.front());
}

std::string run_evidence(const SensorSeries& s, const Environment& env,
                         const TimedRun& r, double origin,
                         const MeasuredClock* clock,
                         const std::vector<LimitEvent>* events) {
  std::vector<const Policy*> own;
  std::vector<std::string> missing;
  if (cpu_of_run(r) >= 0) add_policy_of(env, cpu_of_run(r), own, missing);
  std::vector<std::string> facts =
      facts_over(s, env, cpu_of_run(r) >= 0 ? &own : nullptr,
                 r.wall_start - origin, r.wall_end - origin);
  facts.insert(facts.begin(), missing.begin(), missing.end());
  // Beside the frequencies, before the temperature (facts_over's last).
  const std::string measured = clock != nullptr ? clock_evidence(*clock) : "";
  if (!measured.empty()) facts.insert(facts.end() - 1, measured);
  const std::string first = events != nullptr ? first_event(*events) : "";
  if (!first.empty()) facts.insert(facts.end() - 1, first);
  char share[48];
  std::snprintf(share, sizeof share, "CPU share %.2f", r.cpu_share);
  facts.push_back(share);
  return joined(facts);
}

std::string round_evidence(const SensorSeries& s, const Environment& env,
                           const std::vector<const TimedRun*>& runs,
                           double origin,
                           const std::vector<LimitEvent>* events) {
  std::vector<const Policy*> policies;
  std::vector<std::string> missing;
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
      add_policy_of(env, cpu, policies, missing);
    }
  }
  if (from > to) return "";
  std::vector<std::string> facts =
      facts_over(s, env, every ? nullptr : &policies, from, to);
  facts.insert(facts.begin(), missing.begin(), missing.end());
  const std::string first = events != nullptr ? first_event(*events) : "";
  if (!first.empty()) facts.insert(facts.end() - 1, first);
  return joined(facts);
}

std::string zones_denied(const SensorSeries& s) {
  bool any = false;
  for (std::size_t z = 0; z < s.sources.size(); ++z) {
    if (s.sources[z].kind != SENSOR_ZONE_MILLI_C) continue;
    for (std::size_t i = 0; i < s.t.size(); ++i) {
      const SensorReading& r = s.at(i, z);
      if (r.status != SAMPLE_NOT_READABLE ||
          (r.err != EACCES && r.err != EPERM)) {
        return "";
      }
      any = true;
    }
  }
  return any ? std::strerror(EACCES) : "";
}
