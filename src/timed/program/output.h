// Where cpubench-timed's output goes: standard streams that are open, the
// report's own stream in JSON mode, and the buffering of standard output
// beside the progress line.
#pragma once

#include <cstdio>

// Standard input and error, if closed, are opened on /dev/null, so that
// no pipe of the copies takes their numbers.  False when standard output
// is closed: there is nowhere for a report to go.
bool standard_streams_open();

// While the sampler draws the progress line on the terminal that standard
// output also is, standard output is fully buffered, so that a run's
// report lines, printed as its clock stops, wait until the line is cleared
// after the run.  Nothing otherwise, or with the sensors off.
void buffer_beside_progress(double sensor_seconds);

// The stream of the report: standard output, or in JSON mode the real
// standard output while the benchmarks' own lines, which would break the
// document, go to /dev/null.  Null, with a line on standard error, when
// that cannot be set up.
std::FILE* open_report(bool json);
