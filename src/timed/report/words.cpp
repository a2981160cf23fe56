// cpubench-timed: the words of the facts that analysis gives as codes.
#include "words.h"

#include <cmath>
#include <cstdio>

#include "evidence_words.h"
#include "printed_figure.h"

namespace {

// The three decimals here fix the cut-off in per_pass_text: half of the last digit is 0.0005 W, so
// a change to one calls for a change to the other.
std::string watts_text(double w) { return printed_figure("%.3f W", w); }

// The energy of a pass, but nothing where the net power it comes from is
// within rounding of nothing (0.000 W as watts_text shows it): a pass
// cannot cost what the power line says is not there, and a difference of
// two equal figures is noise ("-4.08e-11 J").
std::string per_pass_text(double joules, double net_watts) {
  // The size of the power counts, not its sign: 0.0004 W and -0.0004 W both give "0 J". A NaN
  // compares false here and lets the joules print.
  if (std::fabs(net_watts) < 0.0005) return "0 J";
  return printed_figure("%.3g J", joules);
}

// Gives one figure as text: its status alone if there is no good reading, else power and energy,
// then the method and the number of updates in brackets. NaN in a field marks it as absent. The
// updates argument is a singular noun, and the plural s is added here.
std::string figure_text(const EnergyFigure& f, const char* unit,
                        const char* updates) {
  if (f.status != ENERGY_OK) return energy_status_text(f);
  std::string text;
  // Without a net power, the gross figures stand alone and the costs per pass and per watt are
  // left out, even if those fields hold a number.
  if (std::isnan(f.net_watts)) {
    text = watts_text(f.watts) + " gross, " +
           printed_figure("%.2f J", f.joules) + " gross";
  } else {
    text = watts_text(f.net_watts) + " net (" + watts_text(f.watts) +
           " gross), " + printed_figure("%.2f J", f.net_joules) + " net";
    // The cost of a pass and the score per watt are tested separately, so either can appear
    // without the other.
    if (!std::isnan(f.joules_per_pass))
      text += ", " + per_pass_text(f.joules_per_pass, f.net_watts) + " a pass";
    if (!std::isnan(f.score_per_watt))
      text +=
          ", " + printed_figure("%.1f ", f.score_per_watt) + unit + " per W";
  }
  // energy_method_text gives nullptr for METHOD_NONE, and adding a null pointer to a std::string
  // is undefined, so an empty text takes its place.
  const char* method = energy_method_text(f.method);
  return text + " (" + (method != nullptr ? method : "") + ", " +
         std::to_string(f.updates) + " " + updates +
         (f.updates == 1 ? "" : "s") + ")";
}

// A rail with no name of its own goes by the name of its meter.
std::string rail_name(const RailFigure& r) {
  return r.rail.empty() ? r.meter : r.rail;
}

std::string percent(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f %%", v);
  return text;
}

// A negative cpu means that the miss belongs to no single CPU; 0 is a real CPU and is named. A
// null benchmark gives an empty title instead of a crash.
std::string where(const ReportableMiss& miss) {
  return std::string(miss.benchmark != nullptr ? miss.benchmark->title : "") +
         (miss.cpu >= 0 ? " on CPU " + std::to_string(miss.cpu) : "");
}

// Puts the space between number and noun itself, unlike runs(), whose words must bring their own.
// Zero takes the plural.
std::string count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The pattern may use at most two conversions, and each must take a double. A caller that needs
// one value passes 0.0 as the second, which printf ignores. Text beyond 95 characters is cut off,
// so long strings are joined outside this call.
std::string format(const char* pattern, double a, double b) {
  char text[96];
  std::snprintf(text, sizeof text, pattern, a, b);
  return text;
}

// "1 run had", "2 runs were": a count and its noun, and a verb that
// agrees with it.
std::string runs(int n, const char* one, const char* many) {
  return std::to_string(n) + (n == 1 ? one : many);
}

}  // namespace

