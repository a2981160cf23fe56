// cpubench-timed --sweep: the sweep in text and in JSON.
#include "sweep_report.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cpus.h"
#include "report.h"

namespace {

std::string fixed(double v, int decimals) {
  if (!std::isfinite(v)) return "-";
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// J a pass spans 1e-7 to 1: four significant digits.
std::string significant(double v) {
  if (!std::isfinite(v)) return "-";
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.4g", v);
  return buf;
}

std::string status_text(const SweepStep& step) {
  std::string text = step_status_name(step.check.status);
  if (step.check.status == STEP_NOT_SET) text += ": " + step.check.detail;
  return escape_control_bytes(text);
}

// "restored" or "failed", as the JSON gives it; the text adds the detail.
const char* restore_code_name(RestoreCode code) {
  return code == RESTORE_DONE ? "restored" : "failed";
}

std::string restore_text(const RestoredFile& r) {
  const std::string code = restore_code_name(r.status);
  return r.detail.empty() ? code : code + ": " + r.detail;
}

std::string file_name(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

// The files put back of one policy: those in its folder.
std::vector<const RestoredFile*> restored_of(const Sweep& s,
                                             const SavedPolicy& p) {
  const std::string dir = p.min.path.substr(0, p.min.path.rfind('/') + 1);
  std::vector<const RestoredFile*> files;
  for (const RestoredFile& r : s.restored) {
    if (r.path.compare(0, dir.size(), dir) == 0) files.push_back(&r);
  }
  return files;
}

std::string first_line(const std::string& text) {
  return escape_control_bytes(text.substr(0, text.find('\n')));
}

void print_settings(std::FILE* out, const Sweep& s, const SavedPolicy& p) {
  std::fprintf(out, "  found:");
  const char* sep = " ";
  for (const SavedFile* f : {&p.governor, &p.min, &p.max, &p.setspeed}) {
    if (f->path.empty()) continue;
    std::fprintf(out, "%s%s %s", sep, file_name(f->path).c_str(),
                 first_line(f->found).c_str());
    sep = ", ";
  }
  std::fprintf(out, "\n  put back:");
  sep = " ";
  const std::vector<const RestoredFile*> files = restored_of(s, p);
  for (const RestoredFile* r : files) {
    std::fprintf(out, "%s%s %s (%s)", sep, file_name(r->path).c_str(),
                 escape_control_bytes(r->value).c_str(),
                 escape_control_bytes(restore_text(*r)).c_str());
    sep = ", ";
  }
  std::fprintf(out, "%s\n", files.empty() ? " nothing was written" : "");
}

void print_table(std::FILE* out, const SweepResult& r, std::size_t cluster,
                 std::size_t b) {
  const bool cool = !std::isnan(r.sweep->cool_to);
  const StepFigures* first = nullptr;
  for (const StepResult& sr : r.steps) {
    if (sr.step->cluster == cluster) first = &sr.benchmarks[b];
  }
  if (first == nullptr) return;
  std::fprintf(out, "  %s (%s)\n", first->benchmark->title,
               first->benchmark->unit);
  // "°C" is three bytes and two columns: the widths are a byte wider.
  std::fprintf(out, "  %8s %9s %10s %8s %10s %9s %s%9s %7s  %s\n", "MHz",
               "measured", "score", "per MHz", "J/pass", "per W",
               cool ? " wait s " : "", "°C start", "°C end", "status");
  for (const StepResult& sr : r.steps) {
    const SweepStep& step = *sr.step;
    if (step.cluster != cluster) continue;
    const StepFigures& f = sr.benchmarks[b];
    std::fprintf(out, "  %8s %9s %10s %8s %10s %9s ",
                 fixed(static_cast<double>(step.khz) / 1000.0, 1).c_str(),
                 fixed(step.check.measured_mhz, 1).c_str(),
                 fixed(f.score, 2).c_str(), fixed(f.score_per_mhz, 4).c_str(),
                 significant(f.joules_per_pass).c_str(),
                 fixed(f.score_per_watt, 1).c_str());
    if (cool) std::fprintf(out, "%7s ", fixed(step.cool_seconds, 1).c_str());
    std::fprintf(out, "%8s %6s  %s\n", fixed(step.start.c, 1).c_str(),
                 fixed(step.end.c, 1).c_str(), status_text(step).c_str());
  }
  for (const StepResult& sr : r.steps) {
    const StepFigures& f = sr.benchmarks[b];
    if (sr.step->cluster != cluster || f.limit_events == 0) continue;
    std::fprintf(out, "  at %s MHz: %d limit event%s during the runs\n",
                 fixed(static_cast<double>(sr.step->khz) / 1000.0, 1).c_str(),
                 f.limit_events, f.limit_events == 1 ? "" : "s");
  }
}

std::string maybe(const std::string& s) {
  return s.empty() ? "null" : json_string(s);
}

std::string ints(const std::vector<int>& v) {
  std::string text = "[";
  for (std::size_t i = 0; i < v.size(); ++i) {
    text += (i == 0 ? "" : ", ") + std::to_string(v[i]);
  }
  return text + "]";
}

std::string found_json(const SavedPolicy& p) {
  std::string text = "{";
  const char* sep = "";
  for (const SavedFile* f : {&p.governor, &p.min, &p.max, &p.setspeed}) {
    if (f->path.empty()) continue;
    text +=
        sep + json_string(file_name(f->path)) + ": " + json_string(f->found);
    sep = ", ";
  }
  return text + "}";
}

std::string restored_json(const Sweep& s, const SavedPolicy& p) {
  std::string text = "[";
  const char* sep = "";
  for (const RestoredFile* r : restored_of(s, p)) {
    text += std::string(sep) + "{\"file\": " + json_string(r->path) +
            ", \"value\": " + json_string(r->value) +
            ", \"status\": " + json_string(restore_code_name(r->status)) +
            ", \"detail\": " + maybe(r->detail) + "}";
    sep = ", ";
  }
  return text + "]";
}

std::string figures_json(const StepFigures& f) {
  return std::string("{\"benchmark\": ") + json_string(f.benchmark->name) +
         ", \"unit\": " + json_string(f.benchmark->unit) +
         ", \"runs\": " + std::to_string(f.runs) +
         ", \"checked\": " + std::to_string(f.checked) +
         ", \"score\": " + json_number(f.score) +
         ", \"score_per_mhz\": " + json_number(f.score_per_mhz) +
         ", \"energy_measured\": " + std::to_string(f.energy_measured) +
         ", \"joules_per_pass\": " + json_number(f.joules_per_pass) +
         ", \"score_per_watt\": " + json_number(f.score_per_watt) +
         ", \"limit_events\": " + std::to_string(f.limit_events) + "}";
}

std::string hottest_json(const Hottest& h) {
  return "{\"zone\": " + maybe(h.zone) + ", \"type\": " + maybe(h.type) +
         ", \"c\": " + json_number(h.c) + "}";
}

std::string step_json(const StepResult& sr) {
  const SweepStep& s = *sr.step;
  std::string text =
      "        {\"requested_mhz\": " +
      json_number(static_cast<double>(s.khz) / 1000.0) +
      ", \"status\": " + json_string(step_status_name(s.check.status)) +
      ", \"detail\": " + maybe(s.check.detail) +
      ", \"measured_mhz\": " + json_number(s.check.measured_mhz) +
      ", \"measured_by\": " + maybe(s.check.measured_by) +
      ",\n         \"cool_seconds\": " + json_number(s.cool_seconds) +
      ", \"cooled\": " + (s.cooled ? "true" : "false") +
      ", \"start\": " + hottest_json(s.start) +
      ", \"end\": " + hottest_json(s.end) + ",\n         \"runs\": [";
  for (std::size_t i = s.first_run; i < s.end_run; ++i) {
    text += (i == s.first_run ? "" : ", ") + std::to_string(i);
  }
  text += "], \"benchmarks\": [";
  for (std::size_t b = 0; b < sr.benchmarks.size(); ++b) {
    text += (b == 0 ? "\n          " : ",\n          ") +
            figures_json(sr.benchmarks[b]);
  }
  return text + "]}";
}

}  // namespace

void print_sweep_text(std::FILE* out, const SweepResult& r) {
  const Sweep& s = *r.sweep;
  if (!std::isnan(s.cool_to)) {
    std::fprintf(out,
                 "\nBefore each step: the hottest zone at %s °C or below, "
                 "waiting at most %g s.\n",
                 fixed(s.cool_to, 1).c_str(), kMostCoolSeconds);
  }
  for (std::size_t i = 0; i < s.clusters.size(); ++i) {
    const SweepCluster& c = s.clusters[i];
    std::fprintf(out,
                 "\nSweep of %s (CPUs %s) on CPU %d, set by %s, steps from "
                 "%s:\n",
                 c.policy.c_str(), cpu_names(c.cpus).c_str(), c.cpu,
                 set_method_name(c.method), c.steps_from.c_str());
    if (!r.steps.empty()) {
      for (std::size_t b = 0; b < r.steps.front().benchmarks.size(); ++b) {
        print_table(out, r, i, b);
      }
    }
    print_settings(out, s, s.saved[i]);
  }
}

std::string sweep_json(const SweepResult& r) {
  const Sweep& s = *r.sweep;
  std::string text =
      ",\n  \"sweep\": {\"cool_to\": " + json_number(s.cool_to) +
      ", \"most_cool_seconds\": " + json_number(kMostCoolSeconds) +
      ", \"settle_seconds\": " + json_number(s.settle_seconds) +
      ",\n    \"clusters\": [";
  for (std::size_t i = 0; i < s.clusters.size(); ++i) {
    const SweepCluster& c = s.clusters[i];
    const SavedPolicy& p = s.saved[i];
    text += std::string(i == 0 ? "\n" : ",\n") +
            "      {\"policy\": " + json_string(c.policy) +
            ", \"cpus\": " + ints(c.cpus) +
            ", \"cpu\": " + std::to_string(c.cpu) +
            ", \"method\": " + json_string(set_method_name(c.method)) +
            ", \"steps_from\": " + json_string(c.steps_from) +
            ",\n       \"found\": " + found_json(p) +
            ",\n       \"restored\": " + restored_json(s, p) +
            ",\n       \"steps\": [";
    const char* sep = "\n";
    for (const StepResult& sr : r.steps) {
      if (sr.step->cluster != i) continue;
      text += sep + step_json(sr);
      sep = ",\n";
    }
    text += "]}";
  }
  return text + "]}";
}
