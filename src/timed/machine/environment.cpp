// cpubench-timed: the environment of a report.
#include "environment.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "diagnostics.h"
#include "utf8.h"

namespace {

// The most of /proc/cpuinfo that is read: x86 gives about 1.4 KiB a CPU
// (20855 bytes for 15 CPUs on the development machine), ARM a few hundred
// bytes, so 16 MiB holds 8192 CPUs, the most a Linux kernel is built for,
// at 2 KiB each.
constexpr std::size_t kCpuinfoBound = 16u << 20;

// The CPU model: x86's "model name", or ARM's "Hardware" or "Processor".
SystemValue cpu_model() {
  const SystemValue file = read_system_file("/proc/cpuinfo", kCpuinfoBound);
  if (!file.ok()) return file;
  // Starts as "no data", so a file that was read but holds none of the three keys is told apart
  // from one that could not be read, whose status was returned above.
  SystemValue found{{READ_NO_DATA, "", 0}, ""};
  std::size_t at = 0;
  while (at < file.text.size()) {
    std::size_t end = file.text.find('\n', at);
    if (end == std::string::npos) end = file.text.size();
    const std::string s = file.text.substr(at, end - at);
    at = end + 1;
    const std::size_t colon = s.find(':');
    if (colon == std::string::npos) continue;
    std::string key = s.substr(0, colon);
    // The kernel pads keys before the colon, as in "model name\t: ...", so the key matches only
    // once its trailing blanks are gone.
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) {
      key.pop_back();
    }
    if (key != "model name" && key != "Hardware" && key != "Processor")
      continue;
    std::string value = s.substr(colon + 1);
    // For a value of nothing but blanks, find_first_not_of gives npos and the erase empties the
    // string. The line is then skipped and an earlier find is kept.
    value.erase(0, value.find_first_not_of(" \t"));
    if (value.empty()) continue;
    found.status = {READ_OK, "", 0};
    found.text = as_utf8(value);
    // The other two keys do not end the loop, so a later match replaces an earlier one:
    // "Processor" followed by "Hardware" ends as the Hardware value.
    if (key == "Hardware") break;  // the phone's SoC says most
  }
  return found;
}

}  // namespace

