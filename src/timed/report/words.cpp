// cpubench-timed: the words of the facts that analysis gives as codes.
#include "words.h"

#include <cmath>
#include <cstdio>

#include "printed_figure.h"

namespace {

std::string watts_text(double w) { return printed_figure("%.3f W", w); }

// The energy of a pass, but nothing where the net power it comes from is
// within rounding of nothing (0.000 W as watts_text shows it): a pass
// cannot cost what the power line says is not there, and a difference of
// two equal figures is noise ("-4.08e-11 J").
std::string per_pass_text(double joules, double net_watts) {
  if (std::fabs(net_watts) < 0.0005) return "0 J";
  return printed_figure("%.3g J", joules);
}

std::string figure_text(const EnergyFigure& f, const char* unit,
                        const char* updates) {
  if (f.status != ENERGY_OK) return energy_status_text(f);
  std::string text;
  if (std::isnan(f.net_watts)) {
    text = watts_text(f.watts) + " gross, " +
           printed_figure("%.2f J", f.joules) + " gross";
  } else {
    text = watts_text(f.net_watts) + " net (" + watts_text(f.watts) +
           " gross), " + printed_figure("%.2f J", f.net_joules) + " net";
    if (!std::isnan(f.joules_per_pass))
      text += ", " + per_pass_text(f.joules_per_pass, f.net_watts) + " a pass";
    if (!std::isnan(f.score_per_watt))
      text +=
          ", " + printed_figure("%.1f ", f.score_per_watt) + unit + " per W";
  }
  const char* method = energy_method_text(f.method);
  return text + " (" + (method != nullptr ? method : "") + ", " +
         std::to_string(f.updates) + " " + updates +
         (f.updates == 1 ? "" : "s") + ")";
}

std::string rail_name(const RailFigure& r) {
  return r.rail.empty() ? r.meter : r.rail;
}

std::string percent(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f %%", v);
  return text;
}

std::string where(const ReportableMiss& miss) {
  return std::string(miss.benchmark != nullptr ? miss.benchmark->title : "") +
         (miss.cpu >= 0 ? " on CPU " + std::to_string(miss.cpu) : "");
}

std::string count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string format(const char* pattern, double a, double b) {
  char text[96];
  std::snprintf(text, sizeof text, pattern, a, b);
  return text;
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
    case CHARGER_NOT_KNOWN:
      break;
  }
  return "not known";
}

const char* yardstick_text(Yardstick yardstick) {
  switch (yardstick) {
    case YARDSTICK_ALONE_UNPINNED:
      return "one copy alone, not pinned";
    case YARDSTICK_ALONE_ON_EACH_CPU:
      return "one copy alone on each of their CPUs";
    case YARDSTICK_NONE:
      break;
  }
  return "";
}

std::string reportable_miss_text(const ReportableMiss& miss) {
  switch (miss.rule) {
    case MISSED_SECONDS:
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
  return count(miss.count, "run", "runs") +
         format(" with a CPU share below %.2f", miss.limit, 0.0);
}

std::string reportable_verdict(const std::vector<ReportableMiss>& misses) {
  if (misses.empty()) return "reportable";
  std::string text = "estimate:";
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

std::string energy_status_text(const EnergyFigure& f) {
  if (f.status == ENERGY_NOT_READ) return f.detail;
  const std::string code = energy_status_code(f.status);
  return f.detail.empty() ? code : code + ": " + f.detail;
}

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

std::string energy_text(const RunEnergy& e, const char* unit) {
  std::string text = "battery " + figure_text(e.battery, unit, "gauge update");
  for (const RailFigure& r : e.rails)
    text += "; rail " + rail_name(r) + " " +
            figure_text(r.figure, unit, "meter update");
  return text;
}

std::string summary_text(const EnergySummary& s, const char* unit) {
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
      text += ", " + printed_figure("%.1f", e.baseline_start - e.idle_start) +
              " to " + printed_figure("%.1f s", e.idle_end - e.idle_start) +
              " into the idle, after the charger";
    }
  }
  // Without a gauge, its updates go without saying.
  if (e.gauge) {
    text += std::isnan(e.gauge_interval)
                ? "; the gauge did not update twice"
                : "; the gauge updates every " +
                      printed_figure("%.2g s", e.gauge_interval);
  }
  text += std::string("; current_now in ") + current_unit_symbol(e.unit);
  for (const RailFigure& r : e.rail_baselines) {
    text += "; rail " + rail_name(r) + " " +
            (r.figure.status == ENERGY_OK ? watts_text(r.figure.watts)
                                          : energy_status_text(r.figure));
  }
  return text;
}
