// cpubench-timed: SIGINT, SIGTERM, SIGHUP and SIGXCPU.  The first stops the
// current run after its pass (and is passed on to the copies that run); the
// second ends the program, and its copies, at once.
#pragma once

#include <string>

void catch_signals();
int caught_signal();       // the first signal caught, or 0
void watch_copy(int pid);  // pass signals on to this process too
void forget_copies();

// "SIGINT", "SIGTERM", "SIGSEGV", ... or "signal N".
std::string signal_name(int signal);