const char* charger_text(Charger charger) {
  switch (charger) {
    case CHARGER_NONE:
      return "no charger";
    case CHARGER_ON:
      return "on a charger";
    case CHARGER_OFF:
      return "not on a charger";
    // The last enumerator leaves the switch to share the final return with a value outside the
    // enum. With no default label, a compiler that checks enum switches can point out a new
    // enumerator. The other enum switches here that end in a break work the same way.
    case CHARGER_NOT_KNOWN:
      break;
  }
  return "not known";
}

const char* charger_code(Charger charger) {
  switch (charger) {
    case CHARGER_NONE:
      return "no_charger";
    case CHARGER_ON:
      return "on_charger";
    case CHARGER_OFF:
      return "not_on_charger";
    case CHARGER_NOT_KNOWN:
      break;
  }
  return "not_known";
}

const char* yardstick_text(Yardstick yardstick) {
  switch (yardstick) {
    case YARDSTICK_ALONE_UNPINNED:
      return "one copy alone, not pinned";
    case YARDSTICK_ALONE_ON_EACH_CPU:
      return "one copy alone on each of their CPUs";
    // No yardstick gives an empty string, not null, so the result can be joined to other text
    // without a check.
    case YARDSTICK_NONE:
      break;
  }
  return "";
}

const char* yardstick_code(Yardstick yardstick) {
  switch (yardstick) {
    case YARDSTICK_ALONE_UNPINNED:
      return "alone_unpinned";
    case YARDSTICK_ALONE_ON_EACH_CPU:
      return "alone_on_each_cpu";
    case YARDSTICK_NONE:
      break;
  }
  return "";
}

// The rule decides which fields of the miss are read: value and limit for seconds and spread,
// count and limit for checked runs and CPU share, count alone for unchecked runs. The charger,
// interruption and fake root rules read none of them.
std::string reportable_miss_text(const ReportableMiss& miss) {
  switch (miss.rule) {
    case MISSED_SECONDS:
      // %g drops trailing zeros: a value of 0.5 and a limit of 2 give "runs of 0.5 CPU seconds,
      // below 2".
      return format("runs of %g CPU seconds, below %g", miss.value, miss.limit);
    case MISSED_CHECKED_RUNS:
      return count(miss.count, "checked run", "checked runs") + " of " +
             where(miss) + ", fewer than " + format("%g", miss.limit, 0.0);
    case MISSED_SPREAD:
      return "a spread of " + percent(miss.value) + " in " + where(miss) +
             "'s sustained scores, above " + percent(miss.limit);
    case MISSED_UNCHECKED:
      return count(miss.count, "run", "runs") + " not checked";
    case MISSED_INTERRUPTED:
      return "interrupted";
    case MISSED_FAKE_ROOT:
      return "a fake sysfs root";
    case MISSED_ON_CHARGER:
      return "on a charger";
    case MISSED_CHARGER_NOT_KNOWN:
      return "the charger state not known";
    case MISSED_SHARED_CPU:
      break;
  }
  // Reached for MISSED_SHARED_CPU: a count of 2 and a limit of 0.95 give "2 runs with a CPU share
  // below 0.95".
  return count(miss.count, "run", "runs") +
         format(" with a CPU share below %.2f", miss.limit, 0.0);
}

const char* reportable_rule_code(ReportableRule rule) {
  switch (rule) {
    case MISSED_SECONDS:
      return "seconds";
    case MISSED_CHECKED_RUNS:
      return "checked_runs";
    case MISSED_SPREAD:
      return "spread";
    case MISSED_UNCHECKED:
      return "unchecked";
    case MISSED_INTERRUPTED:
      return "interrupted";
    case MISSED_FAKE_ROOT:
      return "fake_root";
    case MISSED_ON_CHARGER:
      return "on_charger";
    case MISSED_CHARGER_NOT_KNOWN:
      return "charger_not_known";
    case MISSED_SHARED_CPU:
      break;
  }
  return "shared_cpu";
}

