// cpubench-timed: the provenance of a result.
#include "provenance.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "sensors.h"
#include "sha256.h"
#include "utf8.h"

namespace {

constexpr const char* kPowerSupplies = "/sys/class/power_supply";

// The device tree ends its strings with a zero byte, not a line end.
SystemValue device_tree_text(const std::string& path) {
  SystemValue v = read_system_value(path);
  if (!v.ok()) return v;
  // Without a zero byte, find gives npos and substr keeps the whole text.
  v.text = v.text.substr(0, v.text.find('\0'));
  if (v.text.empty()) return {{READ_NO_DATA, "", 0}, ""};
  return v;
}

// The monotonic clock does not jump when the wall clock is set, so a deadline built on it keeps
// its length.
double monotonic_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// Waits for `pid` until `deadline` (monotonic ms); kills it then.
// Returns its wait status, or -1 when it had to be killed.
int wait_until(pid_t pid, double deadline) {
  int status = 0;
  for (;;) {
    const pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid) return status;
    // An error such as ECHILD means there is no child left to wait for. The 0 returned reads as a
    // normal exit, so command_output goes on to judge the text it got.
    if (got < 0 && errno != EINTR) return 0;
    if (monotonic_ms() >= deadline) {
      kill(pid, SIGKILL);
      // The blocking wait after the kill reaps the child, which would otherwise stay as a zombie.
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return -1;
    }
    const timespec pause{0, 2000000};
    nanosleep(&pause, nullptr);
  }
}

}  // namespace

SystemValue file_sha256(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {status_of_error(errno), ""};
  Sha256 h;
  sha256_start(h);
  // Being static, the buffer takes no stack, but two threads must not hash at the same time.
  static char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // errno is saved first, because close may overwrite it.
      const int err = errno;
      close(fd);
      return {status_of_error(err), ""};
    }
    if (n == 0) break;
    sha256_add(h, buf, static_cast<std::size_t>(n));
  }
  close(fd);
  return {{READ_OK, "", 0}, sha256_hex(h)};
}

SystemValue command_output(const std::string& program, const std::string& arg,
                           int timeout_ms) {
  // Checked before the fork, so a missing program is reported by its errno; a failed exec in the
  // child would show up only as exit status 127.
  if (access(program.c_str(), X_OK) != 0) return {status_of_error(errno), ""};
  int fds[2];
  // O_CLOEXEC closes both ends at the exec. The copy that dup2 makes on standard output does not
  // carry the flag, so it stays open for the program.
  if (pipe2(fds, O_CLOEXEC) != 0) return {status_of_error(errno), ""};
  const pid_t pid = fork();
  if (pid < 0) {
    const int err = errno;
    close(fds[0]);
    close(fds[1]);
    return {status_of_error(err), ""};
  }
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(fds[1], STDOUT_FILENO);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      dup2(null, STDERR_FILENO);
    }
    execl(program.c_str(), program.c_str(), arg.c_str(),
          static_cast<char*>(nullptr));
    // _exit leaves the parent's exit handlers unrun and its copied stdio buffers unflushed.
    _exit(127);
  }
  // While the parent held its own write end, read would never see the end of the output and the
  // loop would run to the deadline.
  close(fds[1]);
  const double deadline = monotonic_ms() + timeout_ms;
  std::string out;
  bool late = false;
  for (;;) {
    const double left = deadline - monotonic_ms();
    if (left <= 0) {
      late = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    // The cast rounds down, so with 0.4 ms left poll would get 0 and the loop would spin; adding 1
    // makes it wait.
    const int ready = poll(&p, 1, static_cast<int>(left) + 1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char buf[512];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Past 4096 bytes the output is still read but thrown away, so the program does not block on a
    // full pipe.
    if (out.size() < 4096) out.append(buf, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  // A late program gets deadline 0, long past, so it is killed unless it has already ended. One
  // that closed its output in time has the rest of the time to exit.
  const int status = wait_until(pid, late ? 0.0 : deadline);
  // For 2000 ms, to_string gives "2.000000", cut to "2.0".
  const std::string seconds = std::to_string(timeout_ms / 1000.0).substr(0, 3);
  if (late || status < 0) {
    return {{READ_NOT_READABLE, "no answer within " + seconds + " s", 0}, ""};
  }
  if (WIFSIGNALED(status)) {
    return {{READ_NOT_READABLE,
             "ended by signal " + std::to_string(WTERMSIG(status)), 0},
            ""};
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    return {{READ_NOT_READABLE,
             "exit status " + std::to_string(WEXITSTATUS(status)), 0},
            ""};
  }
  out = out.substr(0, out.find('\n'));
  while (!out.empty() && (out.back() == ' ' || out.back() == '\r')) {
    out.pop_back();
  }
  // The cut counts bytes and comes before as_utf8, so a character split by it is still turned into
  // valid UTF-8.
  if (out.size() > 255) out.resize(255);
  if (out.empty()) return {{READ_NO_DATA, "", 0}, ""};
  return {{READ_OK, "", 0}, as_utf8(out)};
}

Charger charger_state(const Provenance& p) {
  // No folder of supplies at all: a machine on the mains, or a container.
  if (p.power_supplies_status.code == READ_MISSING) return CHARGER_NONE;
  // One supply online settles the answer even if others failed. Otherwise each must read exactly
  // "0": {"0", "0"} gives CHARGER_OFF, while "0" beside an unreadable one gives CHARGER_NOT_KNOWN.
  bool all_read = p.power_supplies_status.ok();
  for (const PowerSupply& s : p.power_supplies) {
    if (s.online.ok() && s.online.text == "1") return CHARGER_ON;
    if (!s.online.ok() || s.online.text != "0") all_read = false;
  }
  if (!all_read) return CHARGER_NOT_KNOWN;
  return p.power_supplies.empty() ? CHARGER_NONE : CHARGER_OFF;
}

Provenance read_provenance(const Environment& env) {
  Provenance p;
  // The binary itself, never a fake tree's: the hash says what ran.
  p.binary_sha256 = file_sha256("/proc/self/exe");
  p.device_model = device_tree_text("/proc/device-tree/model");
  const std::string getprop = system_path(kGetprop);
  p.product_manufacturer =
      command_output(getprop, "ro.product.manufacturer", kGetpropTimeoutMs);
  p.product_model =
      command_output(getprop, "ro.product.model", kGetpropTimeoutMs);

  std::vector<std::string> names;
  p.power_supplies_status = list_folder(kPowerSupplies, names);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string file =
        std::string(kPowerSupplies) + "/" + name + "/online";
    const SystemValue online = read_system_value(file);
    // A supply without the file (a battery) says nothing of a charger.
    if (online.status.code == READ_MISSING) continue;
    p.power_supplies.push_back({as_utf8(name), online});
  }

  for (const SensorSource& s : sensor_sources(env)) {
    if (s.kind != SENSOR_ZONE_MILLI_C && s.kind != SENSOR_BATTERY_TENTHS_C)
      continue;
    const SensorReading r = read_sensor(s);
    StartTemperature t;
    t.kind = s.kind;
    t.name = s.name;
    t.type = s.type;
    t.path = s.path;
    t.unit =
        s.kind == SENSOR_ZONE_MILLI_C ? "millidegree C" : "tenth of a degree C";
    t.reading = r;
    t.valued = r.valued;
    // The cast loses nothing: parse_sensor holds both of these kinds to 32 bits. The value means
    // something only when `valued` is set.
    t.value = static_cast<long>(r.value);
    p.temperatures.push_back(t);
  }
  return p;
}
