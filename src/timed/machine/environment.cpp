// cpubench-timed: the environment of a report.
#include "environment.h"

#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

// The CPU model: x86's "model name", or ARM's "Hardware" or "Processor".
SystemValue cpu_model() {
  std::FILE* f = std::fopen(system_path("/proc/cpuinfo").c_str(), "r");
  if (f == nullptr) return {status_of_error(errno), ""};
  SystemValue found{"no data", ""};
  char line[512];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    std::string s(line);
    const std::size_t colon = s.find(':');
    if (colon == std::string::npos) continue;
    std::string key = s.substr(0, colon);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) {
      key.pop_back();
    }
    if (key != "model name" && key != "Hardware" && key != "Processor")
      continue;
    std::string value = s.substr(colon + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    value = value.substr(0, value.find('\n'));
    if (value.empty()) continue;
    found = {"ok", value};
    if (key == "Hardware") break;  // the phone's SoC says most
  }
  std::fclose(f);
  return found;
}

// The policies, named by their first CPU (policy0, policy4, ...), found by
// trying every name in turn: readdir on a 32-bit build fails on a file
// system whose inode numbers need 64 bits, and would find none.
std::vector<std::string> policy_names(std::string& status) {
  std::vector<std::string> names;
  const std::string dir = system_path(kCpufreqDir);
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) {
    status = status_of_error(errno);
    return names;
  }
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    const std::string name = "policy" + std::to_string(cpu);
    if (stat((dir + "/" + name).c_str(), &st) == 0) {
      names.push_back(name);
    } else if (errno != ENOENT) {
      status = status_of_error(errno);
      return {};
    }
  }
  status = names.empty() ? "missing" : "ok";
  return names;
}

}  // namespace

bool parse_cpu_numbers(const std::string& text, std::vector<int>& cpus) {
  // CPU numbers apart by spaces, as the kernel writes them.
  const char* at = text.c_str();
  while (*at != '\0') {
    char* end = nullptr;
    const long cpu = std::strtol(at, &end, 10);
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
      if (std::find(cpus.begin(), cpus.end(), cpu) != cpus.end()) {
        c.cpus.push_back(cpu);
      }
    }
    std::sort(c.cpus.begin(), c.cpus.end());
    if (!c.cpus.empty()) out.push_back(c);
  }
  std::size_t grouped = 0;
  for (const Cluster& c : out) grouped += c.cpus.size();
  if (grouped != cpus.size()) return {};
  return out;
}

Environment read_environment() {
  Environment env;
  env.root = sysfs_root();
  env.cpu_model = cpu_model();
  env.kernel = read_system_value("/proc/sys/kernel/osrelease");
  for (const std::string& name : policy_names(env.policies_status)) {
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
  const std::string battery = kBatteryDir;
  env.battery_status = read_system_value(battery + "status");
  env.battery_temp = read_system_value(battery + "temp");
  return env;
}
