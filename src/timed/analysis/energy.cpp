// cpubench-timed: a run's energy from the gauge's and the rails' samples.
#include "energy.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "printed_figure.h"
#include "stats.h"

namespace {

// The units current_now may be given in; implausible_power walks them in this order to name those
// that would bring a reading into range. Neighbouring units differ by a factor of 1000 and the
// accepted range spans 3000, so two of them can fit the same reading.
constexpr CurrentUnit kUnits[] = {CURRENT_MICROAMPS, CURRENT_MILLIAMPS,
                                  CURRENT_NANOAMPS};

// 1 µWh and 1 µAh, in J and in C.
constexpr double kPerMicroHour = 3600.0 * 1e-6;

// NaN fails both comparisons and so counts as not plausible. Callers that want to tell a missing
// value from an impossible one test for NaN first.
bool plausible(double watts) {
  return watts >= kLeastWatts && watts <= kMostWatts;
}

// A reading without a value becomes NaN, which then carries through every sum and product it
// enters, so a figure built on it comes out NaN rather than too low.
double value_of(const SensorReading& r) {
  return r.valued ? static_cast<double>(r.value) : NAN;
}

// NaN compares unequal to itself, so without the first test a stretch of missing readings would
// count as an update at each sample.
bool same(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || a == b;
}

// The first and one past the last sample in [from, to].
std::pair<std::size_t, std::size_t> span_of(const std::vector<double>& t,
                                            double from, double to) {
  // Both ends are inclusive: for samples at 1, 2, 3, 4 and the span [2, 3] the result is {1, 3}.
  // The searches need `t` in increasing order. The max keeps the end from falling before the start
  // when `to` is less than `from`, as callers subtract the two as unsigned numbers.
  const std::size_t first = static_cast<std::size_t>(
      std::lower_bound(t.begin(), t.end(), from) - t.begin());
  const std::size_t end = static_cast<std::size_t>(
      std::upper_bound(t.begin(), t.end(), to) - t.begin());
  return {first, std::max(first, end)};
}

// The samples that a figure of [from, to] is drawn from: those in the span
// and the one on each side of it, between which its ends are interpolated.
std::pair<std::size_t, std::size_t> drawn_from(const std::vector<double>& t,
                                               double from, double to) {
  const std::pair<std::size_t, std::size_t> in = span_of(t, from, to);
  if (in.first == in.second) return in;
  const bool before = in.first > 0 && t[in.first] > from;
  const bool after = in.second < t.size() && t[in.second - 1] < to;
  return {in.first - (before ? 1 : 0), in.second + (after ? 1 : 0)};
}

// A figure without a value, and why.
void not_measured(EnergyFigure& f, std::string why,
                  EnergyStatus status = ENERGY_NOT_MEASURED) {
  f.status = status;
  f.detail = std::move(why);
}

// A counter's span: its values at both ends, its updates, and no value
// missing at either end.
EnergyFigure counter_span(const std::vector<double>& t,
                          const std::vector<double>& v, double from, double to,
                          double& delta) {
  EnergyFigure f;
  f.seconds = to - from;
  f.updates = updates_in(t, v, from, to);
  const double a = counter_at(t, v, from);
  const double b = counter_at(t, v, to);
  delta = b - a;
  if (std::isnan(delta)) not_measured(f, "a counter has no value");
  return f;
}

// A rail's counter and its meter's times, sample by sample; `unread` is the
// status of its first reading when none of them has a value (a meter this
// user may not read).
RailSeries rail_series(const SensorSeries& s, std::size_t k,
                       std::string& unread) {
  RailSeries r(s.t.size());
  bool any = false;
  for (std::size_t i = 0; i < s.t.size(); ++i) {
    const SensorReading& reading = s.at(i, k);
    if (reading.valued) r[i] = {true, reading.value, reading.meter_ms};
    any = any || reading.valued;
  }
  if (!any && !s.t.empty()) unread = sensor_status(s.at(0, k));
  return r;
}

// A charger feeds the device at sample i, and what the battery gives is
// not its draw: a supply online, or the battery Charging, Not charging or
// Full (each means one is plugged in).
bool on_charger(const GaugeSeries& g, std::size_t i) {
  const int st = g.status[i];
  return g.online[i] == 1 || st == 1 || st == 3 || st == 4;
}

}  // namespace