// An empty list is what makes a result reportable; a single miss turns it into an estimate, and
// the misses follow in the order of the list.
std::string reportable_verdict(const std::vector<ReportableMiss>& misses) {
  if (misses.empty()) return "reportable";
  std::string text = "estimate:";
  // The first miss follows the colon after a space and later ones follow a semicolon: "estimate:
  // interrupted; on a charger".
  const char* sep = " ";
  for (const ReportableMiss& miss : misses) {
    text += sep + reportable_miss_text(miss);
    sep = "; ";
  }
  return text;
}

const char* energy_status_code(EnergyStatus status) {
  switch (status) {
    case ENERGY_OK:
      return "ok";
    case ENERGY_IMPLAUSIBLE:
      return "implausible";
    case ENERGY_NOT_READ:
      return "not read";
    case ENERGY_NOT_MEASURED:
      break;
  }
  return "not measured";
}

// Turns a status that is not ENERGY_OK into words for figure_text and setup_text, which test for
// ENERGY_OK before they call it.
std::string energy_status_text(const EnergyFigure& f) {
  // For a figure that was not read, the detail stands alone without the code, so an empty detail
  // gives an empty text.
  if (f.status == ENERGY_NOT_READ) return f.detail;
  const std::string code = energy_status_code(f.status);
  return f.detail.empty() ? code : code + ": " + f.detail;
}

// METHOD_NONE gives nullptr, not an empty string, so a caller must test the result before joining
// it to text.
const char* energy_method_text(EnergyMethod method) {
  switch (method) {
    case METHOD_VOLTAGE_CURRENT:
      return "voltage x current";
    case METHOD_ENERGY_NOW:
      return "energy_now";
    case METHOD_CHARGE_COUNTER:
      return "charge_counter";
    case METHOD_ENERGY_VALUE:
      return "energy_value";
    case METHOD_NONE:
      break;
  }
  return nullptr;
}

// The battery comes first whatever its status, since figure_text puts a missing reading into words
// too. The rails follow in their stored order.
std::string energy_text(const RunEnergy& e, const char* unit) {
  std::string text = "battery " + figure_text(e.battery, unit, "gauge update");
  for (const RailFigure& r : e.rails)
    text += "; rail " + rail_name(r) + " " +
            figure_text(r.figure, unit, "meter update");
  return text;
}

std::string summary_text(const EnergySummary& s, const char* unit) {
  // With no measured run there are no medians to show, so the other fields are not read.
  if (s.measured == 0)
    return "no run measured (of " + std::to_string(s.runs) + ")";
  std::string text = "median " + watts_text(s.net_watts) + " net";
  if (!std::isnan(s.joules_per_pass))
    text += ", " + per_pass_text(s.joules_per_pass, s.net_watts) + " a pass";
  if (!std::isnan(s.score_per_watt))
    text += ", " + printed_figure("%.1f ", s.score_per_watt) + unit + " per W";
  return text + ", " + std::to_string(s.measured) + " of " +
         std::to_string(s.runs) + " runs measured";
}

// Describes the idle baseline, then the gauge's update interval, the unit of current_now and the
// baseline of each rail. The parts after the baseline are given even when the baseline itself
// failed.
std::string setup_text(const EnergySetup& e) {
  std::string text = "baseline ";
  const EnergyFigure& b = e.baseline;
  if (b.status != ENERGY_OK) {
    text += energy_status_text(b);
  } else {
    text += watts_text(b.watts);
    if (!std::isnan(b.spread_watts))
      text += ", spread " + watts_text(b.spread_watts);
    const char* method = energy_method_text(b.method);
    text += ", over " + printed_figure("%.1f s", b.seconds) + " (" +
            (method != nullptr ? method : "") + ", " +
            std::to_string(b.updates) + " gauge updates)";
    // A charger unplugged during the idle: the baseline is its rest.
    if (e.baseline_start > e.idle_start) {
      // Both ends are offsets from idle_start: an idle from 100 to 130 s with a baseline from
      // 112.5 s gives "12.5 to 30.0 s into the idle".
      text += ", " + printed_figure("%.1f", e.baseline_start - e.idle_start) +
              " to " + printed_figure("%.1f s", e.idle_end - e.idle_start) +
              " into the idle, after the charger";
    }
  }
  // Without a gauge, its updates go without saying.
  if (e.gauge) {
    // An interval needs two updates, so NaN here means that the gauge exists but gave no interval
    // to measure.
    text += std::isnan(e.gauge_interval)
                ? "; the gauge did not update twice"
                : "; the gauge updates every " +
                      printed_figure("%.2g s", e.gauge_interval);
  }
  text += std::string("; current_now in ") + current_unit_symbol(e.unit);
  for (const RailFigure& r : e.rail_baselines) {
    // A rail's baseline shows its power alone, without method or update count; a failed one shows
    // its status instead.
    text += "; rail " + rail_name(r) + " " +
            (r.figure.status == ENERGY_OK ? watts_text(r.figure.watts)
                                          : energy_status_text(r.figure));
  }
  return text;
}

