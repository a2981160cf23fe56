// The limits of this process against the runs of a schedule: refused
// before anything runs when they cannot hold them.
#pragma once

#include "diagnostics.h"
#include "run_settings.h"
#include "schedule.h"

// The exit status of a refusal: the values of the options ask for more
// than the limits allow, which is bad input for this process (the
// README's table).
constexpr int kLimitsRefused = EXIT_BAD_INPUT;

// True when the runs fit the CPU-time limit and the copies the
// file-descriptor limit; setting the soft CPU-time limit a second below
// the hard one where they are equal.  Else one line on standard error
// names the option whose value the limit refuses (--seconds, --copies),
// the need and the limit, and the answer is false.
bool within_limits(const TimedOptions& o, const Schedule& s);