double amperes_per_unit(CurrentUnit unit) {
  switch (unit) {
    case CURRENT_MILLIAMPS:
      return 1e-3;
    case CURRENT_NANOAMPS:
      return 1e-9;
    case CURRENT_MICROAMPS:
      break;
  }
  return 1e-6;
}

double trapezoid(const std::vector<double>& t, const std::vector<double>& v,
                 double from, double to) {
  // Written as a negation so that a NaN bound is refused as well as a reversed span.
  if (t.empty() || !(to >= from)) return NAN;
  // The value at x: linear between the samples around it, held outside.
  const auto at = [&](double x) { return counter_at(t, v, x); };
  // Walks from `from` through each sample inside the span to `to`, adding one trapezoid a step.
  // With samples 0, 2, 4 at 0, 1, 2 s and the span [0.5, 1.5], the first piece is 0.5 * (1 + 2) *
  // 0.5 = 0.75 and the last is 0.5 * (2 + 3) * 0.5 = 1.25, 2.0 in all. A span with no sample
  // inside is the last piece alone.
  double sum = 0.0;
  double x = from;
  double y = at(from);
  std::pair<std::size_t, std::size_t> in = span_of(t, from, to);
  for (std::size_t i = in.first; i < in.second; ++i) {
    sum += 0.5 * (y + v[i]) * (t[i] - x);
    x = t[i];
    y = v[i];
  }
  sum += 0.5 * (y + at(to)) * (to - x);
  return sum;
}

double counter_at(const std::vector<double>& t, const std::vector<double>& v,
                  double at) {
  if (t.empty()) return NAN;
  if (at <= t.front()) return v.front();
  if (at >= t.back()) return v.back();
  // The two returns above leave `at` strictly between the first and last times, so `hi` is at
  // least 1 and a valid index, and t[hi] > at >= t[lo] keeps the divisor above zero. With 10 at 0
  // s and 20 at 2 s, 0.5 s has a share of 0.25 and gives 12.5.
  const std::size_t hi = static_cast<std::size_t>(
      std::upper_bound(t.begin(), t.end(), at) - t.begin());
  const std::size_t lo = hi - 1;
  const double share = (at - t[lo]) / (t[hi] - t[lo]);
  return v[lo] + (v[hi] - v[lo]) * share;
}

int updates_in(const std::vector<double>& t, const std::vector<double>& v,
               double from, double to) {
  const std::pair<std::size_t, std::size_t> in = span_of(t, from, to);
  int n = 0;
  // The first sample in the span is compared with the one before it, even though that one lies
  // outside, so a change seen on entering the span counts. Only the very first sample of the
  // series has no predecessor and is skipped.
  for (std::size_t i = std::max<std::size_t>(in.first, 1); i < in.second; ++i)
    n += !same(v[i], v[i - 1]);
  return n;
}

double counter_rate(const std::vector<double>& t, const std::vector<double>& v,
                    double from, double to) {
  const std::pair<std::size_t, std::size_t> in = span_of(t, from, to);
  if (in.second - in.first < 2) return NAN;
  const std::size_t last = in.second - 1;
  // Uses samples that were really taken, not values interpolated or held at the edges of the span,
  // and divides by the time between those samples rather than by the span's length.
  return std::fabs(v[last] - v[in.first]) / (t[last] - t[in.first]);
}

double update_interval(const std::vector<double>& t,
                       const std::vector<double>& v) {
  double first = NAN, last = NAN;
  int n = 0;
  for (std::size_t i = 1; i < t.size(); ++i) {
    if (same(v[i], v[i - 1])) continue;
    if (n++ == 0) first = t[i];
    last = t[i];
  }
  // n updates enclose n - 1 intervals: updates seen at 1, 2 and 4 s give (4 - 1) / 2 = 1.5 s. The
  // time before the first update is left out, since nothing tells when the value it replaced had
  // begun.
  return n >= 2 ? (last - first) / (n - 1) : NAN;
}

