// cpubench-timed: the words of the facts that analysis gives as codes (the
// charger, the rules of --reportable that a set missed, the status and
// method of a figure of energy, how a file or folder of the machine was
// read, the sampler's status), the same for the text report, the JSON and
// the sweep's messages, so that rewording one changes no behaviour.
#pragma once

#include <string>
#include <vector>

#include "results.h"

// "no charger", "on a charger", "not on a charger", "not known".
const char* charger_text(Charger charger);

// "one copy alone, not pinned", "one copy alone on each of their CPUs",
// "" for none.
const char* yardstick_text(Yardstick yardstick);

// "runs of 5 CPU seconds, below 10", "a spread of 4.10 % in Whetstone on
// CPU 2's sustained scores, above 3.50 %", "on a charger", ...
std::string reportable_miss_text(const ReportableMiss& miss);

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

// How a file or a folder was read, as the JSON's code: "ok", "missing",
// "no data", "not readable", "unparseable".
const char* read_code_name(ReadCode code);
// With its detail, as the text gives it: "missing", "not readable:
// Permission denied", "unparseable: 'abc'", "unparseable: too long".
std::string read_status_text(const ReadStatus& status);

// A residency's status as the JSON's code: a read's code where a reading
// failed, else "ok", "not comparable" or "no time counted"; and its
// detail, "" for none.
const char* residency_code_name(const Residency& r);
const std::string& residency_detail(const Residency& r);
// Both, as the text gives them: "not comparable: a time went back".
std::string residency_status_text(const Residency& r);

// The sampler's status as the JSON's code: "off", "ok", "cannot start",
// "stopped".
const char* sampler_code_name(SamplerCode code);
// As the text gives it, with where its samples end: "cannot start: Cannot
// allocate memory", "stopped at 41 s, killed by signal 9 (SIGKILL)".
std::string sampler_status_text(const SensorSeries& s);
