// cpubench-timed: each benchmark runs for a chosen CPU time, several times,
// and the report says how well the scores repeat; optionally on each of a
// list of CPUs in turn, or as several copies at once.
//
// The flow: options, then the runs (in this process, or as copies), then
// the analysis of what finished, then the report of it in text or JSON.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "benchmark_info.h"
#include "benchmarks.h"
#include "build_info.h"
#include "control.h"
#include "copies.h"
#include "cpus.h"
#include "diagnostics.h"
#include "environment.h"
#include "options.h"
#include "process_clock.h"
#include "provenance.h"
#include "report.h"
#include "reportable.h"
#include "results.h"
#include "run.h"
#include "sampler.h"
#include "sensors.h"
#include "signals.h"
#include "sweep.h"
#include "sweep_report.h"

namespace {

int bad_input(const std::string& error) {
  std::fprintf(stderr, "%s\n%s\n", error.c_str(), timed_usage().c_str());
  return EXIT_BAD_INPUT;
}

int out_of_memory() {
  hide_progress();
  return print_failure(kProgram, "out of memory");
}

// Most failed allocations reach main as std::bad_alloc.  With no memory
// left the runtime cannot allocate the exception it would throw, and ends
// the program through std::terminate instead, as it does for one thrown
// where none may pass (a destructor, a noexcept function).  So the new
// handler notes the failure before it throws, and the terminate handler
// gives the same line and status, with calls that allocate nothing.
volatile std::sig_atomic_t allocation_failed = 0;
std::terminate_handler runtime_terminate = nullptr;

void on_no_memory() {
  allocation_failed = 1;
  throw std::bad_alloc();
}

[[noreturn]] void on_terminate() {
  if (allocation_failed == 0 && runtime_terminate != nullptr) {
    runtime_terminate();  // a fault of another kind: the runtime's words
  }
  hide_progress();
  const char line[] = ": out of memory\n";
  if (write(STDERR_FILENO, kProgram, std::strlen(kProgram)) < 0 ||
      write(STDERR_FILENO, line, sizeof line - 1) < 0) {
    // Nowhere left to say it; the status still does.
  }
  std::fflush(stdout);  // the runs' own lines, as an exit would
  _exit(EXIT_FAILED);
}

// Standard output while the sampler draws the progress line on the same
// terminal: fully buffered, so that a run's report lines, printed as its
// clock stops, wait until the line is cleared after the run.
char stdout_buffer[1 << 14];

// What the options ask for, resolved against this machine.
struct Plan {
  const TimedOptions& options;
  std::vector<int> cpus;  // --cpu, or empty
  int copies = 0;         // copies at once, or 0
  std::vector<const BenchmarkInfo*> benchmarks;
  // One pass over the benchmarks for each entry: a CPU to pin to, or -1.
  std::vector<int> each_cpu;
  const Environment* environment = nullptr;
  const Provenance* provenance = nullptr;
  bool sensors = false;    // the sampler runs: read time_in_state too
  Sweep* sweep = nullptr;  // --sweep: each entry of each_cpu is a step's
};

// Every CPU asked for must be one this process may run on: nothing runs
// otherwise.  Returns the problem, or an empty string.
std::string make_plan(Plan& p) {
  const TimedOptions& o = p.options;
  if (!o.cpu_list.empty()) {
    const std::string problem =
        parse_cpu_list(o.cpu_list, allowed_cpus(), p.cpus);
    if (!problem.empty()) return std::string(kProgram) + ": --cpu: " + problem;
  }
  p.copies = o.copies;
  if (p.copies < 0) {
    const std::size_t n =
        p.cpus.empty() ? allowed_cpus().size() : p.cpus.size();
    p.copies = n > 0 ? static_cast<int>(n) : 1;
  }
  for (const BenchmarkInfo& b : timed_benchmarks) {
    if (b.kind == BENCH_WHETSTONE ? o.whetstone : o.dhrystone) {
      p.benchmarks.push_back(&b);
    }
  }
  p.each_cpu = p.cpus.empty() || p.copies > 0 ? std::vector<int>{-1} : p.cpus;
  return "";
}

// Room for every run, so that none is lost to a failed allocation later.
// More runs may follow the planned ones to bring a reportable spread down.
int more_runs_allowed(const Plan& p) {
  return p.options.reportable && p.copies == 0 ? kReportableMoreRuns : 0;
}

std::size_t runs_planned(const Plan& p) {
  const std::size_t per_step =
      p.copies > 0 ? static_cast<std::size_t>(p.copies) + 1 : 1;
  return static_cast<std::size_t>(p.options.repeat + more_runs_allowed(p)) *
         p.benchmarks.size() * p.each_cpu.size() * per_step;
}

// One line a run on standard error, when it is a terminal.
struct Progress {
  bool shown = isatty(STDERR_FILENO) == 1;
  int done = 0;
};

// "Whetstone run 2 of 3"; a run past those asked for, which only
// --reportable adds while the spread is too wide, "run 4 of at most 8".
std::string run_name(const Plan& p, const char* benchmark, int i) {
  const int repeat = p.options.repeat;
  return std::string(benchmark) + " run " + std::to_string(i) + " of " +
         (i > repeat
              ? "at most " + std::to_string(repeat + more_runs_allowed(p))
              : std::to_string(repeat));
}

void show_progress(Progress& progress, const Plan& p, const BenchmarkInfo& b,
                   int i, int cpu) {
  if (!progress.shown) return;
  const TimedOptions& o = p.options;
  const std::size_t total = static_cast<std::size_t>(o.repeat) *
                            p.benchmarks.size() * p.each_cpu.size();
  // Past the runs planned, the count of them goes on alone.
  ++progress.done;
  if (static_cast<std::size_t>(progress.done) <= total) {
    std::fprintf(stderr, "[%d/%zu] ", progress.done, total);
  } else {
    std::fprintf(stderr, "[%d] ", progress.done);
  }
  std::fprintf(stderr, "%s, %g CPU seconds", run_name(p, b.name, i).c_str(),
               o.seconds);
  if (cpu >= 0) std::fprintf(stderr, ", CPU %d", cpu);
  if (p.copies > 0) std::fprintf(stderr, ", 1 and %d copies", p.copies);
  std::fprintf(stderr, "\n");
}

// Each policy's time_in_state, then each cooling device's
// time_in_state_ms, outside any timed region, when the sensors are on:
// read before and after each run, for its time at each frequency and
// each cooling state.
std::vector<TimeInState> time_in_state(const Plan& p) {
  std::vector<TimeInState> tables;
  if (!p.sensors) return tables;
  for (const Policy& policy : p.environment->policies)
    tables.push_back(read_time_in_state(policy.name));
  for (const CoolingDevice& c : p.environment->cooling)
    tables.push_back(read_cooling_time_in_state(c.name));
  return tables;
}

// One copy alone, then all of them at once.  False when they could not
// start.
bool run_copy_round(const Plan& p, const BenchmarkInfo& b, int i,
                    std::vector<TimedRun>& runs) {
  // One copy alone on each CPU that the round's copies are pinned to (one,
  // not pinned, without --cpu), so that the scaling weighs each copy
  // against its own CPU: CPUs of one machine differ.  A round of one copy
  // is that copy alone.
  std::vector<std::vector<int>> alone;
  for (int k = 0; k < std::min<int>(p.copies, static_cast<int>(p.cpus.size()));
       ++k)
    alone.push_back({p.cpus[static_cast<std::size_t>(k)]});
  if (alone.empty()) alone.push_back({});
  const auto round = [&](int copies, const std::vector<int>& cpus) {
    const std::vector<TimeInState> before = time_in_state(p);
    const std::size_t first_run = runs.size();
    sampler_run_starts(run_name(p, b.title, i), p.options.seconds, copies);
    const bool started = run_copies(b, i, copies, cpus, p.options, runs);
    sampler_run_ends("");
    const std::vector<TimeInState> after = time_in_state(p);
    for (std::size_t k = first_run; k < runs.size(); ++k) {
      runs[k].time_in_state_before = before;
      runs[k].time_in_state_after = after;
    }
    return started;
  };
  bool started = true;
  for (const std::vector<int>& cpu : alone) {
    if (caught_signal() != 0) break;
    started = started && round(1, cpu);
  }
  if (!started ||
      (p.copies > 1 && caught_signal() == 0 && !round(p.copies, p.cpus))) {
    print_failure(kProgram, "cannot start the copies");
    return false;
  }
  return true;
}

// A run's rate as the progress line shows it, or "" without one.
std::string rate_text(const BenchmarkInfo& b, const TimedRun& r) {
  if (r.status != RUN_CHECKED) return "";
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.2f %s", r.score, b.unit);
  return buf;
}

// Why the runs stopped before their end, if they did.
enum class Stop { none, failed, cannot_write };

// Run i of benchmark b, pinned to `cpu` unless it is -1: pinned again
// before every run, since anyone may move the process between runs.
Stop run_one(const Plan& p, const BenchmarkInfo& b, int i, int cpu,
             std::vector<TimedRun>& runs) {
  if (p.copies > 0)
    return run_copy_round(p, b, i, runs) ? Stop::none : Stop::failed;
  if (cpu >= 0 && !pin_to_cpu(cpu)) {
    print_failure(kProgram, "cannot run on CPU %d", cpu);
    return Stop::failed;
  }
  TimedRun r;
  r.cpu = cpu;
  r.time_in_state_before = time_in_state(p);
  sampler_run_starts(run_name(p, b.title, i), p.options.seconds, 0);
  const Outcome outcome = run_benchmark(b, i, p.options, r);
  sampler_run_ends(rate_text(b, r));
  r.time_in_state_after = time_in_state(p);
  runs.push_back(r);
  // What finished is kept, whatever comes next; a report that cannot be
  // written ends the runs at once.
  if (output_failed(stdout)) return Stop::cannot_write;
  return outcome == Outcome::ran ? Stop::none : Stop::failed;
}

// The runs, as the plan asks for them, until one must stop them.
Stop run_all(const Plan& p, std::vector<TimedRun>& runs) {
  Progress progress;
  for (int cpu : p.each_cpu) {
    for (const BenchmarkInfo* b : p.benchmarks) {
      const int most = p.options.repeat + more_runs_allowed(p);
      for (int i = 1; i <= most; ++i) {
        // A run beyond those asked for only while the spread is too wide.
        if (i > p.options.repeat &&
            sustained_spread(runs, *b, cpu) <= kReportableSpread)
          break;
        if (caught_signal() != 0) return Stop::none;
        show_progress(progress, p, *b, i, cpu);
        const Stop stop = run_one(p, *b, i, cpu, runs);
        if (stop != Stop::none) return stop;
      }
    }
  }
  return Stop::none;
}

// --sweep: each step set and checked in turn, then the runs of the plan
// on its cluster's CPU; a step that did not take has none, and the sweep
// goes on.
Stop run_sweep(const Plan& p, std::vector<TimedRun>& runs) {
  for (SweepStep& step : p.sweep->steps) {
    if (caught_signal() != 0) break;
    if (!prepare_step(*p.sweep, step)) continue;
    Plan at_step = p;
    at_step.each_cpu = {p.sweep->clusters[step.cluster].cpu};
    step.first_run = runs.size();
    const Stop stop = run_all(at_step, runs);
    step.end_run = runs.size();
    finish_step(step);
    if (stop != Stop::none) return stop;
  }
  return Stop::none;
}

// In JSON mode the benchmarks' own lines would break the document: they go
// to /dev/null, and the report to the real standard output.  Null when
// that cannot be set up.
std::FILE* open_report(bool json) {
  if (!json) return stdout;
  const int saved = dup(STDOUT_FILENO);
  const int null_fd = open("/dev/null", O_WRONLY);
  std::FILE* out = nullptr;
  if (saved < 0 || null_fd < 0 || (out = fdopen(saved, "w")) == nullptr ||
      dup2(null_fd, STDOUT_FILENO) < 0) {
    std::perror(
        (std::string(kProgram) + ": cannot set up JSON output").c_str());
    return nullptr;
  }
  close(null_fd);
  return out;
}

// A run set succeeds when every run did, and at least one counts.
int exit_status(bool finished, int signal, const std::vector<TimedRun>& runs) {
  if (signal != 0) return 128 + signal;
  if (!finished) return EXIT_FAILED;
  bool any_counts = false;
  for (const TimedRun& r : runs) {
    if (r.status == RUN_INVALID || r.status == RUN_NO_CLOCK ||
        r.status == RUN_FAILED) {
      return EXIT_FAILED;
    }
    any_counts = any_counts || counts(r);
  }
  return any_counts ? EXIT_OK : EXIT_FAILED;
}

int print_help_or_version(const TimedOptions& o) {
  if (o.help) {
    print_timed_help(stdout);
  } else {
    std::printf("%s %s\n", kProgram, build_version());
  }
  return output_failed(stdout) ? report_write_failure(kProgram) : EXIT_OK;
}

// Standard input and error, if closed, are opened on /dev/null, so that
// no pipe of the copies takes their numbers.  False when standard output
// is closed: there is nowhere for a report to go.
bool standard_streams_open() {
  bool out_open = true;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    if (fd == STDOUT_FILENO) out_open = false;
    const int opened = open("/dev/null", O_RDWR);
    if (opened != fd && opened >= 0) close(opened);
  }
  return out_open;
}