std::string implausible_power(double raw, double volts, CurrentUnit unit) {
  const double watts = std::fabs(raw) * amperes_per_unit(unit) * volts;
  if (plausible(watts)) return "";
  std::string text = printed_figure("%.4g W", watts) + " in " +
                     current_unit_symbol(unit) + "; ";
  std::string others;
  for (CurrentUnit u : kUnits) {
    const double w = std::fabs(raw) * amperes_per_unit(u) * volts;
    if (u == unit || !plausible(w)) continue;
    others += std::string(others.empty() ? "" : ", ") + "in " +
              current_unit_symbol(u) + " it would be " +
              printed_figure("%.3g W", w);
  }
  return text + (others.empty() ? "no unit makes it plausible" : others);
}

GaugeSeries gauge_series(const SensorSeries& s, CurrentUnit unit) {
  GaugeSeries g;
  g.unit = unit;
  g.t = s.t;
  const std::size_t n = s.t.size();
  g.volts.assign(n, NAN);
  g.current.assign(n, NAN);
  g.energy_uwh.assign(n, NAN);
  g.charge_uah.assign(n, NAN);
  g.status.assign(n, -1);
  g.online.assign(n, -1);
  g.watts.assign(n, NAN);
  // A supply not read leaves the sample's "none online" unsaid.
  std::vector<char> unread(n, 0);
  for (std::size_t k = 0; k < s.sources.size(); ++k) {
    const SensorKind kind = s.sources[k].kind;
    for (std::size_t i = 0; i < n; ++i) {
      const SensorReading& r = s.at(i, k);
      const double v = value_of(r);
      switch (kind) {
        case SENSOR_BATTERY_MICROVOLTS:
          g.volts[i] = v * 1e-6;
          break;
        case SENSOR_BATTERY_CURRENT:
          g.current[i] = v;
          g.has_current = g.has_current || r.valued;
          if (!r.valued && g.unreadable.empty())
            g.unreadable = sensor_status(r);
          break;
        case SENSOR_BATTERY_ENERGY_UWH:
          g.energy_uwh[i] = v;
          g.has_energy = g.has_energy || r.valued;
          break;
        case SENSOR_BATTERY_CHARGE_UAH:
          g.charge_uah[i] = v;
          g.has_charge = g.has_charge || r.valued;
          break;
        case SENSOR_BATTERY_STATUS:
          if (r.valued) g.status[i] = static_cast<int>(r.value);
          break;
        case SENSOR_SUPPLY_ONLINE:
          // 1 online, and the kernel's 2 too (online, its current set by
          // software).
          if (r.valued)
            g.online[i] = std::max(g.online[i], r.value != 0 ? 1 : 0);
          else
            unread[i] = 1;
          break;
        default:
          break;
      }
    }
  }
  for (std::size_t i = 0; i < n; ++i)
    if (unread[i] && g.online[i] == 0) g.online[i] = -1;
  // On a charger, what the battery takes is not what the device draws.
  for (std::size_t i = 0; i < n; ++i) {
    g.watts[i] = on_charger(g, i) ? NAN
                                  : g.volts[i] * std::fabs(g.current[i]) *
                                        amperes_per_unit(unit);
  }
  return g;
}

Charger charger_over(const GaugeSeries& g, double from, double to,
                     Charger at_start) {
  const std::pair<std::size_t, std::size_t> drawn = drawn_from(g.t, from, to);
  bool off = false;
  for (std::size_t i = drawn.first; i < drawn.second; ++i) {
    if (on_charger(g, i)) return CHARGER_ON;
    off = off || g.online[i] == 0;
  }
  return off ? CHARGER_OFF : at_start;
}

