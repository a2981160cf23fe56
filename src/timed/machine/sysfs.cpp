// cpubench-timed: values from /sys and /proc, each with how it was read.
#include "sysfs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diagnostics.h"

std::string sysfs_root() {
  const char* root = std::getenv("CPUBENCH_SYSFS_ROOT");
  return root != nullptr ? root : "";
}

std::string system_path(const std::string& path) { return sysfs_root() + path; }

std::string policy_dir(const std::string& policy) {
  return std::string(kCpufreqDir) + "/" + policy + "/";
}

bool is_missing(int err) { return err == ENOENT || err == ENOTDIR; }

std::string status_of_error(int err) {
  if (is_missing(err)) return "missing";
  return std::string("not readable: ") + std::strerror(err);
}

SystemValue read_system_value(const std::string& path) {
  std::FILE* f = std::fopen(system_path(path).c_str(), "r");
  if (f == nullptr) return {status_of_error(errno), ""};
  char buf[256];
  const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  const bool failed = std::ferror(f) != 0;
  const int err = errno;
  std::fclose(f);
  if (failed) return {status_of_error(err), ""};
  std::string text(buf, n);
  text = text.substr(0, text.find('\n'));
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.pop_back();
  }
  if (text.empty()) return {"no data", ""};
  return {"ok", text};
}

SystemValue read_khz(const std::string& path, long& khz) {
  khz = -1;
  SystemValue v = read_system_value(path);
  if (!v.ok()) return v;
  const std::string& t = v.text;
  if (t.size() > 12 || t.find_first_not_of("0123456789") != std::string::npos ||
      (khz = std::strtol(t.c_str(), nullptr, 10)) <= 0) {
    khz = -1;
    return {"unparseable: " + quoted(t), ""};
  }
  return v;
}
