// A figure as text, for the words of both programs' diagnostics and
// reports.
#pragma once

#include <string>

// `v` as the printf `pattern` (one double) prints it, but never "-0.000":
// a net power or energy within rounding of nothing is nothing, not less.
std::string printed_figure(const char* pattern, double v);
