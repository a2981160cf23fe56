// cpubench-timed: the words of the facts that analysis gives as codes (the
// charger, the rules of --reportable that a set missed), the same for the
// text report and the JSON, so that rewording one changes no behaviour.
#pragma once

#include <string>
#include <vector>

#include "results.h"

// "no charger", "on a charger", "not on a charger", "not known".
const char* charger_text(Charger charger);

// "runs of 5 CPU seconds, below 10", "a spread of 4.10 % in Whetstone on
// CPU 2's sustained scores, above 3.50 %", "on a charger", ...
std::string reportable_miss_text(const ReportableMiss& miss);

// "reportable", or "estimate: " and the rules missed, apart by "; ".
std::string reportable_verdict(const std::vector<ReportableMiss>& misses);
