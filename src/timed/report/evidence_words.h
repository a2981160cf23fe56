// cpubench-timed: what the sensors saw beside a run, in words, the same
// for the text report's "sensors:" line, its warning of a slowdown and the
// JSON's "sensors".
#pragma once

#include <string>
#include <vector>

#include "evidence.h"

// "policy4 requested 2419 MHz, then 1804 MHz from 41 s", "policy0
// requested 1804 MHz throughout" (where a sample follows the span, else
// "... 1804 MHz, until 12 s, the last sample"), "policy0 requested
// frequency not readable: Permission denied", "policy0 hardware frequency:
// no sample".
std::string frequency_text(const FrequencyEvidence& f);

// "cpu-1-0 rose from 39.0 °C to 52.0 °C", "temperatures steady, hottest
// cpu-0-0 at 46.0 °C", "no thermal zone", ...
std::string temperature_text(const TemperatureEvidence& t);

// "measured clock before 2395 MHz, after 2401 MHz", with "(24 % below the
// requested 1700 MHz)" after a reading beyond a tenth of it, and a status
// in place of a reading without a value; "" when neither was measured.
std::string clock_text(const MeasuredClock& c);

// "limit event: policy4 maximum fell from 2419 to 1804 MHz at 4 s", or
// "first of 3 limit events: ..."; "" for none.
std::string first_event_text(const Evidence& e);

// Every fact, apart by "; ": the CPUs in no policy ("no policy for CPU
// 5"), the frequencies, "no cpufreq policy", the measured clock, the first
// limit event, the temperature and "CPU share 1.00"; "" when not given.
std::string evidence_text(const Evidence& e);
