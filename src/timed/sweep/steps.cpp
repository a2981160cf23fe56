// cpubench-timed --sweep: the clusters, their steps, setting one and
// checking it.
#include "steps.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cpus.h"
#include "environment.h"
#include "sensors.h"
#include "sysfs.h"
#include "words.h"

namespace {

// The words of a sysfs value, split at spaces, tabs and line ends.
std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  // The added space ends the last word, so a value with no line end still gives it up. Runs of
  // separators add nothing, and an empty text gives no words.
  for (char c : text + " ") {
    if (c == ' ' || c == '\t' || c == '\n') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

bool contains(const std::vector<int>& v, int x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

std::string mhz_text(double mhz) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", mhz);
  return buf;
}

// The steps a policy lists, lowest first, and where they came from.
std::vector<long> policy_steps(const std::string& policy, std::string& from) {
  const SystemValue listed =
      read_system_value(policy_dir(policy) + "scaling_available_frequencies");
  std::vector<long> steps;
  // A file that cannot be read and a list that parse_frequencies rejects both leave `steps` empty,
  // and the lookup goes on to stats/time_in_state.
  if (listed.ok()) steps = parse_frequencies(listed.text);
  if (!steps.empty()) {
    from = "scaling_available_frequencies";
    return steps;
  }
  const TimeInState table = read_time_in_state(policy);
  if (table.status.ok()) {
    for (const FrequencyTime& row : table.rows) steps.push_back(row.khz);
    // The table's rows are sorted here because chosen_steps hands this list back unchanged when no
    // --frequencies are given, and a cluster keeps its steps lowest first without repeats.
    std::sort(steps.begin(), steps.end());
    steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
  }
  from = steps.empty() ? "" : "stats/time_in_state";
  return steps;
}

// The setspeed method where the policy offers it: the userspace governor
// among those it lists, and its scaling_setspeed file.
SetMethod method_of(const std::string& policy) {
  const std::string dir = policy_dir(policy);
  const SystemValue governors =
      read_system_value(dir + "scaling_available_governors");
  bool userspace = false;
  for (const std::string& word : words_of(governors.ok() ? governors.text : ""))
    userspace = userspace || word == "userspace";
  const SystemValue setspeed = read_system_value(dir + "scaling_setspeed");
  // Only a missing scaling_setspeed rules the method out. A file that is there but fails to read
  // in another way still counts, as long as the userspace governor is listed.
  return userspace && setspeed.status.code != READ_MISSING ? SET_BY_SETSPEED
                                                           : SET_BY_LIMITS;
}

std::string khz_line(long khz) { return std::to_string(khz) + "\n"; }

// A file that cannot be read gives -1. No step is negative, so judge_step cannot mistake it for
// the value written.
long read_khz_or_none(const std::string& path) {
  long khz = -1;
  return read_khz(path, khz).ok() ? khz : -1;
}

// `file` is filled in only when the write fails, so after a success the caller's string is as it
// was.
int write_setting(const std::string& path, const std::string& text,
                  std::string& file) {
  const int err = write_file(system_path(path), text);
  if (err != 0) file = system_path(path);
  return err;
}

bool within(double got, double want, double tolerance) {
  // The margin is a share of the wanted value: with a tolerance of 0.02 and 2000 MHz wanted, 1960
  // to 2040 pass.
  return std::fabs(got - want) <= tolerance * want;
}

StepReading read_now(const SweepCluster& c, bool with_loop) {
  const std::string dir = policy_dir(c.policy);
  StepReading r;
  r.min_khz = read_khz_or_none(dir + "scaling_min_freq");
  r.max_khz = read_khz_or_none(dir + "scaling_max_freq");
  // Under the limits method setspeed_khz stays at -1, which is harmless because judge_step looks
  // at it only for the setspeed method.
  if (c.method == SET_BY_SETSPEED) {
    r.setspeed_khz = read_khz_or_none(dir + "scaling_setspeed");
  }
  r.hardware_khz = read_khz_or_none(dir + "cpuinfo_cur_freq");
  if (with_loop) r.loop = measure_clock();
  return r;
}

}  // namespace

std::vector<long> parse_frequencies(const std::string& text) {
  std::vector<long> steps;
  for (const std::string& word : words_of(text)) {
    // One bad word empties the whole list, so that a sweep does not run on part of one. Checking
    // for digits first keeps out signs and fractions, and nine digits at most (999999999) fit a
    // 32-bit long, so strtol cannot overflow.
    if (word.find_first_not_of("0123456789") != std::string::npos ||
        word.size() > 9) {
      return {};
    }
    const long khz = std::strtol(word.c_str(), nullptr, 10);
    if (khz <= 0) return {};
    steps.push_back(khz);
  }
  std::sort(steps.begin(), steps.end());
  steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
  return steps;
}

std::vector<long> chosen_steps(const std::vector<long>& steps,
                               const std::vector<double>& mhz,
                               std::vector<double>& missed) {
  if (mhz.empty()) return steps;
  std::vector<long> chosen;
  // Each MHz ends in one of three ways: a new step, a step already chosen, or an entry in
  // `missed`. For example, 1805 against a listed 1804800 kHz differs by 200 kHz and picks 1804800,
  // the value the policy itself uses.
  for (double m : mhz) {
    const double khz = m * 1000.0;
    long match = -1;
    for (long s : steps) {
      // The search does not stop at the first match, so with two steps in range the later one
      // wins: 1000 MHz against 999800 and 1000400 gives 1000400.
      if (std::fabs(static_cast<double>(s) - khz) <= 500.0) match = s;
    }
    // With no list to match against, the MHz are taken as given and only rounded to whole kHz:
    // 1804.8 becomes 1804800. Nothing is then missed unless the value is negative.
    if (steps.empty()) match = std::lround(khz);
    if (match < 0) {
      missed.push_back(m);
    } else if (std::find(chosen.begin(), chosen.end(), match) == chosen.end()) {
      // 1804.8 and 1805 can both lead to 1804800, which is then kept once, so the step is not run
      // twice.
      chosen.push_back(match);
    }
  }
  std::sort(chosen.begin(), chosen.end());
  return chosen;
}

// Goes through the policies in the order listed and builds a cluster from each that has a usable
// CPU and at least one step. A refusal can leave `clusters` partly filled, so the returned text
// has to be looked at before the clusters are used.
std::string plan_clusters(const TimedOptions& o, const std::vector<int>& cpus,
                          std::vector<SweepCluster>& clusters) {
  const std::string refused = std::string(kProgram) + ": --sweep: ";
  std::vector<std::string> names;
  const ReadStatus listed = list_numbered(kCpufreqDir, "policy", names);
  if (!listed.ok() || names.empty()) {
    return refused + "no cpufreq policy to set (" + system_path(kCpufreqDir) +
           ": " + (listed.ok() ? "none" : read_status_text(listed)) + ")";
  }
  const std::vector<int> allowed = allowed_cpus();
  // missed[i] belongs to names[i], not to clusters[i]: policies that are skipped below have a name
  // but no cluster.
  std::vector<std::vector<double>> missed(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    SweepCluster c;
    c.policy = names[i];
    const SystemValue related =
        read_system_value(policy_dir(c.policy) + "related_cpus");
    // A policy whose CPUs cannot be read is passed over without a message. The sweep is refused
    // only if no cluster is left in the end.
    if (!related.ok() || !parse_cpu_numbers(related.text, c.cpus)) continue;
    for (int cpu : cpus.empty() ? allowed : cpus) {
      if (!contains(c.cpus, cpu)) continue;
      // c.cpu is still -1 until a CPU of this policy is found. With --cpu the loop goes on after
      // that to catch a second one, such as CPUs 4 and 5 both in policy4; without it the loop
      // stops at the first allowed CPU.
      if (c.cpu >= 0) {
        return refused + "CPUs " + std::to_string(c.cpu) + " and " +
               std::to_string(cpu) + " share " + c.policy +
               ": name one CPU of each policy";
      }
      c.cpu = cpu;
      if (cpus.empty()) break;
    }
    if (c.cpu < 0) continue;
    const std::vector<long> steps = policy_steps(c.policy, c.steps_from);
    // An empty list is a problem only without --frequencies, since chosen_steps can work from the
    // MHz alone.
    if (steps.empty() && o.frequencies_mhz.empty()) {
      return refused + c.policy +
             " lists no frequency steps (no scaling_available_frequencies "
             "or stats/time_in_state): name them with --frequencies";
    }
    c.steps_khz = chosen_steps(steps, o.frequencies_mhz, missed[i]);
    if (!o.frequencies_mhz.empty()) c.steps_from = "--frequencies";
    c.method = method_of(c.policy);
    // A policy that has none of the frequencies asked for is dropped here, as it would have
    // nothing to run. Its entry in `missed` stays.
    if (!c.steps_khz.empty()) clusters.push_back(c);
  }
  // A frequency of --frequencies must be a step of some cluster swept.
  for (double m : o.frequencies_mhz) {
    // One swept cluster that did not miss the frequency is enough: 3000 MHz passes if policy4 has
    // it and policy0 does not. Comparing doubles exactly works because `missed` holds copies of
    // these same values.
    bool everywhere_missed = true;
    for (std::size_t i = 0; i < names.size(); ++i) {
      for (const SweepCluster& c : clusters) {
        if (c.policy == names[i] &&
            std::find(missed[i].begin(), missed[i].end(), m) ==
                missed[i].end()) {
          everywhere_missed = false;
        }
      }
    }
    if (everywhere_missed) {
      return std::string(kProgram) + ": --frequencies: " + mhz_text(m) +
             " MHz is a step of no policy swept";
    }
  }
  // With --frequencies and no cluster, the loop above has already refused the first frequency, so
  // this line answers the case without them.
  if (clusters.empty()) return refused + "no policy of the CPUs asked for";
  return "";
}

int set_step(const SweepCluster& c, long khz, std::string& file) {
  const std::string dir = policy_dir(c.policy);
  if (c.method == SET_BY_SETSPEED) {
    // The governor has to be userspace before scaling_setspeed is written, because the kernel
    // refuses a speed under other governors. It is left alone when it already is.
    const SystemValue governor = read_system_value(dir + "scaling_governor");
    if (!governor.ok() || governor.text != "userspace") {
      const int err =
          write_setting(dir + "scaling_governor", "userspace\n", file);
      if (err != 0) return err;
    }
    return write_setting(dir + "scaling_setspeed", khz_line(khz), file);
  }
  // The minimum must not pass the maximum between the two writes, so the present maximum and the
  // step decide which file goes first.
  const bool min_first =
      minimum_first(read_khz_or_none(dir + "scaling_max_freq"), khz);
  const char* first = min_first ? "scaling_min_freq" : "scaling_max_freq";
  const char* second = min_first ? "scaling_max_freq" : "scaling_min_freq";
  const int err = write_setting(dir + first, khz_line(khz), file);
  // When the first limit is refused the second is not tried. Nothing is undone here; restore_sweep
  // puts the saved values back.
  if (err != 0) return err;
  // A maximum held below the step (a thermal cap, firmware that ignores the
  // write) would leave the minimum above it: the step will not take, and
  // its check says what was read, with the minimum left where it was.
  if (!min_first && read_khz_or_none(dir + "scaling_max_freq") < khz) return 0;
  return write_setting(dir + second, khz_line(khz), file);
}

StepReading read_step(const SweepCluster& c) { return read_now(c, true); }

const char* step_status_name(StepStatus s) {
  switch (s) {
    case STEP_NOT_REACHED:
      return "not reached";
    case STEP_SET:
      return "set";
    case STEP_NOT_SET:
      return "not set";
  }
  return "?";
}

// Gathers every reason against the step instead of stopping at the first, so that `detail` tells
// the whole story. The step counts as set only when no reason was found.
StepCheck judge_step(long khz, SetMethod method, const StepReading& r) {
  StepCheck c;
  std::vector<std::string> why;
  const auto reads = [](const char* file, long value) {
    return std::string(file) + " reads " +
           (value > 0 ? std::to_string(value) : std::string("nothing"));
  };
  if (r.write_error != 0) {
    why.push_back("writing " + r.write_file +
                  " failed: " + std::strerror(r.write_error));
  }
  // Only the files that the method writes are compared, and they must match to the kHz: a kernel
  // that rounds the value makes the step not set.
  if (method == SET_BY_LIMITS) {
    if (r.min_khz != khz) why.push_back(reads("scaling_min_freq", r.min_khz));
    if (r.max_khz != khz) why.push_back(reads("scaling_max_freq", r.max_khz));
  } else if (r.setspeed_khz != khz) {
    why.push_back(reads("scaling_setspeed", r.setspeed_khz));
  }
  const double want_mhz = static_cast<double>(khz) / 1000.0;
  // Without a hardware reading this test is left out and does not count against the step. For a
  // step of 2000000 kHz, a reading of 1950000 is 50 MHz off where 40 are allowed, and adds a
  // reason.
  if (r.hardware_khz > 0) {
    c.measured_mhz = static_cast<double>(r.hardware_khz) / 1000.0;
    c.measured_by = "cpuinfo_cur_freq";
    if (!within(c.measured_mhz, want_mhz, kHardwareTolerance))
      why.push_back(reads("cpuinfo_cur_freq", r.hardware_khz));
  }
  // The loop comes second so that its clock replaces the hardware's in measured_mhz. A reason
  // already noted for cpuinfo_cur_freq stays, even if the loop agrees with the step.
  if (r.loop.status == CLOCK_OK && r.loop.mhz) {
    c.measured_mhz = *r.loop.mhz;
    c.measured_by = "loop";
    if (!within(*r.loop.mhz, want_mhz, kLoopTolerance)) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "the calibrated loop measured %.1f MHz",
                    *r.loop.mhz);
      why.push_back(buf);
    }
  }
  c.status = why.empty() ? STEP_SET : STEP_NOT_SET;
  for (std::size_t i = 0; i < why.size(); ++i) {
    c.detail += (i == 0 ? "" : "; ") + why[i];
  }
  return c;
}

StepCheck check_step(const SweepCluster& c, long khz) {
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    // The polling rounds read only the files. The loop is measured once, on the way out, and added
    // to the last reading.
    StepReading r = read_now(c, false);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond part may be negative and the sum is still right: from 5.9 s to 6.1 s is 1 -
    // 0.8 = 0.2 s.
    const double waited =
        static_cast<double>(now.tv_sec - start.tv_sec) +
        static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9;
    // The final verdict can still be "not set" after the files agreed, because the loop's clock
    // joins in only now. There is no second try after it.
    if (judge_step(khz, c.method, r).status == STEP_SET ||
        waited >= kSettleSeconds) {
      r.loop = measure_clock();
      return judge_step(khz, c.method, r);
    }
    // A signal may cut this sleep short, which only brings the next reading forward; the time
    // limit ends the loop either way.
    timespec pause{0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}
