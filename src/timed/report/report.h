// cpubench-timed's reports of a set of runs: text, or one JSON document.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cpus.h"
#include "environment.h"
#include "options.h"
#include "run.h"
#include "sampler.h"

struct TimedReport {
  const TimedOptions& options;
  const std::vector<TimedRun>& runs;
  std::vector<int> cpus;  // --cpu, or empty
  int copies = 0;         // copies at once, or 0
  int signal = 0;         // the signal that interrupted the runs, or 0
  MaxKhz max_khz = cpu_max_khz;
  const Environment* environment = nullptr;  // read before the runs
  const SensorSeries* sensors = nullptr;     // sampled during them
  double origin = 0.0;  // the time axis's zero, in monotonic seconds
};

// The clusters of the report's CPUs: by cpufreq policy where the kernel
// tells them, else by maximum frequency.
std::vector<Cluster> clusters_for(const TimedReport& report);

// A text from the machine (a zone's type, the CPU model) with every
// control byte as JSON writes it, "\u001b", so that neither report passes
// one to a terminal; and a backslash before each byte of `also`.
std::string escape_control_bytes(const std::string& text,
                                 const char* also = "");

void print_timed_summary(std::FILE* out, const TimedReport& report);
void print_timed_json(std::FILE* out, const TimedReport& report);
