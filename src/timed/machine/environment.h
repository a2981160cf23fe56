// cpubench-timed: the machine a report was measured on, read once before
// the runs: each cpufreq policy with its CPUs, governor and maximum
// frequency against the hardware's and the least it may ask for, the
// thermal zones with their trip points, the cooling devices, the CPU
// model, the kernel, the battery, and the sysfs root in use.  Every value says
// how it was read; every text is UTF-8, each byte that was not replaced by
// U+FFFD where it was read, so that both reports show the same text.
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

// One of a zone's trip points (trip_point_2_temp, trip_point_2_type): the
// temperature at which the kernel acts, and how ("passive": it throttles;
// "active": a fan; "hot", "critical": it shuts down).
struct TripPoint {
  int index = 0;     // the N of trip_point_N_temp
  SystemValue temp;  // m°C
  SystemValue type;
  long milli_c = 0;  // when temp is ok
};

// A thermal zone, as its folder names it ("thermal_zone3"), with its type
// and its trip points, read once before the runs: they are settings, not
// readings.
struct Zone {
  std::string name;
  SystemValue type;
  std::vector<TripPoint> trips;  // in the order of their numbers
};

// A cooling device ("cooling_device2"): what it is ("thermal-cpufreq-0",
// "Fan") and the highest state it can be set to; its cur_state is sampled.
struct CoolingDevice {
  std::string name;
  SystemValue type;
  SystemValue max_state;
  long max = -1;  // when max_state is ok
};

struct Environment {
  std::string root;  // CPUBENCH_SYSFS_ROOT, or ""
  SystemValue cpu_model;
  SystemValue kernel;
  ReadStatus policies_status;  // of the policies' folder; missing if none
  std::vector<Policy> policies;
  ReadStatus zones_status;  // of /sys/class/thermal, as policies_status
  std::vector<Zone> zones;
  ReadStatus cooling_status;  // of the cooling devices, as zones_status
  std::vector<CoolingDevice> cooling;
  SystemValue battery_status;
  SystemValue battery_temp;  // tenths of a degree C, as power_supply gives it
};

Environment read_environment();

// A zone's trip points from the names in its folder: each
// trip_point_N_temp, in the order of N (its type read beside it).
std::vector<int> trip_numbers(const std::vector<std::string>& names);

// A policy's related_cpus ("4 5 6 7") into `cpus`; false when it is
// not such a list.
bool parse_cpu_numbers(const std::string& text, std::vector<int>& cpus);

// The CPUs of `cpus` grouped as the kernel groups them, by cpufreq policy
// (its related_cpus), each with the policy's hardware maximum (-1 when it
// was not read).  Empty when a policy's CPUs cannot be read, or a CPU is in
// none: then the caller groups by maximum frequency.
std::vector<Cluster> policy_clusters(const std::vector<int>& cpus,
                                     const Environment& env);
