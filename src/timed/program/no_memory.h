// A failed allocation anywhere is a message and an exit status, not an
// abort.
#pragma once

// Sets the new handler and the terminate handler that say it.
void catch_no_memory();

// "cpubench-timed: out of memory" on standard error, with the progress
// line hidden; returns EXIT_FAILED.
int out_of_memory();