const char* run_status_name(RunStatus status) {
  switch (status) {
    case RUN_CHECKED:
      return "checked";
    case RUN_TOO_SHORT:
      return "too short";
    case RUN_INVALID:
      return "invalid";
    case RUN_NO_CLOCK:
      return "no clock";
    case RUN_INTERRUPTED:
      return "interrupted";
    case RUN_FAILED:
      return "failed";
    case RUN_MOVED:
      return "moved";
  }
  return "unknown";
}

// Takes a plain int, not an enum, so a number outside the known codes can arrive; the default
// label catches it.
const char* clock_status_name(int status) {
  switch (status) {
    case CLOCK_NOT_MEASURED:
      return "not measured";
    case CLOCK_OK:
      return "ok";
    case CLOCK_OFF:
      return "off";
    case CLOCK_UNREADABLE:
      return "clock not readable";
    case CLOCK_STILL:
      return "clock did not advance";
    case CLOCK_UNCALIBRATED:
      return "no calibrated loop for this architecture";
    default:
      return "unknown";
  }
}

std::string celsius_text(double c) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f \u00b0C", c);
  return buf;
}

// Whole seconds lose their decimal: 41.0 gives "41 s" and 2.5 gives "2.5 s". The test is on the
// rounded text, so 41.04 also gives "41 s".
std::string at_time(double t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", t);
  std::string s = buf;
  // The size test comes first because size() - 2 is unsigned and would wrap round on a shorter
  // text.
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0)
    s.resize(s.size() - 2);
  return s + " s";
}

const char* event_name(LimitEventKind kind) {
  switch (kind) {
    case EVENT_MAX_FELL:
      return "maximum fell";
    case EVENT_MAX_ROSE:
      return "maximum rose";
    case EVENT_MIN_FELL:
      return "minimum fell";
    case EVENT_MIN_ROSE:
      return "minimum rose";
    case EVENT_COOLING_ROSE:
      return "cooling state rose";
    case EVENT_COOLING_FELL:
      return "cooling state fell";
    case EVENT_TRIP_PASSED:
      return "passed a trip point";
    case EVENT_TRIP_LEFT:
      return "fell below a trip point";
  }
  return "unknown";
}

