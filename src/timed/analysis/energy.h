// cpubench-timed: the energy of a run, from the samples of the battery's
// fuel gauge and of the power rails' energy meters.  A gauge is not
// accurate in absolute terms, but is consistent from run to run on one
// device; what the work itself cost is the run's energy less an idle
// baseline's power over its time.  Nothing here guesses a unit or a sign: a
// figure that would need a guess is not given, and its status says why.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "provenance.h"
#include "run_settings.h"
#include "sampler.h"

// A gauge's power outside this range, in W, is no phone's: its current is
// in another unit than the one assumed.
constexpr double kLeastWatts = 0.01;
constexpr double kMostWatts = 30.0;
// A span over fewer distinct readings of the gauge says too little of it.
constexpr int kLeastGaugeUpdates = 10;

// Amperes in one unit of `unit`.
double amperes_per_unit(CurrentUnit unit);

// The integral over [from, to] of the values `v` at the increasing times
// `t`, linear between two samples (the trapezoid rule), each end's value
// held before the first sample and after the last; NaN where a value is NaN
// inside the span, or with no sample.
double trapezoid(const std::vector<double>& t, const std::vector<double>& v,
                 double from, double to);

// A counter's value at `at`, linear between the samples around it, held
// past the first and the last; NaN with no sample or where the samples
// around it have none.
double counter_at(const std::vector<double>& t, const std::vector<double>& v,
                  double at);

// A counter's rate over its samples in [from, to], by the first and the
// last of them, whichever way it counts; NaN with fewer than two.
double counter_rate(const std::vector<double>& t, const std::vector<double>& v,
                    double from, double to);

// The samples in [from, to] whose value differs from the sample's before
// it (NaN is a value of its own here): the updates of a gauge that the
// span saw.
int updates_in(const std::vector<double>& t, const std::vector<double>& v,
               double from, double to);

// The mean time between the updates over the whole series, NaN with fewer
// than two.
double update_interval(const std::vector<double>& t,
                       const std::vector<double>& v);

// "0.0020 W in µA; in mA it would be 2.0 W", why a current of `raw` in
// `unit` at `volts` is implausible, its power lying outside kLeastWatts to
// kMostWatts; "" when it lies inside.  Every other unit that would put it
// inside is named, or "no unit makes it plausible".
std::string implausible_power(double raw, double volts, CurrentUnit unit);

// Whether a figure of energy has a value, and if not, what kind of reason
// its detail gives: ENERGY_NOT_MEASURED ("on a charger", "3 gauge
// updates", or none: it was not attempted), ENERGY_IMPLAUSIBLE (the power
// that no phone draws), or ENERGY_NOT_READ (the detail is the status of
// the sensor that gave no value, "missing").
enum EnergyStatus : int {
  ENERGY_NOT_MEASURED,
  ENERGY_OK,
  ENERGY_IMPLAUSIBLE,
  ENERGY_NOT_READ,
};

// How a figure was drawn: voltage x current by the trapezoid rule, the
// gauge's energy_now or charge_counter, or a rail's energy_value.
enum EnergyMethod : int {
  METHOD_NONE,
  METHOD_VOLTAGE_CURRENT,
  METHOD_ENERGY_NOW,
  METHOD_CHARGE_COUNTER,
  METHOD_ENERGY_VALUE,
};

// One figure of energy over a span, with its status and why, and with no
// value unless it is ENERGY_OK.
struct EnergyFigure {
  EnergyStatus status = ENERGY_NOT_MEASURED;
  std::string detail;  // "" for ENERGY_OK
  EnergyMethod method = METHOD_NONE;
  int updates = 0;  // of the gauge, over the span
  double seconds = NAN;
  double joules = NAN;  // gross
  double watts = NAN;
  double net_joules = NAN;  // less the baseline's power over the span
  double net_watts = NAN;
  double joules_per_pass = NAN;  // net
  double score_per_watt = NAN;   // the run's score over its net watts
  // Over a baseline: the spread (standard deviation) of the power of its
  // samples, where voltage and current give one.
  double spread_watts = NAN;
};

struct RailFigure {
  std::string meter;  // "iio:device0"
  std::string rail;   // "S4M_VDD_CPUCL0"
  EnergyFigure figure;
};

