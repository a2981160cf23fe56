// cpubench-timed: the words of the facts that analysis gives as codes (the
// charger, the rules of --reportable that a set missed, the status and
// method of a figure of energy), the same for the text report and the
// JSON, so that rewording one changes no behaviour.
#pragma once

#include <string>
#include <vector>

#include "results.h"

// "no charger", "on a charger", "not on a charger", "not known".
const char* charger_text(Charger charger);
// The same as the JSON's code: "no_charger", "on_charger",
// "not_on_charger", "not_known".
const char* charger_code(Charger charger);

// "one copy alone, not pinned", "one copy alone on each of their CPUs",
// "" for none.
const char* yardstick_text(Yardstick yardstick);
// The same as the JSON's code: "alone_unpinned", "alone_on_each_cpu", ""
// for none.
const char* yardstick_code(Yardstick yardstick);

// "runs of 5 CPU seconds, below 10", "a spread of 4.10 % in Whetstone on
// CPU 2's sustained scores, above 3.50 %", "on a charger", ...
std::string reportable_miss_text(const ReportableMiss& miss);
// Its rule as the JSON's code: "seconds", "checked_runs", "spread",
// "unchecked", "interrupted", "fake_root", "on_charger",
// "charger_not_known", "shared_cpu".
const char* reportable_rule_code(ReportableRule rule);

// "reportable", or "estimate: " and the rules missed, apart by "; ".
std::string reportable_verdict(const std::vector<ReportableMiss>& misses);

// A figure of energy's status as the JSON's code: "ok", "not measured",
// "implausible", "not read".
const char* energy_status_code(EnergyStatus status);
// Its status with its detail, as the text gives it: "ok", "not measured:
// on a charger", "implausible: 0.002 W in µA; ...", or a sensor's own
// status ("missing") for one not read.
std::string energy_status_text(const EnergyFigure& f);
// "voltage x current", "energy_now", "charge_counter", "energy_value", or
// nullptr for none.
const char* energy_method_text(EnergyMethod method);

// "battery 1.600 W net (2.000 W gross), 3.20 J net, 0.0016 J a pass, 1234.0
// VAX MIPS per W (voltage x current, 15 gauge updates); rail VDD_CPU ...",
// the run's energy line after "energy: ".
std::string energy_text(const RunEnergy& e, const char* unit);
// "median 1.600 W net, 0.000583 J a pass, 15614.4 VAX MIPS per W, 3 of 3
// runs measured", or "no run measured (of 3)".
std::string summary_text(const EnergySummary& s, const char* unit);
// "baseline 0.400 W, spread 0.010 W, over 2.0 s (voltage x current, 20
// gauge updates); the gauge updates every 0.12 s; current_now in µA; rail
// VDD_CPU 0.200 W", the start's line after "energy: ".
std::string setup_text(const EnergySetup& e);
