// How a read of /sys or /proc went, as a code and its detail, on a fake
// tree under CPUBENCH_SYSFS_ROOT: a missing file, a path under a file, a
// folder, a FIFO, a file this user may not read, one past the bound, an
// empty one, a value that is no number; and a folder listed, missing or
// denied.  Each with the words the reports give it.
#include "sysfs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "words.h"

namespace {

// The user that a read is denied to when this test runs as root, whom no
// permission stops.
constexpr uid_t kNobody = 65534;

struct FakeRoot {
  std::string path;
  FakeRoot() {
    char name[] = "/tmp/sysfs_test.XXXXXX";
    path = mkdtemp(name);
    chmod(path.c_str(), 0755);  // nobody goes through it
    setenv("CPUBENCH_SYSFS_ROOT", path.c_str(), 1);
  }
  ~FakeRoot() {
    unsetenv("CPUBENCH_SYSFS_ROOT");
    std::system(
        ("chmod -R u+rwx '" + path + "'; rm -rf '" + path + "'").c_str());
  }
  // `file` (under /sys) with `text`, its folders made.
  void put(const std::string& file, const std::string& text) const {
    std::system(("mkdir -p \"$(dirname '" + path + file + "')\"").c_str());
    std::ofstream(path + file) << text;
  }
  std::string at(const std::string& file) const { return path + file; }
};

// `read_it` as a user that permissions stop: this one, or nobody in a child
// when this is root.  The child sends the code, the errno and the detail.
ReadStatus as_a_user(const std::function<ReadStatus()>& read_it) {
  if (geteuid() != 0) return read_it();
  int fds[2];
  if (pipe(fds) != 0) return {READ_OK, "no pipe", 0};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(1);
    const ReadStatus s = read_it();
    const std::string out =
        std::to_string(s.code) + " " + std::to_string(s.err) + " " + s.detail;
    _exit(write(fds[1], out.data(), out.size()) ==
                  static_cast<ssize_t>(out.size())
              ? 0
              : 1);
  }
  close(fds[1]);
  std::string got;
  char buf[256];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0)
    got.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return {READ_OK, "the child as nobody failed", 0};
  ReadStatus s;
  const std::size_t a = got.find(' '), b = got.find(' ', a + 1);
  s.code = static_cast<ReadCode>(std::stoi(got.substr(0, a)));
  s.err = std::stoi(got.substr(a + 1, b - a - 1));
  s.detail = got.substr(b + 1);
  return s;
}

TEST(Sysfs, EachReadGivesItsCodeAndDetail) {
  const FakeRoot root;
  const std::string dir = "/sys/devices/system/cpu/cpufreq/policy0/";
  root.put(dir + "scaling_governor", "schedutil\n");
  root.put(dir + "scaling_max_freq", "1804800\n");
  root.put(dir + "cpuinfo_max_freq", "garbage\n");
  root.put(dir + "scaling_min_freq", "0\n");
  root.put(dir + "related_cpus", "");
  root.put(dir + "affected_cpus", " \t\n");
  root.put(dir + "stats/time_in_state", std::string(kSysfsBound + 1, '1'));
  root.put(dir + "scaling_setspeed", "<unsupported>\n");
  chmod(root.at(dir + "scaling_setspeed").c_str(), 0);
  mkfifo(root.at(dir + "scaling_driver").c_str(), 0644);
  root.put(dir + "bios_limit/x", "");  // a folder where a value is read

  struct Case {
    const char* what;
    std::function<ReadStatus()> read;
    ReadCode code;
    std::string detail;
    int err;
    std::string words;
  };
  long khz = 0;
  const auto value = [&](const char* file) {
    return [&dir, file] { return read_system_value(dir + file).status; };
  };
  const auto khz_of = [&](const char* file) {
    return [&dir, &khz, file] { return read_khz(dir + file, khz).status; };
  };
  const Case cases[] = {
      {"a value", value("scaling_governor"), READ_OK, "", 0, "ok"},
      {"kHz", khz_of("scaling_max_freq"), READ_OK, "", 0, "ok"},
      {"no file", value("scaling_cur_freq"), READ_MISSING, "", 0, "missing"},
      {"a path under a file", value("scaling_governor/x"), READ_MISSING, "", 0,
       "missing"},
      {"a folder", value("bios_limit"), READ_NOT_READABLE, "Is a directory",
       EISDIR, "not readable: Is a directory"},
      {"a FIFO, never waited on", value("scaling_driver"), READ_NOT_READABLE,
       "not a regular file", 0, "not readable: not a regular file"},
      {"denied", [&] { return as_a_user(value("scaling_setspeed")); },
       READ_NOT_READABLE, "Permission denied", EACCES,
       "not readable: Permission denied"},
      {"past the bound",
       [&] {
         return read_system_file(dir + "stats/time_in_state", kSysfsBound)
             .status;
       },
       READ_UNPARSEABLE, "too long", 0, "unparseable: too long"},
      {"empty", value("related_cpus"), READ_NO_DATA, "", 0, "no data"},
      {"blank", value("affected_cpus"), READ_NO_DATA, "", 0, "no data"},
      {"kHz that are words", khz_of("cpuinfo_max_freq"), READ_UNPARSEABLE,
       "'garbage'", 0, "unparseable: 'garbage'"},
      {"no kHz", khz_of("scaling_min_freq"), READ_UNPARSEABLE, "'0'", 0,
       "unparseable: '0'"},
  };
  for (const Case& c : cases) {
    const ReadStatus s = c.read();
    EXPECT_EQ(s.code, c.code) << c.what;
    EXPECT_EQ(s.detail, c.detail) << c.what;
    EXPECT_EQ(s.err, c.err) << c.what;
    EXPECT_EQ(s.ok(), c.code == READ_OK) << c.what;
    EXPECT_EQ(read_status_text(s), c.words) << c.what;
  }
}

TEST(Sysfs, AFolderListedMissingOrDenied) {
  const FakeRoot root;
  root.put("/sys/class/thermal/thermal_zone10/temp", "1\n");
  root.put("/sys/class/thermal/thermal_zone2/temp", "1\n");
  root.put("/sys/class/thermal/cooling_device0/cur_state", "0\n");
  std::vector<std::string> names;
  const ReadStatus listed = list_numbered(kThermalDir, "thermal_zone", names);
  EXPECT_TRUE(listed.ok());
  EXPECT_EQ(names,
            (std::vector<std::string>{"thermal_zone2", "thermal_zone10"}));

  EXPECT_EQ(list_folder("/sys/class/power_supply", names).code, READ_MISSING);
  EXPECT_TRUE(names.empty());
  // A file where a folder is: nothing of the kind is there.
  EXPECT_EQ(list_folder("/sys/class/thermal/thermal_zone2/temp", names).code,
            READ_MISSING);

  chmod(root.at("/sys/class/thermal").c_str(), 0);
  const ReadStatus denied = as_a_user([&] {
    std::vector<std::string> none;
    const ReadStatus s = list_numbered(kThermalDir, "thermal_zone", none);
    return none.empty() ? s : ReadStatus{READ_OK, "names given", 0};
  });
  EXPECT_EQ(denied.code, READ_NOT_READABLE);
  EXPECT_EQ(denied.err, EACCES);
  EXPECT_EQ(read_status_text(denied), "not readable: Permission denied");
}

}  // namespace