EnergyFigure battery_energy(const GaugeSeries& g, double from, double to) {
  EnergyFigure f;
  f.seconds = to - from;
  const std::pair<std::size_t, std::size_t> in = span_of(g.t, from, to);
  if (in.first == in.second) {
    not_measured(f, "no sample");
    return f;
  }
  if (!g.has_current && !g.has_energy && !g.has_charge) {
    not_measured(
        f, "no gauge" +
               (g.unreadable.empty() ? "" : ", current_now " + g.unreadable));
    return f;
  }
  // The rules hold for every sample the figure is drawn from.  A charger
  // plugged in after the last sample of a run but before the next may have
  // come before the run's end.
  const std::pair<std::size_t, std::size_t> drawn = drawn_from(g.t, from, to);
  const std::size_t first = drawn.first;
  const std::size_t end = drawn.second;
  bool positive = false, negative = false;
  for (std::size_t i = first; i < end; ++i) {
    if (on_charger(g, i)) {
      not_measured(f, "on a charger");
      return f;
    }
    positive = positive || g.current[i] > 0.0;
    negative = negative || g.current[i] < 0.0;
  }
  // Discharging, the current flows one way, whichever sign the driver
  // gives it; both signs within the run say that it did not.
  if (positive && negative) {
    not_measured(f, "the current changed sign");
    return f;
  }
  const bool by_energy = g.has_energy;
  const bool by_charge = !by_energy && g.has_charge;
  const std::vector<double>& series = by_energy   ? g.energy_uwh
                                      : by_charge ? g.charge_uah
                                                  : g.watts;
  f.method = by_energy   ? METHOD_ENERGY_NOW
             : by_charge ? METHOD_CHARGE_COUNTER
                         : METHOD_VOLTAGE_CURRENT;
  f.updates = updates_in(g.t, series, from, to);
  if (by_energy || by_charge) {
    double delta = NAN;
    EnergyFigure c = counter_span(g.t, series, from, to, delta);
    const double volts = trapezoid(g.t, g.volts, from, to) / f.seconds;
    f.joules = std::fabs(delta) * kPerMicroHour * (by_energy ? 1.0 : volts);
    if (!c.detail.empty()) {
      not_measured(f, c.detail, c.status);
      return f;
    }
  } else {
    for (std::size_t i = first; i < end; ++i) {
      if (std::isnan(g.watts[i])) {
        not_measured(f, "a gauge reading has no value");
        return f;
      }
      const std::string implausible =
          implausible_power(g.current[i], g.volts[i], g.unit);
      if (!implausible.empty()) {
        not_measured(f, implausible, ENERGY_IMPLAUSIBLE);
        return f;
      }
    }
    f.joules = trapezoid(g.t, g.watts, from, to);
  }
  f.watts = f.joules / f.seconds;
  if (std::isnan(f.watts)) {
    not_measured(f, "a gauge reading has no value");
  } else if (!plausible(f.watts)) {
    not_measured(f, "the counter gives " + printed_figure("%.4g W", f.watts),
                 ENERGY_IMPLAUSIBLE);
  } else if (f.updates < kLeastGaugeUpdates) {
    not_measured(f, std::to_string(f.updates) + " gauge update" +
                        (f.updates == 1 ? "" : "s"));
  } else {
    f.status = ENERGY_OK;
  }
  if (f.status != ENERGY_OK) f.joules = f.watts = NAN;
  return f;
}

EnergyFigure rail_energy_over(const std::vector<double>& t,
                              const RailSeries& rail, double from, double to,
                              bool beside) {
  EnergyFigure f;
  f.method = METHOD_ENERGY_VALUE;
  f.seconds = to - from;
  std::pair<std::size_t, std::size_t> in = span_of(t, from, to);
  if (beside && in.first > 0) --in.first;
  if (beside && in.second < t.size()) ++in.second;
  if (in.first == in.second) {
    not_measured(f, "no sample");
    return f;
  }
  // The meter's updates that the samples saw, each by its own time: the
  // first and the last of them give the power, whenever the samples read
  // them.
  std::size_t first = in.second, last = in.second;
  for (std::size_t i = in.first; i < in.second; ++i) {
    const RailSample& now = rail[i];
    if (!now.valued) {
      not_measured(f, "a counter has no value");
      return f;
    }
    if (i == in.first || now.ms == rail[i - 1].ms) continue;
    if (now.ms < rail[i - 1].ms || now.uws < rail[i - 1].uws) {
      not_measured(f, "the counter went back");
      return f;
    }
    ++f.updates;
    if (first == in.second) first = i;
    last = i;
  }
  if (f.updates < kLeastGaugeUpdates) {
    not_measured(f, std::to_string(f.updates) + " meter update" +
                        (f.updates == 1 ? "" : "s"));
    return f;
  }
  f.status = ENERGY_OK;
  f.watts = static_cast<double>(rail[last].uws - rail[first].uws) * 1e-6 /
            (static_cast<double>(rail[last].ms - rail[first].ms) * 1e-3);
  f.joules = f.watts * f.seconds;
  return f;
}

