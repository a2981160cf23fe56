// cpubench-timed: the machine a report was measured on, read once before
// the runs: each cpufreq policy with its CPUs, governor and maximum
// frequency against the hardware's, the thermal zones, the CPU model, the
// kernel, the battery, and the sysfs root in use.  Every value says how it was
// read.
#pragma once

#include <string>
#include <vector>

#include "cpus.h"
#include "sysfs.h"

struct Policy {
  std::string name;  // "policy4"
  SystemValue cpus;  // related_cpus, as the kernel lists them
  SystemValue governor;
  SystemValue scaling_max;    // kHz: what the governor may ask for
  SystemValue cpuinfo_max;    // kHz: what the hardware can do
  SystemValue scaling_min{};  // kHz: the least the governor may ask for
  long scaling_min_khz = -1;
  long scaling_max_khz = -1;
  long cpuinfo_max_khz = -1;
  // The governor may not reach the hardware's maximum.
  bool capped() const {
    return scaling_max_khz > 0 && cpuinfo_max_khz > 0 &&
           scaling_max_khz < cpuinfo_max_khz;
  }
};

// A thermal zone, as its folder names it ("thermal_zone3"), with its type.
struct Zone {
  std::string name;
  SystemValue type;
};

struct Environment {
  std::string root;  // CPUBENCH_SYSFS_ROOT, or ""
  SystemValue cpu_model;
  SystemValue kernel;
  std::string policies_status;  // "ok", "missing", "not readable: ..."
  std::vector<Policy> policies;
  std::string zones_status;  // of /sys/class/thermal, as policies_status
  std::vector<Zone> zones;
  SystemValue battery_status;
  SystemValue battery_temp;  // tenths of a degree C, as power_supply gives it
};

Environment read_environment();

// A policy's related_cpus ("4 5 6 7") into `cpus`; false when it is
// not such a list.
bool parse_cpu_numbers(const std::string& text, std::vector<int>& cpus);

// The CPUs of `cpus` grouped as the kernel groups them, by cpufreq policy
// (its related_cpus), each with the policy's hardware maximum (-1 when it
// was not read).  Empty when a policy's CPUs cannot be read, or a CPU is in
// none: then the caller groups by maximum frequency.
std::vector<Cluster> policy_clusters(const std::vector<int>& cpus,
                                     const Environment& env);