// Seconds as a report gives them: "2", "1.98", "3.2".
std::string seconds_text(double seconds) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", seconds);
  std::string text = buf;
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

// The limits of this process must leave room for the runs: a CPU-time
// limit below the work (SIGXCPU would end the runs) or a file-descriptor
// limit below the copies' pipes is refused before anything runs.  The CPU
// time needed has a margin over the runs' own seconds: start-up, each run's
// last pass past its time, the report.  A soft limit below the hard one
// warns (SIGXCPU, which stops the runs and reports) before the kernel
// kills; where they are equal, as `ulimit -t` sets them, the soft one is
// set a second below, so that even a run that overshoots its margin is
// reported, and the runs must fit before it.
bool within_limits(const Plan& p) {
  const double seconds = p.options.seconds;
  rlimit cpu{};
  if (getrlimit(RLIMIT_CPU, &cpu) == 0 && cpu.rlim_cur != RLIM_INFINITY) {
    // Copies are processes of their own, each with the whole limit.
    const double work =
        p.copies > 0 ? seconds : seconds * static_cast<double>(runs_planned(p));
    double used = 0.0;
    read_process_cpu_seconds(used);
    const double needed = (p.copies > 0 ? 0.0 : used) + work + 1.0 + 0.1 * work;
    const bool warned = cpu.rlim_cur < cpu.rlim_max;
    const rlim_t allowed = warned             ? cpu.rlim_cur
                           : cpu.rlim_cur > 0 ? cpu.rlim_cur - 1
                                              : 0;
    if (needed > static_cast<double>(allowed)) {
      const unsigned long long limit = cpu.rlim_cur;
      const std::string left =
          warned ? "" : "the " + std::to_string(allowed) + " that ";
      print_failure(kProgram,
                    "the runs need %s CPU seconds, %s with a margin for "
                    "start-up and their last passes, more than %sthe CPU-time "
                    "limit of %llu second%s%s (ulimit -t%s)",
                    seconds_text(work).c_str(), seconds_text(needed).c_str(),
                    left.c_str(), limit, limit == 1 ? "" : "s",
                    warned ? "" : " leaves",
                    warned ? "" : "; its last second is kept to report");
      return false;
    }
    if (!warned) {
      cpu.rlim_cur = allowed;
      setrlimit(RLIMIT_CPU, &cpu);
    }
  }
  rlimit files{};
  const long needed = p.copies + 8L;  // a pipe each, and a few of our own
  if (p.copies > 0 && getrlimit(RLIMIT_NOFILE, &files) == 0 &&
      files.rlim_cur != RLIM_INFINITY &&
      static_cast<unsigned long long>(needed) > files.rlim_cur) {
    print_failure(kProgram,
                  "--copies %d needs %ld file descriptors, more than the "
                  "limit of %llu (ulimit -n)",
                  p.copies, needed,
                  static_cast<unsigned long long>(files.rlim_cur));
    return false;
  }
  return true;
}