EnergyFigure baseline_of(const GaugeSeries& g, double from, double to) {
  EnergyFigure f = battery_energy(g, from, to);
  if (f.status != ENERGY_OK) return f;
  const std::pair<std::size_t, std::size_t> in = span_of(g.t, from, to);
  // A power over the baseline's own samples: across its edges the line to
  // the sample outside would take in some of what came before or after
  // (the first run's draw, at its end), and a counter held from its first
  // sample to the span's start would miss the energy before that sample.
  if (in.second - in.first >= 2 && f.method == METHOD_VOLTAGE_CURRENT) {
    const double first = g.t[in.first], last = g.t[in.second - 1];
    f.watts = trapezoid(g.t, g.watts, first, last) / (last - first);
    f.joules = f.watts * f.seconds;
  } else if (f.method != METHOD_VOLTAGE_CURRENT) {
    const bool by_energy = f.method == METHOD_ENERGY_NOW;
    const double volts =
        by_energy ? 1.0 : trapezoid(g.t, g.volts, from, to) / f.seconds;
    f.watts =
        counter_rate(g.t, by_energy ? g.energy_uwh : g.charge_uah, from, to) *
        kPerMicroHour * volts;
    f.joules = f.watts * f.seconds;
  }
  double sum = 0.0, squares = 0.0;
  int n = 0;
  for (std::size_t i = in.first; i < in.second; ++i) {
    if (std::isnan(g.watts[i])) continue;
    sum += g.watts[i];
    squares += g.watts[i] * g.watts[i];
    ++n;
  }
  if (n >= 2) {
    const double mean = sum / n;
    f.spread_watts = std::sqrt(std::max(0.0, squares / n - mean * mean));
  }
  return f;
}

namespace {

// The battery's baseline over the part of [from, to] after the last sample
// on a charger, from the first sample off it: started plugged in and
// unplugged during the idle, the device draws from its battery for the
// rest, which is then measured by the baseline's usual rules.  `start` is
// where the baseline begins.
EnergyFigure unplugged_baseline(const GaugeSeries& g, double from, double to,
                                double& start) {
  start = from;
  const std::pair<std::size_t, std::size_t> drawn = drawn_from(g.t, from, to);
  std::size_t last_on = drawn.second;
  for (std::size_t i = drawn.first; i < drawn.second; ++i)
    if (on_charger(g, i)) last_on = i;
  const bool gauge = g.has_current || g.has_energy || g.has_charge;
  if (!gauge || last_on == drawn.second) return baseline_of(g, from, to);
  const std::pair<std::size_t, std::size_t> in = span_of(g.t, from, to);
  if (last_on + 1 >= in.second) {
    EnergyFigure f;
    f.seconds = to - from;
    not_measured(f, "on a charger");
    return f;
  }
  start = g.t[last_on + 1];
  EnergyFigure f = baseline_of(g, start, to);
  if (f.status != ENERGY_OK) {
    f.detail = "on a charger for the idle's first " +
               printed_figure("%.1f s", start - from) + ", then " + f.detail;
  }
  return f;
}

}  // namespace

void net_of(EnergyFigure& f, const EnergyFigure& baseline, double passes,
            double score) {
  if (f.status != ENERGY_OK || baseline.status != ENERGY_OK) return;
  f.net_watts = f.watts - baseline.watts;
  f.net_joules = f.net_watts * f.seconds;
  if (passes > 0.0) f.joules_per_pass = f.net_joules / passes;
  // A net power near nothing would give a score per watt of no meaning.
  if (f.net_watts >= kLeastWatts) f.score_per_watt = score / f.net_watts;
}

