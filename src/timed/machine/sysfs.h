// cpubench-timed: reading what the kernel says of the machine, under
// /sys and /proc, or under the folder that CPUBENCH_SYSFS_ROOT names (a
// fake tree for tests, which the reports then show).  No read can block or
// run away: a file is opened without blocking (a FIFO would block an
// open), read only when it is a regular file (as every sysfs attribute and
// procfs file is; a device is not), and never past a bound.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The folders of the cpufreq policies, of the thermal zones and of the
// battery, before the root goes in front.
constexpr const char* kCpufreqDir = "/sys/devices/system/cpu/cpufreq";
constexpr const char* kThermalDir = "/sys/class/thermal/";
constexpr const char* kBatteryDir = "/sys/class/power_supply/battery/";

// The folder of one cpufreq policy ("policy4"), with its final slash.
std::string policy_dir(const std::string& policy);

// The folder put in front of every /sys and /proc path, or "" for none.
std::string sysfs_root();

// `path` (absolute, under /sys or /proc) with the root in front.
std::string system_path(const std::string& path);

// The bound of a sysfs value or table: the kernel writes an attribute into
// one page, and no Linux page is larger than 64 KiB (arm64's largest), so
// more than this is no attribute.  A time_in_state of a few dozen
// frequencies takes about 20 bytes a line; related_cpus of 8192 CPUs,
// about 40 KiB.
constexpr std::size_t kSysfsBound = 64 * 1024;

// How a bounded read of one file went.
struct FileRead {
  std::size_t size = 0;    // bytes read
  int err = 0;             // errno of a failed open or read; EISDIR: a folder
  bool irregular = false;  // a FIFO, a device or a socket: not read
  bool too_long = false;   // more than the bound: cut, never to be parsed
  bool ok() const { return err == 0 && !irregular && !too_long; }
};

// Reads the file at `file` (the root already in front) into `buf`, at
// most `size` bytes, with system calls only: the sampler calls it.
FileRead read_file(const char* file, char* buf, std::size_t size);

// How a value or a folder was read, as a code and its detail, for the
// rules to key on: the words are the reports' (report/words.h), so that
// rewording one changes no behaviour.
enum ReadCode {
  READ_OK,
  READ_MISSING,       // nothing at the path
  READ_NO_DATA,       // read, and empty
  READ_NOT_READABLE,  // detail: the reason ("Permission denied", "not a
                      // regular file" for a FIFO or a device)
  READ_UNPARSEABLE,   // detail: the text, quoted ("'abc'"), or "too long"
};

struct ReadStatus {
  ReadCode code = READ_MISSING;
  std::string detail;
  int err = 0;  // the errno of one not readable, else 0
  bool ok() const { return code == READ_OK; }
};

// One value and how it was read; `text` is the first line when the status
// is ok, made UTF-8 (as_utf8) for the reports.
struct SystemValue {
  ReadStatus status;
  std::string text;
  bool ok() const { return status.ok(); }
};

SystemValue read_system_value(const std::string& path);

// The whole of a file, at most `bound` bytes: ok with all of it in `text`
// (perhaps empty), byte for byte, or as above.
SystemValue read_system_file(const std::string& path, std::size_t bound);

// The status of a read that did not give the file: missing, not readable
// (with the reason) or unparseable ("too long").
ReadStatus status_of_read(const FileRead& r);

// Nothing is at the path: the errno of an open that found no file, or
// found a file where the path needs a folder (ENOTDIR).
bool is_missing(int err);

// The status of a path that could not be opened or read, from its errno:
// missing where nothing is there, else not readable, with the reason.
ReadStatus status_of_error(int err);

// The names in the folder at `path` (under /sys or /proc, the root goes in
// front), "." and ".." left out, in the order the file system gives them;
// returns ok, missing or not readable, with no name unless it is ok.  It lists
// with getdents64 itself: a 32-bit build's readdir fails on a file system whose
// inode numbers need 64 bits, and would find none.
ReadStatus list_folder(const std::string& path,
                       std::vector<std::string>& names);

// Those of them that are `prefix` and then a number ("policy4",
// "thermal_zone300"), in the order of their numbers.
ReadStatus list_numbered(const std::string& path, const std::string& prefix,
                         std::vector<std::string>& names);

// A value in kHz, as cpufreq gives it: a positive whole number.  A value
// read but not such a number turns the status to unparseable.
SystemValue read_khz(const std::string& path, long& khz);

// A whole number, negative too (a trip point's m°C, a cooling device's
// max_state), as read_khz reads one; `value` is 0 unless it is ok.
SystemValue read_whole(const std::string& path, long& value);