// The sampler, on a CPU that no run measures where there is one, with room
// for the samples of the runs at half their CPU share (it thins them out
// beyond), and never more than a few MiB.
std::vector<SensorSource> start_sensors(const Plan& p) {
  std::vector<SensorSource> sources =
      sensor_sources(*p.environment, p.options.energy);
  std::vector<int> measured = p.cpus;
  if (p.copies > 0 && measured.empty()) measured = allowed_cpus();
  const double wall =
      2.0 * p.options.seconds * static_cast<double>(runs_planned(p)) + 60.0 +
      (p.options.energy ? p.options.idle_seconds : 0.0);
  const std::size_t most = (4u << 20) / sample_bytes(sources.size());
  const std::size_t capacity = std::min<std::size_t>(
      most, static_cast<std::size_t>(wall / p.options.sensor_seconds) + 16);
  start_sampler(sources, p.options.sensor_seconds,
                sampler_cpu(allowed_cpus(), measured), capacity,
                isatty(STDERR_FILENO) == 1);
  return sources;
}

// The idle baseline: the program asleep while the sampler alone reads the
// gauge, on the CPUs online as the runs will have them.  Its span on the
// time axis; a signal ends it early, and the runs do not start.
struct Span {
  double start = NAN;
  double end = NAN;
};
Span idle_baseline(double seconds) {
  Span span;
  if (seconds <= 0.0) return span;
  const double origin = timed_control_origin();
  span.start = read_monotonic_seconds() - origin;
  const double until = span.start + seconds;
  for (;;) {
    const double left = until - (read_monotonic_seconds() - origin);
    if (left <= 0.0 || caught_signal() != 0) break;
    timespec pause{};
    pause.tv_sec = static_cast<time_t>(left);
    pause.tv_nsec =
        static_cast<long>((left - static_cast<double>(pause.tv_sec)) * 1e9);
    nanosleep(&pause, nullptr);
  }
  span.end = read_monotonic_seconds() - origin;
  return span;
}

