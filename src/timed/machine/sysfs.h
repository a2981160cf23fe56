// cpubench-timed: reading what the kernel says of the machine, under
// /sys and /proc, or under the folder that CPUBENCH_SYSFS_ROOT names (a
// fake tree for tests, which the reports then show).
#pragma once

#include <string>

// The folders of the cpufreq policies and of the battery, before the root
// goes in front.
constexpr const char* kCpufreqDir = "/sys/devices/system/cpu/cpufreq";
constexpr const char* kBatteryDir = "/sys/class/power_supply/battery/";

// The folder of one cpufreq policy ("policy4"), with its final slash.
std::string policy_dir(const std::string& policy);

// The folder put in front of every /sys and /proc path, or "" for none.
std::string sysfs_root();

// `path` (absolute, under /sys or /proc) with the root in front.
std::string system_path(const std::string& path);

// One value and how it was read: status "ok", "missing", "no data",
// "not readable: <reason>" or "unparseable: '<text>'"; `text` is the first
// line when the status is ok.
struct SystemValue {
  std::string status;
  std::string text;
  bool ok() const { return status == "ok"; }
};

SystemValue read_system_value(const std::string& path);

// Nothing is at the path: the errno of an open that found no file.
bool is_missing(int err);

// The status of a path that could not be opened or read, from its errno:
// "missing" where nothing is there, else "not readable: <reason>".
std::string status_of_error(int err);

// A value in kHz, as cpufreq gives it: a positive whole number.  A value
// read but not such a number turns the status to unparseable.
SystemValue read_khz(const std::string& path, long& khz);
