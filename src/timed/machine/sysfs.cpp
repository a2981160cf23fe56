// cpubench-timed: values from /sys and /proc, each with how it was read.
#include "sysfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "diagnostics.h"
#include "utf8.h"

std::string sysfs_root() {
  const char* root = std::getenv("CPUBENCH_SYSFS_ROOT");
  return root != nullptr ? root : "";
}

std::string system_path(const std::string& path) { return sysfs_root() + path; }

std::string policy_dir(const std::string& policy) {
  return std::string(kCpufreqDir) + "/" + policy + "/";
}

bool is_missing(int err) { return err == ENOENT || err == ENOTDIR; }

ReadStatus status_of_error(int err) {
  if (is_missing(err)) return {READ_MISSING, "", 0};
  return {READ_NOT_READABLE, std::strerror(err), err};
}

ReadStatus status_of_read(const FileRead& r) {
  if (r.irregular) return {READ_NOT_READABLE, "not a regular file", 0};
  if (r.err != 0) return status_of_error(r.err);
  if (r.too_long) return {READ_UNPARSEABLE, "too long", 0};
  return {READ_OK, "", 0};
}

namespace {

// The file, opened for reading if it is a regular file, or -1 with why
// not in `r`.  O_NONBLOCK: opening a FIFO waits for a writer otherwise;
// O_NOCTTY: a terminal never becomes this process's.
int open_regular(const char* file, FileRead& r) {
  const int fd = open(file, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    r.err = errno;
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    r.err = errno;
  } else if (S_ISDIR(st.st_mode)) {
    r.err = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    r.irregular = true;
  } else {
    return fd;
  }
  close(fd);
  return -1;
}

// Reads into buf[r.size, size) until the end of the file or the buffer is
// full; false on a failed read.
bool read_more(int fd, char* buf, std::size_t size, FileRead& r) {
  while (r.size < size) {
    const ssize_t n = read(fd, buf + r.size, size - r.size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      r.err = errno;
      return false;
    }
    if (n == 0) return true;
    r.size += static_cast<std::size_t>(n);
  }
  return true;
}

// After `size` bytes: whether the file goes on.
void check_end(int fd, FileRead& r) {
  char extra;
  ssize_t n;
  while ((n = read(fd, &extra, 1)) < 0 && errno == EINTR) {
  }
  if (n < 0) r.err = errno;
  if (n > 0) r.too_long = true;
}

}  // namespace

FileRead read_file(const char* file, char* buf, std::size_t size) {
  FileRead r;
  const int fd = open_regular(file, r);
  if (fd < 0) return r;
  if (read_more(fd, buf, size, r) && r.size == size) check_end(fd, r);
  close(fd);
  return r;
}

SystemValue read_system_file(const std::string& path, std::size_t bound) {
  FileRead r;
  const int fd = open_regular(system_path(path).c_str(), r);
  if (fd < 0) return {status_of_read(r), ""};
  // Grown as the file goes on: most files are a line, cpuinfo is large.
  std::string text;
  bool read_ok = true;
  while (read_ok && r.size == text.size() && text.size() < bound) {
    text.resize(std::min(bound, std::max<std::size_t>(4096, 2 * text.size())));
    read_ok = read_more(fd, &text[0], text.size(), r);
  }
  if (read_ok && r.size == bound) check_end(fd, r);
  close(fd);
  if (!r.ok()) return {status_of_read(r), ""};
  text.resize(r.size);
  return {{READ_OK, "", 0}, text};
}

namespace {

// The first line of the file, as it stands.
SystemValue first_line(const std::string& path) {
  SystemValue v = read_system_file(path, kSysfsBound);
  if (!v.ok()) return v;
  std::string& text = v.text;
  text = text.substr(0, text.find('\n'));
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.pop_back();
  }
  if (text.empty()) return {{READ_NO_DATA, "", 0}, ""};
  return v;
}

}  // namespace

SystemValue read_system_value(const std::string& path) {
  SystemValue v = first_line(path);
  v.text = as_utf8(v.text);
  return v;
}

namespace {

// An entry as getdents64 gives it, whatever the size of this build's
// ino_t and off_t.
struct Dirent64 {
  std::uint64_t ino;
  std::int64_t off;
  unsigned short reclen;
  unsigned char type;
  char name[1];
};

// `name` is `prefix` and then a number without a leading zero; it goes
// into `number`.
bool numbered(const char* name, const std::string& prefix, long& number) {
  if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) return false;
  const char* digits = name + prefix.size();
  const std::size_t n = std::strlen(digits);
  if (n == 0 || n > 9 || std::strspn(digits, "0123456789") != n ||
      (digits[0] == '0' && n > 1)) {
    return false;
  }
  number = std::strtol(digits, nullptr, 10);
  return true;
}

}  // namespace

ReadStatus list_folder(const std::string& path,
                       std::vector<std::string>& names) {
  names.clear();
  const int fd = open(system_path(path).c_str(),
                      O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return status_of_error(errno);
  alignas(8) char buf[8192];
  int err = 0;
  while (true) {
    const long n = syscall(SYS_getdents64, fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    for (long at = 0; at < n;) {
      const Dirent64* d = reinterpret_cast<const Dirent64*>(buf + at);
      const std::string name = d->name;
      if (name != "." && name != "..") names.push_back(name);
      at += d->reclen;
    }
  }
  close(fd);
  if (err != 0) {
    names.clear();
    return status_of_error(err);
  }
  return {READ_OK, "", 0};
}

ReadStatus list_numbered(const std::string& path, const std::string& prefix,
                         std::vector<std::string>& names) {
  std::vector<std::string> all;
  const ReadStatus status = list_folder(path, all);
  std::vector<std::pair<long, std::string>> found;
  for (const std::string& name : all) {
    long number = 0;
    if (numbered(name.c_str(), prefix, number))
      found.emplace_back(number, name);
  }
  std::sort(found.begin(), found.end());
  names.clear();
  for (const auto& f : found) names.push_back(f.second);
  return status;
}

SystemValue read_khz(const std::string& path, long& khz) {
  khz = -1;
  SystemValue v = first_line(path);
  if (!v.ok()) return v;
  const std::string& t = v.text;
  if (t.size() > 12 || t.find_first_not_of("0123456789") != std::string::npos ||
      (khz = std::strtol(t.c_str(), nullptr, 10)) <= 0) {
    khz = -1;
    return {{READ_UNPARSEABLE, quoted(t), 0}, ""};
  }
  return v;
}

SystemValue read_whole(const std::string& path, long& value) {
  value = 0;
  SystemValue v = first_line(path);
  if (!v.ok()) return v;
  const std::string& t = v.text;
  const std::size_t digits = t.size() - (!t.empty() && t[0] == '-' ? 1 : 0);
  if (digits == 0 || digits > 12 ||
      t.find_first_not_of("0123456789", t.size() - digits) != std::string::npos)
    return {{READ_UNPARSEABLE, quoted(t), 0}, ""};
  value = std::strtol(t.c_str(), nullptr, 10);
  return v;
}
