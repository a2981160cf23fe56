// cpubench-timed: the sampler, a child process that reads the sensors on a
// grid of monotonic time while the runs go on.  getrusage(RUSAGE_SELF)
// counts every thread of this process but no child, so the runs do not pay
// for it.  It writes its samples to memory shared with this process, which
// reads them once it has stopped the sampler, after the runs.  On a
// terminal it also draws the progress line of the current run.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "sensors.h"

// Whether the sampler ran: off, ok, it could not start (detail: the
// reason), or it stopped before the program stopped it, or would not stop
// (detail: why, "killed by signal 9 (SIGKILL)"), and its samples end
// there.
enum SamplerCode {
  SAMPLER_OFF,
  SAMPLER_OK,
  SAMPLER_CANNOT_START,
  SAMPLER_STOPPED
};

struct SamplerStatus {
  SamplerCode code = SAMPLER_OFF;
  std::string detail;
};

// Every sample of the sensors, on the time axis that the runs' timelines
// share.
struct SensorSeries {
  SamplerStatus status;
  double interval = 0.0;  // seconds between samples at the end
  int cpu = -1;           // the CPU the sampler was pinned to, or -1
  std::vector<SensorSource> sources;
  std::vector<double> t;  // each sample's time, once all its reads were done
  std::vector<SensorReading> readings;  // sample by sample, source by source
  const SensorReading& at(std::size_t sample, std::size_t source) const {
    return readings[sample * sources.size() + source];
  }
};

// The CPU for the sampler: the lowest of `allowed` that is not measured,
// or -1 when every one is.
int sampler_cpu(const std::vector<int>& allowed,
                const std::vector<int>& measured);

// Starts the sampler over `sources`, sampling every `interval` seconds on
// the grid of the time axis, pinned to `cpu` unless it is -1, keeping at
// most `capacity` samples (when full it keeps every second one and samples
// half as often).  With `progress` it draws the progress line on standard
// error.  The status of the series it will give says whether it started.
void start_sampler(const std::vector<SensorSource>& sources, double interval,
                   int cpu, std::size_t capacity, bool progress);

// Outside any timed region: the run that starts, as the progress line
// names it ("Whetstone run 2 of 3"; the line is drawn until the run ends),
// and the run that ended, with its rate as the line shows it ("1234.56
// MIPS"), or "" for none.
void sampler_run_starts(const std::string& run, double seconds, int copies);
void sampler_run_ends(const std::string& rate);

// Before anything else is written to the terminal while a run goes on (a
// message of this process or of a copy, or the end of the program): the
// progress line stops and is cleared, until the next run starts.  Safe in
// a signal handler.
void hide_progress();

// Stops the sampler and gives its samples: it is asked to (it takes a last
// sample and ends), waited for within a bound, and killed past it.  It
// also ends with this process, however that ends.
SensorSeries stop_sampler();

// The sampler ran, to the end or until it stopped: its samples stand.
bool sampled(const SensorSeries& s);

// Keeps every second of `count` samples (times `t`, and `sources`
// readings each), in place; returns how many are left.  `moved`, if not
// null, counts the slots rewritten so far, each once it is whole.
std::size_t thin_samples(double* t, SensorReading* readings, std::size_t count,
                         std::size_t sources,
                         std::atomic<int>* moved = nullptr);

// How many of the first samples have finite times in increasing order: the
// samples that can be used.
std::size_t ordered_samples(const double* t, std::size_t count);

// The bytes of one sample, for sizing: its time and its readings.
std::size_t sample_bytes(std::size_t sources);
