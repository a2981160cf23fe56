// cpubench-timed --sweep: the cpufreq files a sweep writes, read before
// its first write and written back, as they were, on every way out.  A
// policy left pinned at its lowest step cripples the device until a
// reboot, and one left at its highest runs it hot.
#pragma once

#include <string>
#include <vector>

// How a sweep sets a policy's clock: both limits at the step, or the
// userspace governor and its scaling_setspeed.
enum SetMethod { SET_BY_LIMITS, SET_BY_SETSPEED };

// "scaling_min_freq and scaling_max_freq", "userspace and scaling_setspeed".
const char* set_method_name(SetMethod method);

// One file and its text as read, to the byte; `path` has the root in
// front.  A file the policy does not have keeps an empty path.
struct SavedFile {
  std::string path;
  std::string found;
  bool read = false;
};

// The settings of one policy that a sweep may write, and which of them it
// does write with its method.
struct SavedPolicy {
  std::string policy;  // "policy4"
  SetMethod method = SET_BY_LIMITS;
  SavedFile governor, min, max, setspeed;
};

// Reads every setting of `policy` before anything is written; `problem` is
// the file that could not be read, or "".
SavedPolicy save_policy(const std::string& policy, SetMethod method,
                        std::string& problem);

// The files that `method` writes: governor and setspeed, or min and max.
std::vector<const SavedFile*> files_written(const SavedPolicy& p);

// The files of `saved` this process may not write, by access(2): a sweep
// touches nothing unless it can put everything back.
std::vector<std::string> unwritable(const std::vector<SavedPolicy>& saved);

// The order of the two writes that take a policy's limits to (min, max)
// from a maximum of `cur_max` (-1: not read), each write accepted where it
// lands: the kernel refuses a minimum above the current maximum, and a
// maximum below the current minimum.  True: the minimum first.
bool minimum_first(long cur_max, long min);

// Writes `text` to the file at `path` (the root in front) with system
// calls only, as the guardian does after its parent died; 0 or the errno.
int write_file(const std::string& path, const std::string& text);

// What putting one file back did: restored, or failed, with the reason in
// the detail ("Permission denied", or what it reads after: "reads 1200000
// after").
enum RestoreCode { RESTORE_DONE, RESTORE_FAILED };

struct RestoredFile {
  std::string path;
  std::string value;  // the text written back, without its line end
  RestoreCode status = RESTORE_DONE;
  std::string detail;
  bool ok() const { return status == RESTORE_DONE; }
};

// Puts back every file that the method of each policy writes, the limits
// in an order the kernel accepts, each written again where the other's
// write moved it; a setspeed only where the governor was userspace (it is
// "<unsupported>" otherwise, and not a value to write).
std::vector<RestoredFile> restore_policies(
    const std::vector<SavedPolicy>& saved);

// For a restore that failed: "cpubench-timed: could not put back PATH
// (why): write VALUE to it by hand, as root: echo VALUE > PATH".
std::string restore_failure_line(const RestoredFile& r);
