// cpubench-timed --sweep: the guardian, a child process that holds the
// saved settings and writes them back when this process dies before it
// could (SIGKILL, a second SIGINT, the hard CPU-time limit).  The kernel
// tells it by the parent-death signal; it sits in a process group of its
// own, so that the terminal's signals and those that `timeout` sends to
// the program's group do not end it first.
#pragma once

#include <vector>

#include "settings.h"

// Forks the guardian over `saved` and waits until it is ready to act;
// false when it could not start (then nothing may be written).
bool start_guardian(const std::vector<SavedPolicy>& saved);

// After this process has put everything back itself: the guardian ends
// without writing, and is waited for.
void stop_guardian();