// The report of what finished, whatever stopped the runs, and the exit
// status.
int report_runs(std::FILE* out, const Plan& p,
                const std::vector<TimedRun>& runs, const SensorSeries& sensors,
                bool finished, const Span& idle) {
  const int signal = caught_signal();
  Measurements measured{p.options, runs, p.cpus, p.copies, signal};
  measured.environment = p.environment;
  measured.provenance = p.provenance;
  measured.sensors = &sensors;
  measured.origin = timed_control_origin();
  measured.idle_start = idle.start;
  measured.idle_end = idle.end;
  const Results results = analyse(measured);
  const SweepResult sweep = p.sweep != nullptr
                                ? sweep_results(*p.sweep, results, p.benchmarks)
                                : SweepResult{};
  if (p.options.json) {
    print_timed_json(out, results, p.sweep != nullptr ? sweep_json(sweep) : "");
  } else {
    print_timed_summary(out, results);
    if (p.sweep != nullptr) print_sweep_text(out, sweep);
  }
  if (output_failed(out)) return report_write_failure(kProgram);
  return exit_status(finished, signal, runs);
}

// The runs of the plan on this machine, with the sensors beside them, and
// their report.
int measure(Plan& plan) {
  const TimedOptions& o = plan.options;
  std::vector<TimedRun> runs;
  runs.reserve(runs_planned(plan));
  // From here a signal stops the runs and leaves a report; the sampler
  // sets its own handling.
  catch_signals();
  // The guardian of a sweep's settings holds no pipe of the sampler's.
  if (plan.sweep != nullptr && !guard_sweep(*plan.sweep)) {
    return print_failure(kProgram,
                         "--sweep: cannot start the process that "
                         "would put the settings back");
  }
  const Environment environment = read_environment();
  plan.environment = &environment;
  // Before the sampler and the memory of the runs: getprop is a process.
  const Provenance provenance = read_provenance(environment);
  plan.provenance = &provenance;
  // The sampler starts before the memory that the runs write is set up:
  // what a child shares with its parent costs the parent a page fault at
  // the first write after the fork.
  if (o.sensor_seconds > 0.0 && isatty(STDERR_FILENO) == 1 &&
      isatty(STDOUT_FILENO) == 1) {
    setvbuf(stdout, stdout_buffer, _IOFBF, sizeof stdout_buffer);
  }
  // With no gauge and no rail, there is nothing to take a baseline of.
  bool baseline = false;
  if (o.sensor_seconds > 0.0) {
    const std::vector<SensorSource> sources = start_sensors(plan);
    baseline = o.energy && energy_to_measure(sources);
    plan.sensors = true;
  }
  if (!timed_control_reserve(kReadingsCapacity)) return out_of_memory();
  std::FILE* out = open_report(o.json);
  if (out == nullptr) return EXIT_FAILED;
  timed_control_set_seconds(o.seconds);
  const Span idle = idle_baseline(baseline ? o.idle_seconds : 0.0);
  const Stop stop =
      plan.sweep != nullptr ? run_sweep(plan, runs) : run_all(plan, runs);
  const SensorSeries sensors = stop_sampler();
  // The device's own settings back before anything else: a failure is
  // told on standard error, and the exit status says it.
  const bool restored = plan.sweep == nullptr || restore_sweep(*plan.sweep);
  if (stop == Stop::cannot_write) return report_write_failure(kProgram);
  const int status =
      report_runs(out, plan, runs, sensors, stop == Stop::none, idle);
  return restored ? status : EXIT_FAILED;
}