EnergySetup energy_setup(const SensorSeries& s, CurrentUnit unit,
                         double idle_start, double idle_end) {
  EnergySetup e;
  e.on = true;
  e.unit = unit;
  e.idle_start = idle_start;
  e.idle_end = idle_end;
  const GaugeSeries g = gauge_series(s, unit);
  e.gauge = g.has_current || g.has_energy || g.has_charge;
  const bool idle = !std::isnan(idle_start) && idle_end > idle_start;
  const bool rails = std::any_of(
      s.sources.begin(), s.sources.end(), [](const SensorSource& src) {
        return src.kind == SENSOR_RAIL_MICROWATT_SECONDS;
      });
  if (!rails && !g.has_current && !g.has_energy && !g.has_charge) {
    // Nothing that a baseline could be taken of, and none was waited for.
    not_measured(e.baseline, kNothingToMeasure);
  } else if (idle) {
    e.baseline = unplugged_baseline(g, idle_start, idle_end, e.baseline_start);
  } else {
    not_measured(e.baseline, "no idle baseline (--idle 0)");
  }
  e.gauge_interval = update_interval(g.t, g.has_energy   ? g.energy_uwh
                                          : g.has_charge ? g.charge_uah
                                                         : g.watts);
  e.watts = g.watts;
  for (std::size_t k = 0; k < s.sources.size(); ++k) {
    const SensorSource& src = s.sources[k];
    if (src.kind != SENSOR_RAIL_MICROWATT_SECONDS) continue;
    std::string unread;
    const RailSeries rail = rail_series(s, k, unread);
    RailFigure r{src.name, src.type, {}};
    if (!unread.empty()) {
      not_measured(r.figure, unread, ENERGY_NOT_READ);
    } else if (idle) {
      // Over the baseline's own samples: the one after it is under load.
      r.figure = rail_energy_over(s.t, rail, idle_start, idle_end, false);
    } else {
      not_measured(r.figure, e.baseline.detail, e.baseline.status);
    }
    e.rail_baselines.push_back(r);
  }
  return e;
}

RunEnergy run_energy(const SensorSeries& s, const EnergySetup& setup,
                     double from, double to, double passes, double score,
                     int copies) {
  RunEnergy e;
  e.on = setup.on;
  if (!e.on) return e;
  const char* shared = "copies at once share the device";
  if (copies > 1) {
    not_measured(e.battery, shared);
  } else {
    e.battery = battery_energy(gauge_series(s, setup.unit), from, to);
    net_of(e.battery, setup.baseline, passes, score);
  }
  std::size_t rail = 0;
  for (std::size_t k = 0; k < s.sources.size(); ++k) {
    const SensorSource& src = s.sources[k];
    if (src.kind != SENSOR_RAIL_MICROWATT_SECONDS) continue;
    std::string unread;
    const RailSeries series = rail_series(s, k, unread);
    RailFigure r{src.name, src.type, {}};
    if (copies > 1) {
      not_measured(r.figure, shared);
    } else if (!unread.empty()) {
      not_measured(r.figure, unread, ENERGY_NOT_READ);
    } else {
      r.figure = rail_energy_over(s.t, series, from, to, true);
      if (rail < setup.rail_baselines.size())
        net_of(r.figure, setup.rail_baselines[rail].figure, passes, score);
    }
    ++rail;
    e.rails.push_back(r);
  }
  return e;
}

EnergySummary summarise_energy(const std::vector<const RunEnergy*>& runs) {
  EnergySummary out;
  std::vector<double> watts, per_pass, per_watt;
  for (const RunEnergy* e : runs) {
    ++out.runs;
    if (e->battery.status != ENERGY_OK || std::isnan(e->battery.net_watts))
      continue;
    ++out.measured;
    watts.push_back(e->battery.net_watts);
    if (!std::isnan(e->battery.joules_per_pass))
      per_pass.push_back(e->battery.joules_per_pass);
    if (!std::isnan(e->battery.score_per_watt))
      per_watt.push_back(e->battery.score_per_watt);
  }
  const auto median = [](const std::vector<double>& v) {
    return v.empty() ? NAN : spread_of(v).median;
  };
  out.net_watts = median(watts);
  out.joules_per_pass = median(per_pass);
  out.score_per_watt = median(per_watt);
  return out;
}
