// cpubench-timed --sweep: the settings read before the first write and
// put back after the last.
#include "settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "run_settings.h"
#include "sysfs.h"
#include "words.h"

namespace {

SavedFile save_file(const std::string& path, std::string& problem) {
  SavedFile f;
  f.path = system_path(path);
  const SystemValue v = read_system_file(path, kSysfsBound);
  f.read = v.ok();
  if (f.read) {
    f.found = v.text;
  } else if (problem.empty()) {
    problem = f.path + ": " + read_status_text(v.status);
  }
  return f;
}

// The first line of a text, as a value to write back.
std::string value_of(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

bool is_whole_number(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == text.npos;
}

long khz_of(const std::string& text) {
  const std::string v = value_of(text);
  return is_whole_number(v) && v.size() < 10
             ? std::strtol(v.c_str(), nullptr, 10)
             : -1;
}

// The file's text now, read with system calls only.
std::string read_now(const std::string& path, int& err) {
  char buf[256];
  FileRead r = read_file(path.c_str(), buf, sizeof buf);
  err = r.ok() ? 0 : (r.err != 0 ? r.err : EIO);
  return r.ok() ? std::string(buf, r.size) : std::string();
}

RestoredFile restore_file(const SavedFile& f) {
  RestoredFile r{f.path, value_of(f.found), RESTORE_DONE, ""};
  const int err = write_file(f.path, f.found);
  if (err != 0) {
    r.status = RESTORE_FAILED;
    r.detail = std::strerror(err);
    return r;
  }
  int read_err = 0;
  const std::string now = read_now(f.path, read_err);
  if (read_err != 0) {
    r.status = RESTORE_FAILED;
    r.detail = std::string("not readable after: ") + std::strerror(read_err);
  } else if (value_of(now) != r.value) {
    r.status = RESTORE_FAILED;
    r.detail = "reads " + value_of(now) + " after";
  }
  return r;
}

void restore_limits(const SavedPolicy& p, std::vector<RestoredFile>& out) {
  int err = 0;
  const bool min_first =
      minimum_first(khz_of(read_now(p.max.path, err)), khz_of(p.min.found));
  const SavedFile& first = min_first ? p.min : p.max;
  const SavedFile& second = min_first ? p.max : p.min;
  RestoredFile a = restore_file(first);
  const RestoredFile b = restore_file(second);
  // The second write may have moved the first (a kernel that clamps the
  // other limit): once more, now that both are in range.
  if (!a.ok() && b.ok()) a = restore_file(first);
  out.push_back(min_first ? a : b);
  out.push_back(min_first ? b : a);
}

}  // namespace

const char* set_method_name(SetMethod method) {
  return method == SET_BY_SETSPEED ? "userspace and scaling_setspeed"
                                   : "scaling_min_freq and scaling_max_freq";
}

SavedPolicy save_policy(const std::string& policy, SetMethod method,
                        std::string& problem) {
  const std::string dir = policy_dir(policy);
  SavedPolicy p;
  p.policy = policy;
  p.method = method;
  p.governor = save_file(dir + "scaling_governor", problem);
  p.min = save_file(dir + "scaling_min_freq", problem);
  p.max = save_file(dir + "scaling_max_freq", problem);
  if (method == SET_BY_SETSPEED) {
    p.setspeed = save_file(dir + "scaling_setspeed", problem);
  }
  return p;
}

std::vector<const SavedFile*> files_written(const SavedPolicy& p) {
  if (p.method == SET_BY_SETSPEED) return {&p.governor, &p.setspeed};
  return {&p.min, &p.max};
}

std::vector<std::string> unwritable(const std::vector<SavedPolicy>& saved) {
  std::vector<std::string> files;
  for (const SavedPolicy& p : saved) {
    for (const SavedFile* f : files_written(p)) {
      if (access(f->path.c_str(), W_OK) != 0) files.push_back(f->path);
    }
  }
  return files;
}

bool minimum_first(long cur_max, long min) {
  // A minimum at or below the current maximum is accepted now, and then
  // any maximum at or above it; otherwise the maximum must rise first.
  return cur_max < 0 || min <= cur_max;
}

int write_file(const std::string& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno;
  int err = 0;
  // sysfs takes a value in one write; a short one is a refusal.
  const ssize_t n = write(fd, text.data(), text.size());
  if (n < 0) {
    err = errno;
  } else if (static_cast<std::size_t>(n) != text.size()) {
    err = EIO;
  }
  if (close(fd) != 0 && err == 0) err = errno;
  return err;
}

std::vector<RestoredFile> restore_policies(
    const std::vector<SavedPolicy>& saved) {
  std::vector<RestoredFile> out;
  for (const SavedPolicy& p : saved) {
    if (p.method == SET_BY_LIMITS) {
      restore_limits(p, out);
      continue;
    }
    out.push_back(restore_file(p.governor));
    if (value_of(p.governor.found) == "userspace" &&
        is_whole_number(value_of(p.setspeed.found))) {
      out.push_back(restore_file(p.setspeed));
    }
  }
  return out;
}

std::string restore_failure_line(const RestoredFile& r) {
  return std::string(kProgram) + ": could not put back " + r.path + " (" +
         r.detail + "): write " + r.value + " to it by hand, as root: echo " +
         r.value + " > " + r.path;
}
