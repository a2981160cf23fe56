// cpubench-timed: the CPUs it may run on, pinning to one, and how the
// system groups them.
#pragma once

#include <string>
#include <vector>

// The CPUs this process may run on, in ascending order.
std::vector<int> allowed_cpus();

// `text` is "all", or CPUs and ranges separated by commas ("0", "0,2",
// "4-7"), each in `allowed`.  Returns an empty string and fills `cpus`
// (ascending, no repeats), or the problem.
std::string parse_cpu_list(const std::string& text,
                           const std::vector<int>& allowed,
                           std::vector<int>& cpus);

// "0-3,6": a list of CPUs, ranges joined.
std::string cpu_names(const std::vector<int>& cpus);

bool pin_to_cpu(int cpu);  // this process, to that CPU alone
int current_cpu();         // the CPU this thread runs on now, or -1

// The maximum frequency of a CPU in kHz, or -1 when it cannot be read.
long cpu_max_khz(int cpu);
using MaxKhz = long (*)(int cpu);

// CPUs of the same maximum frequency.  Empty when a frequency cannot be
// read: then nothing is grouped.
struct Cluster {
  long max_khz;
  std::vector<int> cpus;
  std::string policy = "";  // the cpufreq policy, when the kernel grouped them
};
std::vector<Cluster> clusters_of(const std::vector<int>& cpus,
                                 MaxKhz max_khz = cpu_max_khz);