// The kind sets the unit of from and to: thousandths of a MHz for the maximum and minimum, plain
// state numbers for cooling, and thousandths of a degree in to for a trip point.
std::string event_text(const LimitEvent& e) {
  // The type is preferred as the name, and the event's own name stands in when the type is empty.
  const std::string name = e.type.empty() ? e.name : e.type;
  const std::string when = " at " + at_time(e.t);
  switch (e.kind) {
    case EVENT_MAX_FELL:
    case EVENT_MAX_ROSE:
    case EVENT_MIN_FELL:
    case EVENT_MIN_ROSE: {
      // Whole MHz, cut as the environment's lines cut them.
      const bool max = e.kind == EVENT_MAX_FELL || e.kind == EVENT_MAX_ROSE;
      const bool rose = e.kind == EVENT_MAX_ROSE || e.kind == EVENT_MIN_ROSE;
      // Integer division drops the remainder and does not round: 2799900 shows as 2799 MHz.
      return name + (max ? " maximum " : " minimum ") +
             (rose ? "rose" : "fell") + " from " +
             std::to_string(e.from / 1000) + " to " +
             std::to_string(e.to / 1000) + " MHz" + when;
    }
    case EVENT_COOLING_ROSE:
    case EVENT_COOLING_FELL: {
      // A negative max_state means that the highest state is not known, and " of N" is left out.
      // With 10 it reads "rose from state 0 to 3 of 10".
      const std::string of =
          e.max_state >= 0 ? " of " + std::to_string(e.max_state) : "";
      return name + (e.kind == EVENT_COOLING_ROSE ? " rose" : " fell") +
             " from state " + std::to_string(e.from) + " to " +
             std::to_string(e.to) + of + when;
    }
    case EVENT_TRIP_PASSED:
    case EVENT_TRIP_LEFT: {
      // Dividing by 1000.0 as a double keeps the fraction, so 85500 gives 85.5 degrees. The trip
      // point's temperature is in the sentence, and the one reached follows the time in brackets.
      const std::string trip =
          "its " + (e.trip_type.empty() ? "" : e.trip_type + " ") +
          "trip point of " +
          celsius_text(static_cast<double>(e.trip_milli_c) / 1000.0);
      return name +
             (e.kind == EVENT_TRIP_PASSED ? " passed " : " fell below ") +
             trip + when + " (" +
             celsius_text(static_cast<double>(e.to) / 1000.0) + ")";
    }
  }
  return name + when;
}

const char* warning_code(WarningKind kind) {
  switch (kind) {
    case WARNING_SHARED_CPU:
      return "shared_cpu";
    case WARNING_MOVED:
      return "moved";
    case WARNING_UNSTABLE:
      return "unstable";
    case WARNING_DISTURBED:
      return "disturbed";
    case WARNING_SLOWDOWN:
      return "slowdown";
    case WARNING_COPIES_SHARED_CPUS:
      return "copies_shared_cpus";
    case WARNING_COPY_MOVED:
      break;
  }
  return "copy_moved";
}

// Gives the sentence without the "warning: " prefix, which warning_lines adds. The kind decides
// which fields are read; count matters for shared CPUs, moved and disturbed runs, and copies that
// shared CPUs.
std::string warning_text(const Warning& w) {
  const int n = w.count;
  switch (w.kind) {
    case WARNING_SHARED_CPU:
      return runs(n, " run", " runs") + " had a CPU share below " +
             format("%.2f", w.limit, 0.0) +
             ": another process shared the CPU, and took wall time from it.";
    case WARNING_MOVED:
      return runs(n, " run", " runs") + " moved to another CPU while " +
             (n == 1 ? "it ran; its" : "they ran; their") +
             " figures mix two CPUs.";
    case WARNING_UNSTABLE:
      return std::string("the ") +
             (w.benchmark != nullptr ? w.benchmark->title : "") +
             " scores spread by more than " + format("%.0f", w.limit, 0.0) +
             " %; the figures are unstable.";
    case WARNING_DISTURBED:
      // The limit is already a percentage: 3 runs and a limit of 80 give "3 runs were disturbed:
      // the slowest tenth of their windows ran below 80 % of the fastest tenth."
      return runs(n, " run was", " runs were") +
             " disturbed: the slowest tenth of " + (n == 1 ? "its" : "their") +
             " windows ran below " + format("%.0f", w.limit, 0.0) +
             " % of the fastest tenth.";
    // A percent of 12.34 in run 3 reads "run 3's rate fell 12.3 %". Where evidence was given,
    // evidence_text supplies the rest; otherwise the CPU share is shown and the frequency is said
    // not to have been read.
    case WARNING_SLOWDOWN:
      // What was measured beside it, never a guess at the cause.
      return "run " + std::to_string(w.run) + "'s rate fell " +
             format("%.1f", w.percent, 0.0) +
             " % from its first third to its last; " +
             (w.evidence.given ? evidence_text(w.evidence)
                               : format("CPU share %.2f", w.cpu_share, 0.0) +
                                     "; CPU frequency not read") +
             ".";
    case WARNING_COPIES_SHARED_CPUS:
      return std::to_string(n) + " copies shared " + std::to_string(w.cpus) +
             (w.cpus == 1 ? " CPU" : " CPUs") +
             "; each gave its work over wall time, so together they give "
             "what " +
             (w.cpus == 1 ? "that CPU gives." : "those CPUs give.");
    case WARNING_COPY_MOVED:
      break;
  }
  // This text names no copy and has no full stop; warning_lines puts the copy's number in front.
  return "moved from CPU " + std::to_string(w.from_cpu) + " to " +
         std::to_string(w.to_cpu);
}

