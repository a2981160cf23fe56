// cpubench-timed: SIGINT, SIGTERM, SIGHUP and SIGXCPU, unless ignored when
// the program started.  The first stops the current run after its pass (and
// is passed on to the copies that run); more of them are the same request,
// but for a second SIGINT from the terminal or from another sender than
// the first, which ends the program, and its copies, at once.
#pragma once

#include <string>

void catch_signals();
int caught_signal();       // the first signal caught, or 0
void watch_copy(int pid);  // pass signals on to this process too
// No signal goes to this process any more: called before it is reaped,
// so that none can reach another process that takes its number.
void unwatch_copy(int pid);
void forget_copies();

// Holds the signals above back (true) until released (false): around a
// fork, so that a new copy never handles one while it still holds its
// parent's list of copies, and the parent never misses a new copy.
void hold_signals(bool hold);

// "SIGINT", "SIGTERM", "SIGSEGV", ... or "signal N".
std::string signal_name(int signal);