// The gauge's series, in SI units, from the samples.
struct GaugeSeries {
  std::vector<double> t;
  std::vector<double> volts;    // NaN where not read
  std::vector<double> current;  // in the --current-unit, sign kept
  std::vector<double> energy_uwh;
  std::vector<double> charge_uah;
  std::vector<int> status;  // battery status code, -1 where not read
  // 1 where any supply was online (1 or 2), 0 where every supply was read
  // and none was, else -1.
  std::vector<int> online;
  bool has_energy = false, has_charge = false, has_current = false;
  std::string unreadable;  // the status of an unread current, or ""
  CurrentUnit unit = CURRENT_MICROAMPS;
  // Each sample's power, voltage x |current|, NaN where not given or on a
  // charger.
  std::vector<double> watts;
};
GaugeSeries gauge_series(const SensorSeries& s, CurrentUnit unit);

// Whether a charger fed the device over [from, to], by the samples a
// figure of the span is drawn from (those in it and the one on each side):
// CHARGER_ON when one of them is on a charger (a supply online, or the
// battery Charging, Full or Not charging), CHARGER_OFF when none is and one
// read every supply offline, else `at_start`, the reading before the runs,
// since no sample tells.
Charger charger_over(const GaugeSeries& g, double from, double to,
                     Charger at_start);

// The battery's energy over [from, to]: the energy counter where there is
// one (energy_now, else charge_counter times the mean voltage), else the
// trapezoid of voltage x current; gross only, with the span's updates.
EnergyFigure battery_energy(const GaugeSeries& g, double from, double to);

// One sample of a rail: its counter (µW·s) and its meter's time of the
// value (ms, on the meter's clock), where it was read.
struct RailSample {
  bool valued = false;
  std::int64_t uws = 0;
  std::int64_t ms = 0;
};
using RailSeries = std::vector<RailSample>;

// A rail's power over [from, to], by its meter's own times: the counter's
// rise from the first to the last meter update that the samples in the span
// saw (with `beside`, also the sample on each side of it, for a run, whose
// edges fall between samples), over the meter's time between the two; its
// energy, that power over the span.  As strict as the gauge: fewer than
// kLeastGaugeUpdates updates give no figure.
EnergyFigure rail_energy_over(const std::vector<double>& t,
                              const RailSeries& rail, double from, double to,
                              bool beside);

// A baseline's power: over its samples in [from, to], from the first of
// them to the last, with the spread of their power.
EnergyFigure baseline_of(const GaugeSeries& g, double from, double to);

// Net figures of `f` against a baseline's power, with the work's passes
// and score: J per pass and score per watt (net).
void net_of(EnergyFigure& f, const EnergyFigure& baseline, double passes,
            double score);

// The baseline's detail on a machine with no gauge and no rail.
constexpr const char* kNothingToMeasure = "no gauge and no rail to measure";

// Everything of the energy over a set of runs that is not one run's.
struct EnergySetup {
  bool on = false;
  CurrentUnit unit = CURRENT_MICROAMPS;
  double idle_start = NAN, idle_end = NAN;
  // Where the battery's baseline starts: the idle's start, or the first
  // sample off a charger that was unplugged during the idle.
  double baseline_start = NAN;
  EnergyFigure baseline;  // not measured: "no idle baseline (--idle 0)"
  bool gauge = false;     // a current or a counter of the gauge was read
  std::vector<RailFigure> rail_baselines;
  double gauge_interval = NAN;  // the measured time between updates
  std::vector<double> watts;    // each sample's gross battery power
};

// A run's energy: the battery's and each rail's, net of the baselines.
struct RunEnergy {
  bool on = false;
  EnergyFigure battery;
  std::vector<RailFigure> rails;
};

// The runs of one benchmark on one cluster: how many there were, how many
// have the battery's net figures, and their medians (NaN with none).
struct EnergySummary {
  int runs = 0;
  int measured = 0;
  double net_watts = NAN;
  double joules_per_pass = NAN;
  double score_per_watt = NAN;
};
EnergySummary summarise_energy(const std::vector<const RunEnergy*>& runs);

EnergySetup energy_setup(const SensorSeries& s, CurrentUnit unit,
                         double idle_start, double idle_end);
// Over [from, to]; `copies` above 1 share the device, and are not
// measured one by one.
RunEnergy run_energy(const SensorSeries& s, const EnergySetup& setup,
                     double from, double to, double passes, double score,
                     int copies);