// Returns one string per printed line. A moved copy gets its number before the word "warning", and
// unstable scores get a second line of advice.
std::vector<std::string> warning_lines(const Warning& w) {
  const std::string line = "warning: " + warning_text(w);
  if (w.kind == WARNING_COPY_MOVED)
    return {"copy " + std::to_string(w.copy) + ": " + line};
  if (w.kind == WARNING_UNSTABLE) {
    return {line,
            "Run on an idle machine, pin to one core with --cpu, and use the "
            "performance governor."};
  }
  return {line};
}

const char* read_code_name(ReadCode code) {
  switch (code) {
    case READ_OK:
      return "ok";
    case READ_MISSING:
      return "missing";
    case READ_NO_DATA:
      return "no data";
    case READ_NOT_READABLE:
      return "not readable";
    case READ_UNPARSEABLE:
      break;
  }
  return "unparseable";
}

namespace {

// A code and its detail, as the text gives a status: "not readable:
// Permission denied", or the code alone without a detail.
std::string with_detail(const char* code, const std::string& detail) {
  // The brackets matter: ": " + detail makes a std::string first, while code + ": " would try to
  // add two char pointers and not compile.
  return detail.empty() ? std::string(code) : code + (": " + detail);
}

}  // namespace

std::string read_status_text(const ReadStatus& status) {
  return with_detail(read_code_name(status.code), status.detail);
}

// When the residency was not read, the reason lies in its read status, so that code is given
// instead of a general one.
const char* residency_code_name(const Residency& r) {
  switch (r.status) {
    case RESIDENCY_OK:
      return "ok";
    case RESIDENCY_NOT_READ:
      return read_code_name(r.read.code);
    case RESIDENCY_NOT_COMPARABLE:
      return "not comparable";
    case RESIDENCY_NO_TIME_COUNTED:
      break;
  }
  return "no time counted";
}

// Must choose the detail from the same place as residency_code_name chooses the code, or
// residency_status_text would pair a code with another status's detail. It returns a reference
// into r, which must not outlive r.
const std::string& residency_detail(const Residency& r) {
  return r.status == RESIDENCY_NOT_READ ? r.read.detail : r.detail;
}

std::string residency_status_text(const Residency& r) {
  return with_detail(residency_code_name(r), residency_detail(r));
}

const char* sampler_code_name(SamplerCode code) {
  switch (code) {
    case SAMPLER_OFF:
      return "off";
    case SAMPLER_OK:
      return "ok";
    case SAMPLER_CANNOT_START:
      return "cannot start";
    case SAMPLER_STOPPED:
      break;
  }
  return "stopped";
}

namespace {

// Seconds as a status gives them: "41", "2.5".
std::string seconds_text(double t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", t);
  std::string text = buf;
  // The same trim as in at_time, but without the unit, which the caller adds.
  if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0)
    text.resize(text.size() - 2);
  return text;
}

}  // namespace

// A sampler that stopped is told by the time of its last sample; the other states give their code
// and detail.
std::string sampler_status_text(const SensorSeries& s) {
  const SamplerStatus& status = s.status;
  if (status.code != SAMPLER_STOPPED)
    return with_detail(sampler_code_name(status.code), status.detail);
  // back() on an empty vector is undefined, so a sampler with no samples gets its own words. A
  // last sample at 41.0 gives "stopped at 41 s, " and then the detail.
  return (s.t.empty() ? std::string("stopped before its first sample")
                      : "stopped at " + seconds_text(s.t.back()) + " s") +
         ", " + status.detail;
}
