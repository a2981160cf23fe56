// cpubench-timed: the words of the facts that analysis gives as codes (the
// charger, the rules of --reportable that a set missed, the status and
// method of a figure of energy, a run's status, the measured clock's, the
// limit events, the warnings, how a file or folder of the machine was read,
// the sampler's status), the same for the text report, the JSON and the
// sweep's messages, so that rewording one changes no behaviour.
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

// "checked", "too short", "invalid", "no clock", "interrupted", "failed",
// "moved": a run's status as the JSON's code and the copies' lines.
const char* run_status_name(RunStatus status);

// "ok", "off", "not measured", "clock not readable", "clock did not
// advance", "no calibrated loop for this architecture".
const char* clock_status_name(int status);

// A temperature as the reports show it: "39.0 °C".
std::string celsius_text(double c);

// Seconds on the time axis as the reports show them: "41 s", "2.5 s".
std::string at_time(double t);

// "maximum fell", "cooling state rose", "passed a trip point", ...
const char* event_name(LimitEventKind kind);

// The event in words, with its time: "policy4 maximum fell from 2419 to
// 1804 MHz at 4 s", "thermal-cpufreq-4 rose from state 0 to 1 of 2 at
// 4 s", "cpu-1-0 passed its passive trip point of 47.0 °C at 3 s (47.5
// °C)".
std::string event_text(const LimitEvent& e);

// A warning's kind as the JSON's code: "shared_cpu", "moved", "unstable",
// "disturbed", "slowdown", "copies_shared_cpus", "copy_moved".
const char* warning_code(WarningKind kind);
// Its words, as the JSON's "text": "2 runs moved to another CPU while they
// ran; their figures mix two CPUs.", "moved from CPU 1 to 2" (of a copy).
std::string warning_text(const Warning& w);
// Its lines in the text report, without their indent: "warning: " and its
// words, after "copy 2: " for a copy's, and any advice on a line of its
// own.
std::vector<std::string> warning_lines(const Warning& w);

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
