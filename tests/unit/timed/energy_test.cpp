// cpubench-timed's energy: the trapezoid and the counter over a span, the
// updates of a gauge, the baseline and the net figures, and the rules of
// unit, sign and charger, on constructed sample series.
#include "energy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "words.h"

namespace {

// A gauge of constant voltage whose current is given sample by sample, at
// one sample every `step` seconds from 0, Discharging unless `status`
// says otherwise; a supply's online where `online` has a value.
struct Gauge {
  double step = 0.1;
  std::vector<long long> current;     // as the file gives it
  std::vector<long long> energy_uwh;  // energy_now, or empty
  std::vector<long long> charge_uah;  // charge_counter, or empty
  std::vector<const char*> status;    // by sample; empty: Discharging
  std::vector<int> online;  // by sample, -1 not readable; empty: no supply
  std::vector<long long> rail_uws;  // a rail's counter, or empty
  std::vector<long long> rail_ms;   // its meter's times; empty: the samples'
  long long microvolts = 4000000;
};

SensorReading valued(long long v) {
  SensorReading r;
  r.status = SAMPLE_OK;
  r.valued = true;
  r.value = v;
  return r;
}

SensorSeries series_of(const Gauge& g) {
  SensorSeries s;
  s.status = {SAMPLER_OK, ""};
  s.sources.push_back({SENSOR_BATTERY_STATUS, "battery", "", "", ""});
  s.sources.push_back({SENSOR_BATTERY_MICROVOLTS, "battery", "", "", ""});
  s.sources.push_back({SENSOR_BATTERY_CURRENT, "battery", "", "", ""});
  if (!g.energy_uwh.empty())
    s.sources.push_back({SENSOR_BATTERY_ENERGY_UWH, "battery", "", "", ""});
  if (!g.charge_uah.empty())
    s.sources.push_back({SENSOR_BATTERY_CHARGE_UAH, "battery", "", "", ""});
  if (!g.online.empty())
    s.sources.push_back({SENSOR_SUPPLY_ONLINE, "usb", "", "", ""});
  if (!g.rail_uws.empty())
    s.sources.push_back(
        {SENSOR_RAIL_MICROWATT_SECONDS, "iio:device0", "VDD_CPU", "", ""});
  for (std::size_t i = 0; i < g.current.size(); ++i) {
    s.t.push_back(g.step * static_cast<double>(i));
    const char* st = g.status.empty() ? "Discharging" : g.status[i];
    SensorReading status = parse_sensor(SENSOR_BATTERY_STATUS, st, strlen(st));
    s.readings.push_back(status);
    s.readings.push_back(valued(g.microvolts));
    s.readings.push_back(valued(g.current[i]));
    if (!g.energy_uwh.empty()) s.readings.push_back(valued(g.energy_uwh[i]));
    if (!g.charge_uah.empty()) s.readings.push_back(valued(g.charge_uah[i]));
    if (!g.online.empty()) {
      SensorReading denied;
      denied.status = SAMPLE_NOT_READABLE;
      s.readings.push_back(g.online[i] < 0 ? denied : valued(g.online[i]));
    }
    if (!g.rail_uws.empty()) {
      SensorReading rail = valued(g.rail_uws[i]);
      rail.meter_ms =
          g.rail_ms.empty() ? std::llround(1000 * s.t.back()) : g.rail_ms[i];
      s.readings.push_back(rail);
    }
  }
  return s;
}

// `n` samples of a current that alternates a thousandth (or one unit)
// either side of `value`, so that every sample is an update and the mean
// is the value.
std::vector<long long> alternating(long long value, int n) {
  const long long by = std::max(1LL, std::llabs(value) / 1000);
  std::vector<long long> out;
  for (int i = 0; i < n; ++i) out.push_back(value + (i % 2 ? by : -by));
  return out;
}

TEST(Energy, TrapezoidIsLinearBetweenSamplesAndHeldOutside) {
  const std::vector<double> t = {0, 1, 2, 3};
  const std::vector<double> v = {0, 2, 2, 4};
  // Over the whole: 1 + 2 + 3.
  EXPECT_DOUBLE_EQ(trapezoid(t, v, 0, 3), 6.0);
  // Halfway into the first and the last segment: 0.75 + 2 + 1.25.
  EXPECT_DOUBLE_EQ(trapezoid(t, v, 0.5, 2.5), 0.75 + 2.0 + 1.25);
  // Inside one segment.
  EXPECT_DOUBLE_EQ(trapezoid(t, v, 1.25, 1.75), 1.0);
  // Held before the first sample and after the last.
  EXPECT_DOUBLE_EQ(trapezoid(t, v, -1, 0), 0.0);
  EXPECT_DOUBLE_EQ(trapezoid(t, v, 3, 4), 4.0);
  EXPECT_TRUE(std::isnan(trapezoid({}, {}, 0, 1)));
  EXPECT_TRUE(std::isnan(trapezoid(t, {0, NAN, 2, 4}, 0, 3)));
}

TEST(Energy, CounterIsInterpolatedAndItsRateTakenOverItsOwnSamples) {
  const std::vector<double> t = {0, 1, 2};
  const std::vector<double> v = {100, 80, 40};
  EXPECT_DOUBLE_EQ(counter_at(t, v, 0.5), 90.0);
  EXPECT_DOUBLE_EQ(counter_at(t, v, 1.75), 50.0);
  EXPECT_DOUBLE_EQ(counter_at(t, v, -3), 100.0);
  EXPECT_DOUBLE_EQ(counter_at(t, v, 9), 40.0);
  // Counting down or up, the rate is its size.
  EXPECT_DOUBLE_EQ(counter_rate(t, v, 0, 2), 30.0);
  EXPECT_DOUBLE_EQ(counter_rate(t, {0, 10, 20}, 0.5, 2), 10.0);
  EXPECT_TRUE(std::isnan(counter_rate(t, v, 0.5, 1.5)));  // one sample
}

TEST(Energy, UpdatesAreTheReadingsThatDifferFromTheOneBefore) {
  const std::vector<double> t = {0, 1, 2, 3, 4, 5};
  const std::vector<double> v = {1, 1, 2, 2, 3, NAN};
  EXPECT_EQ(updates_in(t, v, 0, 5), 3);  // 2, 3, then no value
  EXPECT_EQ(updates_in(t, v, 2, 3), 1);  // 2 at 2 s, against 1 before it
  EXPECT_EQ(updates_in(t, v, 2.5, 3.5), 0);
  EXPECT_DOUBLE_EQ(update_interval(t, v), 1.5);  // at 2, 4 and 5 s
  EXPECT_TRUE(std::isnan(update_interval(t, {1, 1, 2, 2, 2, 2})));
}

TEST(Energy, ImplausiblePowerNamesTheUnitsThatWouldFit) {
  struct Case {
    double raw, volts;
    CurrentUnit unit;
    std::string status;
  };
  const Case cases[] = {
      {500000, 4.0, CURRENT_MICROAMPS, ""},
      {-500000, 4.0, CURRENT_MICROAMPS, ""},
      {500, 4.0, CURRENT_MILLIAMPS, ""},
      {500, 4.0, CURRENT_MICROAMPS,
       "0.002 W in \u00b5A; in mA it would be 2 W"},
      {500000000, 4.0, CURRENT_MICROAMPS,
       "2000 W in \u00b5A; in nA it would be 2 W"},
      {500000, 4.0, CURRENT_MILLIAMPS,
       "2000 W in mA; in \u00b5A it would be 2 W"},
      {0, 4.0, CURRENT_MICROAMPS, "0 W in \u00b5A; no unit makes it plausible"},
      // At the edges: 0.01 W and 30 W are plausible.
      {2500, 4.0, CURRENT_MICROAMPS, ""},
      {7500000, 4.0, CURRENT_MICROAMPS, ""},
      {7500001, 4.0, CURRENT_MICROAMPS,
       "30 W in \u00b5A; in nA it would be 0.03 W"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(implausible_power(c.raw, c.volts, c.unit), c.status) << c.raw;
}

TEST(Energy, VoltageTimesCurrentInEachSignAndUnit) {
  struct Case {
    long long amps_in_unit;  // 0.5 A
    CurrentUnit unit;
  };
  const Case cases[] = {{-500000, CURRENT_MICROAMPS},
                        {500000, CURRENT_MICROAMPS},
                        {500, CURRENT_MILLIAMPS},
                        {-500000000, CURRENT_NANOAMPS}};
  for (const Case& c : cases) {
    Gauge g;
    g.current = alternating(c.amps_in_unit, 31);
    const GaugeSeries s = gauge_series(series_of(g), c.unit);
    const EnergyFigure f = battery_energy(s, 0.0, 3.0);
    ASSERT_EQ(energy_status_text(f), "ok") << c.amps_in_unit;
    EXPECT_EQ(f.method, METHOD_VOLTAGE_CURRENT);
    EXPECT_EQ(f.updates, 30);
    // 2 W for 3 s, within the alternation's step.
    EXPECT_NEAR(f.joules, 6.0, 6.0 * 2e-3) << c.amps_in_unit;
    EXPECT_NEAR(f.watts, 2.0, 2.0 * 2e-3);
  }
}

TEST(Energy, NoFigureWithoutTheRulesMet) {
  struct Case {
    const char* what;
    Gauge gauge;
    CurrentUnit unit;
    std::string status;
  };
  Gauge sign;
  sign.current = alternating(-500000, 31);
  sign.current[20] = 500000;
  Gauge charging;
  charging.current = alternating(-500000, 31);
  charging.status.assign(31, "Discharging");
  charging.status[25] = "Charging";
  Gauge full = charging;
  full.status[25] = "Full";
  // Plugged in, the charge held: what the battery gives is no draw either.
  Gauge held = charging;
  held.status[25] = "Not charging";
  Gauge plugged;
  plugged.current = alternating(-500000, 31);
  plugged.online.assign(31, 0);
  plugged.online[3] = 1;
  Gauge milliamps;
  milliamps.current.assign(31, -500);  // implausible before too few updates
  Gauge slow;                          // an update every 2 s over 5 s
  for (int i = 0; i < 51; ++i) slow.current.push_back(-500000 - (i / 20) * 10);
  Gauge still;
  still.current.assign(31, -500000);
  const Case cases[] = {
      {"sign", sign, CURRENT_MICROAMPS,
       "not measured: the current changed sign"},
      {"charging", charging, CURRENT_MICROAMPS, "not measured: on a charger"},
      {"full", full, CURRENT_MICROAMPS, "not measured: on a charger"},
      {"not charging", held, CURRENT_MICROAMPS, "not measured: on a charger"},
      {"online", plugged, CURRENT_MICROAMPS, "not measured: on a charger"},
      {"mA", milliamps, CURRENT_MICROAMPS,
       "implausible: 0.002 W in \u00b5A; in mA it would be 2 W"},
      {"slow", slow, CURRENT_MICROAMPS, "not measured: 2 gauge updates"},
      {"still", still, CURRENT_MICROAMPS, "not measured: 0 gauge updates"},
  };
  for (const Case& c : cases) {
    const GaugeSeries s = gauge_series(series_of(c.gauge), c.unit);
    const double end = c.gauge.step * (c.gauge.current.size() - 1);
    const EnergyFigure f = battery_energy(s, 0.0, end);
    EXPECT_EQ(energy_status_text(f), c.status) << c.what;
    EXPECT_TRUE(std::isnan(f.joules)) << c.what;
  }
  // Outside the span where the rule breaks, the figure stands; a span that
  // ends, or starts, between two samples is drawn from both, and a charger
  // in the one outside it may have come inside.
  const GaugeSeries s = gauge_series(series_of(charging), CURRENT_MICROAMPS);
  EXPECT_EQ(energy_status_text(battery_energy(s, 0.0, 2.4)), "ok");
  EXPECT_EQ(energy_status_text(battery_energy(s, 0.0, 2.45)),
            "not measured: on a charger");
  EXPECT_EQ(energy_status_text(battery_energy(s, 2.55, 3.0)),
            "not measured: on a charger");
  EXPECT_EQ(energy_status_text(battery_energy(s, 2.6, 3.0)),
            "not measured: 5 gauge updates");
}

TEST(Energy, CounterIsPreferredAndBaselineIsNetted) {
  Gauge g;
  g.current = alternating(-500000, 41);
  // energy_now at 1.8 W (a counter that disagrees with V x I on purpose):
  // it is the one used.  50 µWh in 0.1 s is 0.18 J.
  for (int i = 0; i < 41; ++i) g.energy_uwh.push_back(4000000 - i * 50LL);
  for (int i = 0; i < 41; ++i) g.rail_uws.push_back(i * 50000LL);  // 0.5 W
  const SensorSeries s = series_of(g);
  const GaugeSeries gauge = gauge_series(s, CURRENT_MICROAMPS);
  const EnergyFigure f = battery_energy(gauge, 1.0, 4.0);
  ASSERT_EQ(energy_status_text(f), "ok");
  EXPECT_EQ(f.method, METHOD_ENERGY_NOW);
  EXPECT_NEAR(f.watts, 1.8, 1e-9);

  // A baseline over 0-1 s, then a run over 1-4 s.
  const EnergySetup setup = energy_setup(s, CURRENT_MICROAMPS, 0.0, 1.0);
  ASSERT_EQ(energy_status_text(setup.baseline), "ok");
  EXPECT_NEAR(setup.baseline.watts, 1.8, 1e-9);
  ASSERT_EQ(setup.rail_baselines.size(), 1u);
  EXPECT_NEAR(setup.rail_baselines[0].figure.watts, 0.5, 1e-9);
  EXPECT_NEAR(setup.gauge_interval, 0.1, 1e-9);
  const RunEnergy run = run_energy(s, setup, 1.0, 4.0, 300, 600, 0);
  ASSERT_EQ(energy_status_text(run.battery), "ok");
  EXPECT_NEAR(run.battery.net_watts, 0.0, 1e-9);
  EXPECT_TRUE(std::isnan(run.battery.score_per_watt));  // no net power
  ASSERT_EQ(run.rails.size(), 1u);
  EXPECT_EQ(run.rails[0].rail, "VDD_CPU");
  EXPECT_NEAR(run.rails[0].figure.joules, 1.5, 1e-9);
  EXPECT_NEAR(run.rails[0].figure.net_joules, 0.0, 1e-9);
  // Copies at once share the device: no figure of one.
  EXPECT_EQ(
      energy_status_text(run_energy(s, setup, 1.0, 4.0, 300, 600, 2).battery),
      "not measured: copies at once share the device");
}

// A meter that refreshes every 1.1 s, read four times a second: each
// refresh adds 1.2 W x 1.1 s, stamped with the meter's own time, and is
// seen by the first sample after it, up to 0.25 s late.  The power comes
// from the meter's times, not from those of the samples that happened to
// read them; a run needs as many updates as the gauge does, and a counter
// that goes back gives none.
TEST(Energy, RailPowerIsOverItsMetersOwnTimes) {
  Gauge g;
  g.step = 0.25;
  g.current = alternating(-500000, 81);
  for (long long i = 0; i < 81; ++i) {
    const long long refresh = 250 * i / 1100;  // the last one by now
    g.rail_uws.push_back(refresh * 1320000);
    g.rail_ms.push_back(5000 + 1100 * refresh);  // another clock's origin
  }
  const SensorSeries s = series_of(g);
  const EnergySetup setup = energy_setup(s, CURRENT_MICROAMPS, NAN, NAN);
  struct Case {
    double from, to;
    std::string status;
  };
  const Case cases[] = {
      // The samples from 1.0 to 11.25 s saw the refreshes at 1.1 ... 11 s
      // (at 1.25, 2.25, 3.5 ... 11 s).
      {1.1, 11.2, "ok"},
      {1.6, 12.9, "ok"},
      {0.1, 19.9, "ok"},
      // From 0.5 to 10.75 s: those at 1.1 ... 9.9 s.
      {0.6, 10.6, "not measured: 9 meter updates"},
      // From 1.0 to 4.25 s: those at 1.1, 2.2 and 3.3 s.
      {1.1, 4.1, "not measured: 3 meter updates"},
      {6.55, 6.6, "not measured: 1 meter update"},
      {5.8, 5.9, "not measured: 0 meter updates"},
  };
  for (const Case& c : cases) {
    const RunEnergy run = run_energy(s, setup, c.from, c.to, 100, 100, 0);
    ASSERT_EQ(run.rails.size(), 1u);
    const EnergyFigure& f = run.rails[0].figure;
    EXPECT_EQ(energy_status_text(f), c.status) << c.from << " " << c.to;
    if (c.status != "ok") continue;
    EXPECT_NEAR(f.watts, 1.2, 1e-9) << c.from;
    EXPECT_NEAR(f.joules, 1.2 * (c.to - c.from), 1e-9) << c.from;
    EXPECT_GE(f.updates, 10) << c.from;
  }
  // The baseline over its own samples: those of 0-11 s saw 10 refreshes
  // (the first, at 1.25 s, against the one before it at 1 s); those of
  // 0.25-10.9 s, 9.
  const EnergySetup idle = energy_setup(s, CURRENT_MICROAMPS, 0.0, 11.0);
  ASSERT_EQ(energy_status_text(idle.rail_baselines[0].figure), "ok");
  EXPECT_NEAR(idle.rail_baselines[0].figure.watts, 1.2, 1e-9);
  EXPECT_EQ(energy_status_text(energy_setup(s, CURRENT_MICROAMPS, 0.25, 10.9)
                                   .rail_baselines[0]
                                   .figure),
            "not measured: 9 meter updates");

  Gauge reset = g;
  // The counter starts again at the refresh of 5.5 s, seen at 5.5 s.
  for (std::size_t i = 22; i < reset.rail_uws.size(); ++i)
    reset.rail_uws[i] -= 5 * 1320000;
  const SensorSeries r = series_of(reset);
  EXPECT_EQ(energy_status_text(
                run_energy(r, setup, 1.1, 11.2, 100, 100, 0).rails[0].figure),
            "not measured: the counter went back");
}

TEST(Energy, ChargeCounterTimesTheMeanVoltage) {
  Gauge g;
  g.current = alternating(-500000, 41);
  // 25 µAh in 0.1 s is 0.9 A; at 4 V, 3.6 W.  It counts up on this gauge:
  // its size is what counts.
  for (int i = 0; i < 41; ++i) g.charge_uah.push_back(1000000 + i * 25LL);
  const GaugeSeries gauge = gauge_series(series_of(g), CURRENT_MICROAMPS);
  const EnergyFigure f = battery_energy(gauge, 0.5, 3.5);
  ASSERT_EQ(energy_status_text(f), "ok");
  EXPECT_EQ(f.method, METHOD_CHARGE_COUNTER);
  EXPECT_NEAR(f.watts, 3.6, 1e-9);
  EXPECT_NEAR(f.joules, 3.6 * 3.0, 1e-9);
}

TEST(Energy, NoPowerOfASampleOnACharger) {
  Gauge g;
  g.current = alternating(-500000, 8);
  // A supply online (1, or the kernel's 2), or the battery Charging, Full
  // or Not charging: a charger is in.
  g.online = {0, 0, 1, 1, 0, 0, 2, 0};
  g.status = {"Discharging", "Discharging", "Charging",    "Discharging",
              "Full",        "Discharging", "Discharging", "Not charging"};
  const GaugeSeries gauge = gauge_series(series_of(g), CURRENT_MICROAMPS);
  for (std::size_t i = 0; i < 8; ++i)
    EXPECT_EQ(std::isnan(gauge.watts[i]), i >= 2 && i != 5) << i;
}

// The charger over a span, by its samples and the one on each side, with
// the reading at the start where none tells: samples 0 ... 19, 0.1 s
// apart; the idle from 0 to 0.75 s, the runs from 0.8 to 1.9 s.
TEST(Energy, ChargerOverASpanBySamples) {
  struct Case {
    const char* what;
    int plugged_from, plugged_to;  // samples [from, to) on a charger
    bool supplies;                 // an online file, else none at all
    bool readable;                 // the online files could be read
    Charger at_start;
    Charger idle, runs;
  };
  const Case cases[] = {
      {"plugged throughout", 0, 20, true, true, CHARGER_ON, CHARGER_ON,
       CHARGER_ON},
      {"unplugged during the idle", 0, 3, true, true, CHARGER_ON, CHARGER_ON,
       CHARGER_OFF},
      {"unplugged after the runs began", 0, 10, true, true, CHARGER_ON,
       CHARGER_ON, CHARGER_ON},
      // The sample before a span's start is its edge's.
      {"unplugged just before the runs", 0, 8, true, true, CHARGER_ON,
       CHARGER_ON, CHARGER_OFF},
      {"plugged during a run", 12, 20, true, true, CHARGER_OFF, CHARGER_OFF,
       CHARGER_ON},
      {"plugged after the runs", 20, 20, true, true, CHARGER_OFF, CHARGER_OFF,
       CHARGER_OFF},
      {"no online files", 20, 20, false, true, CHARGER_NONE, CHARGER_NONE,
       CHARGER_NONE},
      // The battery's status alone says that a charger is in.
      {"no online files, Charging in a run", 15, 16, false, true, CHARGER_NONE,
       CHARGER_NONE, CHARGER_ON},
      {"not readable", 20, 20, true, false, CHARGER_NOT_KNOWN,
       CHARGER_NOT_KNOWN, CHARGER_NOT_KNOWN},
      {"not readable, plugged at the start", 20, 20, true, false, CHARGER_ON,
       CHARGER_ON, CHARGER_ON},
  };
  for (const Case& c : cases) {
    Gauge g;
    g.current = alternating(-100000, 20);
    for (int i = 0; i < 20; ++i) {
      const bool on = i >= c.plugged_from && i < c.plugged_to;
      g.status.push_back(on ? "Charging" : "Discharging");
      if (c.supplies) g.online.push_back(!c.readable ? -1 : on ? 1 : 0);
    }
    const GaugeSeries gauge = gauge_series(series_of(g), CURRENT_MICROAMPS);
    EXPECT_EQ(charger_over(gauge, 0.0, 0.75, c.at_start), c.idle) << c.what;
    EXPECT_EQ(charger_over(gauge, 0.8, 1.9, c.at_start), c.runs) << c.what;
  }
  // One supply read offline and another not read says nothing.
  Gauge g;
  g.current = alternating(-100000, 20);
  g.online.assign(20, 0);
  SensorSeries s = series_of(g);
  s.sources.push_back({SENSOR_SUPPLY_ONLINE, "ac", "", "", ""});
  std::vector<SensorReading> rows;
  for (std::size_t i = 0; i < s.t.size(); ++i) {
    rows.insert(rows.end(), s.readings.begin() + 4 * i,
                s.readings.begin() + 4 * (i + 1));
    rows.push_back(SensorReading{});
  }
  s.readings = rows;
  EXPECT_EQ(charger_over(gauge_series(s, CURRENT_MICROAMPS), 0.8, 1.9,
                         CHARGER_NOT_KNOWN),
            CHARGER_NOT_KNOWN);
}

// Started on a charger that went during the idle: the baseline is taken
// from the first sample off it, by the rules of any baseline.
TEST(Energy, BaselineAfterTheChargerWent) {
  Gauge g;
  g.current = alternating(800000, 3);  // charging at 0.8 A
  for (long long i : alternating(-100000, 18)) g.current.push_back(i);
  g.status.assign(3, "Charging");
  g.status.resize(21, "Discharging");
  g.online.assign(3, 1);
  g.online.resize(21, 0);
  const SensorSeries s = series_of(g);
  EnergySetup e = energy_setup(s, CURRENT_MICROAMPS, 0.0, 2.0);
  ASSERT_EQ(energy_status_text(e.baseline), "ok");
  EXPECT_DOUBLE_EQ(e.baseline_start, 0.30000000000000004);
  EXPECT_NEAR(e.baseline.watts, 0.4, 1e-6);
  EXPECT_NEAR(e.baseline.seconds, 2.0 - e.baseline_start, 1e-12);
  EXPECT_NE(
      setup_text(e).find(
          "gauge updates), 0.3 to 2.0 s into the idle, after the charger;"),
      std::string::npos)
      << setup_text(e);
  // The whole idle: no word of a part of it.
  e = energy_setup(s, CURRENT_MICROAMPS, 0.35, 2.0);
  ASSERT_EQ(energy_status_text(e.baseline), "ok");
  EXPECT_EQ(e.baseline_start, 0.35);
  EXPECT_EQ(setup_text(e).find("into the idle"), std::string::npos);
  // Too little left, by the baseline's own rules.
  e = energy_setup(s, CURRENT_MICROAMPS, 0.0, 0.9);
  EXPECT_EQ(energy_status_text(e.baseline),
            "not measured: on a charger for the idle's first 0.3 s, then 7 "
            "gauge updates");
  // Nothing left: on a charger throughout.
  e = energy_setup(s, CURRENT_MICROAMPS, 0.0, 0.25);
  EXPECT_EQ(energy_status_text(e.baseline), "not measured: on a charger");
  EXPECT_TRUE(std::isnan(e.baseline.watts));
}

// A voltage x current baseline is the mean power over its own samples: its
// edges fall between samples, and the sample after its end is already at
// the first run's draw, which a line drawn out to the edge would take in.
TEST(Energy, VoltageTimesCurrentBaselineOverItsOwnSamplesOnly) {
  Gauge g;
  g.current = alternating(-100000, 11);  // 0.4 W from 0 to 1.0 s
  for (long long i : alternating(-500000, 10)) g.current.push_back(i);  // 2 W
  const SensorSeries s = series_of(g);
  for (const double from : {0.0, 0.04}) {
    for (const double to : {1.0, 1.06, 1.09}) {
      const EnergySetup e = energy_setup(s, CURRENT_MICROAMPS, from, to);
      ASSERT_EQ(energy_status_text(e.baseline), "ok") << from << " " << to;
      EXPECT_EQ(e.baseline.method, METHOD_VOLTAGE_CURRENT);
      EXPECT_NEAR(e.baseline.watts, 0.4, 1e-6) << from << " " << to;
      EXPECT_NEAR(e.baseline.seconds, to - from, 1e-12);
      EXPECT_NEAR(e.baseline.joules, 0.4 * (to - from), 1e-6);
    }
  }
}

TEST(Energy, NetFiguresAgainstTheBaseline) {
  EnergyFigure run;
  run.status = ENERGY_OK;
  run.seconds = 4.0;
  run.watts = 2.0;
  run.joules = 8.0;
  EnergyFigure baseline;
  baseline.status = ENERGY_OK;
  baseline.watts = 0.4;
  net_of(run, baseline, 1000, 3200);
  EXPECT_DOUBLE_EQ(run.net_watts, 1.6);
  EXPECT_DOUBLE_EQ(run.net_joules, 6.4);
  EXPECT_DOUBLE_EQ(run.joules_per_pass, 0.0064);
  EXPECT_DOUBLE_EQ(run.score_per_watt, 2000.0);
  // Without a baseline, gross figures only.
  EnergyFigure alone = run;
  alone.net_watts = alone.net_joules = NAN;
  alone.joules_per_pass = alone.score_per_watt = NAN;
  EnergyFigure none;
  none.detail = "no idle baseline (--idle 0)";
  net_of(alone, none, 1000, 3200);
  EXPECT_TRUE(std::isnan(alone.net_watts));
  EXPECT_TRUE(std::isnan(alone.score_per_watt));
}

// A net figure within rounding of nothing reads as nothing, not as less,
// and so does the energy of a pass drawn from it; a small one keeps its
// sign.
TEST(Energy, NoNegativeZeroInTheRunsLine) {
  RunEnergy e;
  e.on = true;
  e.battery.status = ENERGY_OK;
  e.battery.method = METHOD_VOLTAGE_CURRENT;
  e.battery.updates = 12;
  e.battery.seconds = 3.0;
  e.battery.watts = 0.05;
  e.battery.joules = 0.15;
  e.battery.net_watts = -0.0000001;
  e.battery.net_joules = -0.0000003;
  e.battery.joules_per_pass = -5e-8;
  struct Case {
    double net_watts, per_pass;
    std::string text;
  };
  const Case cases[] = {
      {-0.0000001, -5e-8,
       "battery 0.000 W net (0.050 W gross), 0.00 J net, 0 J a pass ("},
      {-1.4e-17, -4.08e-11,
       "battery 0.000 W net (0.050 W gross), 0.00 J net, 0 J a pass ("},
      {0.00049, 2.45e-7,
       "battery 0.000 W net (0.050 W gross), 0.00 J net, 0 J a pass ("},
      {-0.002, -1e-6,
       "battery -0.002 W net (0.050 W gross), -0.01 J net, -1e-06 J a pass ("},
      {0.0006, 3e-7,
       "battery 0.001 W net (0.050 W gross), 0.00 J net, 3e-07 J a pass ("},
  };
  for (const Case& c : cases) {
    e.battery.net_watts = c.net_watts;
    e.battery.net_joules = c.net_watts * e.battery.seconds;
    e.battery.joules_per_pass = c.per_pass;
    const std::string text = energy_text(e, "VAX MIPS");
    EXPECT_EQ(text.find(c.text), 0u) << text;
  }
  // The medians of a cluster's runs, the same.
  EnergySummary s;
  s.runs = s.measured = 2;
  s.net_watts = 1e-12;
  s.joules_per_pass = -4.08e-11;
  EXPECT_EQ(summary_text(s, "VAX MIPS"),
            "median 0.000 W net, 0 J a pass, 2 of 2 runs measured");
}

// With no gauge and no rail, there is nothing to take a baseline of,
// whether or not the program waited for one.
TEST(Energy, NothingToMeasureWithoutAGaugeOrARail) {
  SensorSeries s;
  s.status = {SAMPLER_OK, ""};
  s.sources.push_back({SENSOR_BATTERY_STATUS, "battery", "", "", ""});
  s.sources.push_back({SENSOR_BATTERY_CURRENT, "battery", "", "", ""});
  for (int i = 0; i < 20; ++i) {
    s.t.push_back(0.1 * i);
    s.readings.push_back(parse_sensor(SENSOR_BATTERY_STATUS, "Full", 4));
    s.readings.push_back(SensorReading{});  // missing
  }
  EXPECT_EQ(
      energy_status_text(energy_setup(s, CURRENT_MICROAMPS, NAN, NAN).baseline),
      std::string("not measured: ") + kNothingToMeasure);
  EXPECT_EQ(
      energy_status_text(energy_setup(s, CURRENT_MICROAMPS, 0.0, 1.0).baseline),
      std::string("not measured: ") + kNothingToMeasure);
  // Said once: no word of the updates of a gauge that is not there.
  EXPECT_EQ(setup_text(energy_setup(s, CURRENT_MICROAMPS, 0.0, 1.0)),
            std::string("baseline not measured: ") + kNothingToMeasure +
                "; current_now in \u00b5A");
  // A rail alone is something.
  s.sources.push_back(
      {SENSOR_RAIL_MICROWATT_SECONDS, "iio:device0", "", "", ""});
  std::vector<SensorReading> rows;
  for (int i = 0; i < 20; ++i) {
    rows.push_back(s.readings[2 * i]);
    rows.push_back(s.readings[2 * i + 1]);
    rows.push_back(SensorReading{});
  }
  s.readings = rows;
  EXPECT_EQ(
      energy_status_text(energy_setup(s, CURRENT_MICROAMPS, NAN, NAN).baseline),
      "not measured: no idle baseline (--idle 0)");
}

TEST(Energy, RailNamesAndValuesFromTheMetersFile) {
  const std::string text =
      "t=123456\n"
      "CH0(T=123456)[S4M_VDD_CPUCL0], 987654321012\n"
      "CH1(T=123450)[VSYS_PWR_DISPLAY], 42\n";
  EXPECT_EQ(rail_names(text),
            (std::vector<std::string>{"S4M_VDD_CPUCL0", "VSYS_PWR_DISPLAY"}));
  SensorReading r = parse_rail(text.data(), text.size(), "S4M_VDD_CPUCL0");
  ASSERT_TRUE(r.valued);
  EXPECT_EQ(r.value, 987654321012);  // past 32 bits
  EXPECT_EQ(r.meter_ms, 123456);
  r = parse_rail(text.data(), text.size(), "VSYS_PWR_DISPLAY");
  ASSERT_TRUE(r.valued);
  EXPECT_EQ(r.value, 42);
  EXPECT_EQ(r.meter_ms, 123450);  // each rail's own time, not the file's
  EXPECT_FALSE(parse_rail(text.data(), text.size(), "VDD_GPU").valued);
  EXPECT_TRUE(rail_names("garbage\n").empty());
}

}  // namespace