int run(int argc, char** argv) {
  timed_control_set_origin(read_monotonic_seconds());  // the time axis's zero
  if (!standard_streams_open()) {
    errno = EBADF;
    return report_write_failure(kProgram);
  }
  const ParsedOptions parsed =
      parse_timed_options(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.ok) return bad_input(parsed.error);
  const TimedOptions& o = parsed.options;
  if (o.help || o.version) return print_help_or_version(o);

  Plan plan{o, {}, 0, {}, {}, nullptr, nullptr, false};
  const std::string problem = make_plan(plan);
  if (!problem.empty()) return bad_input(problem);
  if (o.sweep) {
    // Kept past run(), so that main puts it back on every way out.
    static Sweep sweep;
    std::string refusal;
    sweep = plan_sweep(o, plan.cpus, refusal);
    if (!refusal.empty()) {
      std::fprintf(stderr, "%s\n", refusal.c_str());
      return EXIT_BAD_INPUT;
    }
    plan.each_cpu = step_cpus(sweep);
    plan.sweep = &sweep;
    set_active_sweep(&sweep);
  }
  if (!within_limits(plan)) return EXIT_BAD_INPUT;
  return measure(plan);
}

}  // namespace

int main(int argc, char** argv) {
  // A failed allocation anywhere is a message, not an abort.
  runtime_terminate = std::set_terminate(on_terminate);
  std::set_new_handler(on_no_memory);
  // A sweep's settings are put back on every way out that returns here.
  int status = EXIT_FAILED;
  try {
    status = run(argc, argv);
  } catch (const std::bad_alloc&) {
    status = out_of_memory();
  }
  Sweep* sweep = active_sweep();
  return sweep != nullptr && !restore_sweep(*sweep) ? EXIT_FAILED : status;
}
