// cpubench-timed: the CPUs it may run on, pinning to one, and what the
// system says of each.
#include "cpus.h"

#include <sched.h>

#include <cstdio>
#include <cstdlib>

#include "diagnostics.h"
#include "sysfs.h"

// Finds the CPUs the calling thread may use, checks a typed list against them, pins to one CPU and
// groups CPUs by maximum frequency. The list from allowed_cpus is meant for parse_cpu_list; if the
// kernel query fails it is empty, and then "all" and any single number are refused. cpu_names goes
// the other way, from numbers to text.
std::vector<int> allowed_cpus() {
  std::vector<int> cpus;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  }
  return cpus;
}

namespace {

// A CPU number: digits only, below CPU_SETSIZE.  CPU_SETSIZE has four
// digits; five leave room for a leading zero and keep atoi from overflowing.
bool parse_cpu(const std::string& text, int& cpu) {
  if (text.empty() || text.size() > 5 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  cpu = std::atoi(text.c_str());
  // `cpu` has been written even when the result is false, so callers must not use it then.
  return cpu < CPU_SETSIZE;
}

bool contains(const std::vector<int>& v, int x) {
  for (int y : v) {
    if (y == x) return true;
  }
  return false;
}

}  // namespace

std::string parse_cpu_list(const std::string& text,
                           const std::vector<int>& allowed,
                           std::vector<int>& cpus) {
  cpus.clear();
  if (text == "all") {
    cpus = allowed;
    return cpus.empty() ? "no CPU is allowed to this process" : "";
  }
  // One mark per CPU number both sorts and removes repeats: "4,0-1,0" gives 0, 1, 4. parse_cpu
  // keeps the index inside the array.
  bool chosen[CPU_SETSIZE] = {};
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    // For the last item comma is npos, and the huge length makes substr take the rest. "0,,2" and
    // "0," produce an empty item, which parse_cpu refuses.
    const std::string item = text.substr(start, comma - start);
    const std::size_t dash = item.find('-');
    int lo = 0, hi = 0;
    if (dash == std::string::npos ? !parse_cpu(item, lo)
                                  : !parse_cpu(item.substr(0, dash), lo) ||
                                        !parse_cpu(item.substr(dash + 1), hi)) {
      return "not a CPU or a range of CPUs: " + quoted(item);
    }
    if (dash == std::string::npos) hi = lo;
    if (hi < lo) return "reversed range: " + quoted(item);
    for (int cpu = lo; cpu <= hi; ++cpu) {
      // One CPU that is not allowed fails the whole list, and `cpus` stays empty.
      if (!contains(allowed, cpu)) {
        return "CPU " + std::to_string(cpu) +
               " is not one this process may run on";
      }
      chosen[cpu] = true;
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (chosen[cpu]) cpus.push_back(cpu);
  }
  return "";
}

std::string cpu_names(const std::vector<int>& cpus) {
  std::string out;
  // 0,1,2,3,6 runs j to index 3 and writes "0-3", then "6". The input must be ascending for ranges
  // to join.
  for (std::size_t i = 0; i < cpus.size();) {
    std::size_t j = i;
    while (j + 1 < cpus.size() && cpus[j + 1] == cpus[j] + 1) ++j;
    if (!out.empty()) out += ",";
    out += std::to_string(cpus[i]);
    if (j > i) out += "-" + std::to_string(cpus[j]);
    i = j + 1;
  }
  return out;
}

// This narrows what allowed_cpus reports afterwards, so the full set has to be read before
// pinning.
bool pin_to_cpu(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return sched_setaffinity(0, sizeof set, &set) == 0;
}

int current_cpu() { return sched_getcpu(); }

long cpu_max_khz(int cpu) {
  long khz = -1;
  read_khz("/sys/devices/system/cpu/cpu" + std::to_string(cpu) +
               "/cpufreq/cpuinfo_max_freq",
           khz);
  return khz;
}

std::vector<Cluster> clusters_of(const std::vector<int>& cpus, MaxKhz max_khz) {
  std::vector<Cluster> out;
  for (int cpu : cpus) {
    const long khz = max_khz(cpu);
    // One unreadable frequency drops the groups made so far, so no caller sees a partial grouping.
    if (khz < 0) return {};
    bool placed = false;
    for (Cluster& c : out) {
      if (c.max_khz == khz) {
        c.cpus.push_back(cpu);
        placed = true;
      }
    }
    if (!placed) out.push_back(Cluster{khz, {cpu}});
  }
  return out;
}