std::vector<int> trip_numbers(const std::vector<std::string>& names) {
  const std::string head = "trip_point_", tail = "_temp";
  std::vector<int> out;
  for (const std::string& n : names) {
    // Demanding more than both lengths together leaves at least one character for the number. It
    // turns away "trip_point_temp" (15 characters against 11 + 5), where head and tail would share
    // an underscore, and keeps the subtractions below from wrapping.
    if (n.size() <= head.size() + tail.size() ||
        n.compare(0, head.size(), head) != 0 ||
        n.compare(n.size() - tail.size(), tail.size(), tail) != 0)
      continue;
    const std::string digits =
        n.substr(head.size(), n.size() - head.size() - tail.size());
    // Six digits at most keep atoi within an int.
    if (digits.size() > 6 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      continue;
    out.push_back(std::atoi(digits.c_str()));
  }
  // Sorted as numbers, so that 2 comes before 10; folder names sorted as text would put 10 first.
  std::sort(out.begin(), out.end());
  return out;
}

// Numbers are appended to what `cpus` already holds, and those before a bad one stay there on
// false, so a caller must drop the list then. An empty text gives true and adds nothing.
bool parse_cpu_numbers(const std::string& text, std::vector<int>& cpus) {
  // CPU numbers apart by spaces, as the kernel writes them.
  const char* at = text.c_str();
  while (*at != '\0') {
    char* end = nullptr;
    const long cpu = std::strtol(at, &end, 10);
    // A number must end at a space or the end of the text, so the range form "0-3" fails at its
    // '-'. A number too big for a long is clamped by strtol and then fails the CPU_SETSIZE bound.
    if (end == at || cpu < 0 || cpu >= CPU_SETSIZE ||
        (*end != ' ' && *end != '\0')) {
      return false;
    }
    cpus.push_back(static_cast<int>(cpu));
    at = end;
    while (*at == ' ') ++at;
  }
  return true;
}

std::vector<Cluster> policy_clusters(const std::vector<int>& cpus,
                                     const Environment& env) {
  std::vector<Cluster> out;
  for (const Policy& p : env.policies) {
    std::vector<int> related;
    if (!p.cpus.ok() || !parse_cpu_numbers(p.cpus.text, related)) return {};
    Cluster c{p.cpuinfo_max_khz, {}, p.name};
    for (int cpu : related) {
      // A policy may name CPUs the caller did not ask about. They are dropped, and a policy left
      // with none makes no cluster.
      if (std::find(cpus.begin(), cpus.end(), cpu) != cpus.end()) {
        c.cpus.push_back(cpu);
      }
    }
    std::sort(c.cpus.begin(), c.cpus.end());
    if (!c.cpus.empty()) out.push_back(c);
  }
  // Comparing counts finds a CPU that no policy claimed: with CPUs 0 to 7 and policies holding 0-3
  // and 4-6, 7 is not 8 and the result is empty. This relies on `cpus` having no duplicates, since
  // {4, 4} would count one against two.
  std::size_t grouped = 0;
  for (const Cluster& c : out) grouped += c.cpus.size();
  if (grouped != cpus.size()) return {};
  return out;
}

Environment read_environment() {
  Environment env;
  env.root = as_utf8(sysfs_root());
  env.cpu_model = cpu_model();
  env.kernel = read_system_value("/proc/sys/kernel/osrelease");
  std::vector<std::string> names;
  env.policies_status = list_numbered(kCpufreqDir, "policy", names);
  // A folder that lists well but has no policy in it is reported as missing, so a reader of the
  // status need not check the list as well. Zones and cooling devices follow the same rule.
  if (env.policies_status.ok() && names.empty())
    env.policies_status = {READ_MISSING, "", 0};
  for (const std::string& name : names) {
    const std::string dir = policy_dir(name);
    Policy p;
    p.name = name;
    p.cpus = read_system_value(dir + "related_cpus");
    p.governor = read_system_value(dir + "scaling_governor");
    p.scaling_min = read_khz(dir + "scaling_min_freq", p.scaling_min_khz);
    p.scaling_max = read_khz(dir + "scaling_max_freq", p.scaling_max_khz);
    p.cpuinfo_max = read_khz(dir + "cpuinfo_max_freq", p.cpuinfo_max_khz);
    env.policies.push_back(p);
  }
  env.zones_status = list_numbered(kThermalDir, "thermal_zone", names);
  if (env.zones_status.ok() && names.empty())
    env.zones_status = {READ_MISSING, "", 0};
  for (const std::string& name : names) {
    const std::string dir = std::string(kThermalDir) + name + "/";
    Zone z{name, read_system_value(dir + "type"), {}};
    std::vector<std::string> files;
    // A zone whose folder cannot be listed is still kept, with no trip points.
    if (list_folder(dir, files).ok()) {
      for (int n : trip_numbers(files)) {
        const std::string trip = dir + "trip_point_" + std::to_string(n);
        TripPoint t;
        t.index = n;
        t.temp = read_whole(trip + "_temp", t.milli_c);
        t.type = read_system_value(trip + "_type");
        z.trips.push_back(t);
      }
    }
    env.zones.push_back(z);
  }
  env.cooling_status = list_numbered(kThermalDir, "cooling_device", names);
  if (env.cooling_status.ok() && names.empty())
    env.cooling_status = {READ_MISSING, "", 0};
  for (const std::string& name : names) {
    const std::string dir = std::string(kThermalDir) + name + "/";
    CoolingDevice c;
    c.name = name;
    c.type = read_system_value(dir + "type");
    c.max_state = read_whole(dir + "max_state", c.max);
    // A state below 0 parses as a number but is no state, so the status turns to unparseable with
    // the text quoted. Both branches set max back to -1, so that it holds a state only when
    // max_state is ok.
    if (c.max_state.ok() && c.max < 0) {
      c.max_state.status = {READ_UNPARSEABLE, quoted(c.max_state.text), 0};
      c.max = -1;
    } else if (!c.max_state.ok()) {
      c.max = -1;
    }
    env.cooling.push_back(c);
  }
  const std::string battery = kBatteryDir;
  env.battery_status = read_system_value(battery + "status");
  env.battery_temp = read_system_value(battery + "temp");
  return env;
}
