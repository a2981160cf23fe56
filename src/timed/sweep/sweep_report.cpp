// cpubench-timed --sweep: the sweep in text and in JSON.
#include "sweep_report.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cpus.h"
#include "report.h"

namespace {

std::string fixed(double v, int decimals) {
  // A figure that was not measured is NAN and shows as a dash, which keeps the table's columns in
  // place.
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
  // With no slash in the path, rfind gives npos, and adding 1 wraps it to 0, so the whole path
  // comes back.
  return path.substr(path.rfind('/') + 1);
}

// The files put back of one policy: those in its folder.
std::vector<const RestoredFile*> restored_of(const Sweep& s,
                                             const SavedPolicy& p) {
  // The folder keeps its final slash. Without it, a comparison for policy1 would also take in the
  // files of policy10.
  const std::string dir = p.min.path.substr(0, p.min.path.rfind('/') + 1);
  std::vector<const RestoredFile*> files;
  for (const RestoredFile& r : s.restored) {
    // These pointers lead into s.restored and hold only while that vector is not changed.
    if (r.path.compare(0, dir.size(), dir) == 0) files.push_back(&r);
  }
  return files;
}

std::string first_line(const std::string& text) {
  // Cuts the line end off a value read from sysfs, so that it fits within a line of the report. A
  // text without one is kept whole.
  return escape_control_bytes(text.substr(0, text.find('\n')));
}

void print_settings(std::FILE* out, const Sweep& s, const SavedPolicy& p) {
  std::fprintf(out, "  found:");
  // The separator turns into a comma only after something was printed, so a file skipped for its
  // empty path leaves no stray comma.
  const char* sep = " ";
  for (const SavedFile* f : {&p.governor, &p.min, &p.max, &p.setspeed}) {
    if (f->path.empty()) continue;
    std::fprintf(out, "%s%s %s", sep, file_name(f->path).c_str(),
                 first_line(f->found).c_str());
    sep = ", ";
  }
  std::fprintf(out, "\n  put back:");
  sep = " ";
  // This reads what restore_sweep left behind. Printed before the restore, the line would say that
  // nothing was written.
  const std::vector<const RestoredFile*> files = restored_of(s, p);
  for (const RestoredFile* r : files) {
    std::fprintf(out, "%s%s %s (%s)", sep, file_name(r->path).c_str(),
                 escape_control_bytes(r->value).c_str(),
                 escape_control_bytes(restore_text(*r)).c_str());
    sep = ", ";
  }
  std::fprintf(out, "%s\n", files.empty() ? " nothing was written" : "");
}

// Prints the table of one benchmark on one cluster, where `b` is the benchmark's place in the list
// of every step. It makes three passes over the results: one for the title, one for the rows and
// one for the notes below them.
void print_table(std::FILE* out, const SweepResult& r, std::size_t cluster,
                 std::size_t b) {
  const bool cool = !std::isnan(r.sweep->cool_to);
  const StepFigures* first = nullptr;
  for (const StepResult& sr : r.steps) {
    // Ends on the cluster's last step, not its first. Either will do, since only the title and the
    // unit are taken from it.
    if (sr.step->cluster == cluster) first = &sr.benchmarks[b];
  }
  // A cluster without results gets no table, not even a heading.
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
    // Seven columns and a space match the eight characters of the " wait s " heading. Both depend
    // on the same flag, so the two have to change together.
    if (cool) std::fprintf(out, "%7s ", fixed(step.cool_seconds, 1).c_str());
    // The widths are one less than those of the heading: 9 bytes with a degree sign fill 8
    // columns, and 7 bytes fill 6.
    std::fprintf(out, "%8s %6s  %s\n", fixed(step.start.c, 1).c_str(),
                 fixed(step.end.c, 1).c_str(), status_text(step).c_str());
  }
  // A pass of its own puts these lines below the table, where they do not break up its rows.
  for (const StepResult& sr : r.steps) {
    const StepFigures& f = sr.benchmarks[b];
    if (sr.step->cluster != cluster || f.limit_events == 0) continue;
    std::fprintf(out, "  at %s MHz: %d limit event%s during the runs\n",
                 fixed(static_cast<double>(sr.step->khz) / 1000.0, 1).c_str(),
                 f.limit_events, f.limit_events == 1 ? "" : "s");
  }
}

void found_json(JsonWriter& w, const SavedPolicy& p) {
  json_key(w, "found");
  json_open_object(w);
  for (const SavedFile* f : {&p.governor, &p.min, &p.max, &p.setspeed}) {
    // The bare file name is the key, and the value goes out whole, where the text report keeps
    // only its first line.
    if (!f->path.empty()) json_string(w, file_name(f->path), f->found);
  }
  json_close(w);
}

void restored_json(JsonWriter& w, const Sweep& s, const SavedPolicy& p) {
  json_key(w, "restored");
  json_open_array(w);
  // The array is empty when nothing was written. The files appear here with their full paths,
  // unlike the keys of "found".
  for (const RestoredFile* r : restored_of(s, p)) {
    json_open_object(w);
    json_string(w, "file", r->path);
    json_string(w, "value", r->value);
    json_string(w, "status", restore_code_name(r->status));
    json_string_or_null(w, "detail", r->detail);
    json_close(w);
  }
  json_close(w);
}

void figures_json(JsonWriter& w, const StepFigures& f) {
  json_open_object(w);
  json_string(w, "benchmark", f.benchmark->name);
  json_string(w, "unit", f.benchmark->unit);
  json_int(w, "runs", f.runs);
  json_int(w, "checked", f.checked);
  json_number(w, "score", f.score);
  json_number(w, "score_per_mhz", f.score_per_mhz);
  json_int(w, "energy_measured", f.energy_measured);
  json_number(w, "joules_per_pass", f.joules_per_pass);
  json_number(w, "score_per_watt", f.score_per_watt);
  json_int(w, "limit_events", f.limit_events);
  json_close(w);
}

// The object has its three keys even when no zone could be read, so "start" and "end" keep one
// shape in every step.
void hottest_json(JsonWriter& w, const char* key, const Hottest& h) {
  json_key(w, key);
  json_open_object(w);
  json_string_or_null(w, "zone", h.zone);
  json_string_or_null(w, "type", h.type);
  json_number(w, "c", h.c);
  json_close(w);
}

void step_json(JsonWriter& w, const StepResult& sr) {
  const SweepStep& s = *sr.step;
  json_open_object(w, JSON_INLINE, 9);
  // Steps are held in kHz and reported in MHz: 1804800 goes out as 1804.8.
  json_number(w, "requested_mhz", static_cast<double>(s.khz) / 1000.0);
  json_string(w, "status", step_status_name(s.check.status));
  // The status and its reason are separate keys here, whereas the text report joins them in one
  // column.
  json_string_or_null(w, "detail", s.check.detail);
  json_number(w, "measured_mhz", s.check.measured_mhz);
  json_string_or_null(w, "measured_by", s.check.measured_by);
  json_new_line(w);
  json_number(w, "cool_seconds", s.cool_seconds);
  json_bool(w, "cooled", s.cooled);
  hottest_json(w, "start", s.start);
  hottest_json(w, "end", s.end);
  json_new_line(w);
  json_key(w, "runs");
  json_open_array(w);
  // The range leaves its end out: first_run 4 and end_run 7 list the runs 4, 5 and 6. A step that
  // had no runs has both at 0 and gives an empty array.
  for (std::size_t i = s.first_run; i < s.end_run; ++i) {
    json_int(w, static_cast<long long>(i));
  }
  json_close(w);
  json_key(w, "benchmarks");
  json_open_array(w, JSON_LINES_CLOSED_INLINE, 10);
  for (const StepFigures& f : sr.benchmarks) figures_json(w, f);
  json_close(w);
  json_close(w);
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
    // Taking front() of an empty list is undefined, so a sweep without results skips the tables.
    // The settings found and put back are printed all the same.
    if (!r.steps.empty()) {
      // The number of benchmarks comes from the first step, and print_table uses it as an index
      // into the others, so every step must carry the same benchmarks in the same order.
      for (std::size_t b = 0; b < r.steps.front().benchmarks.size(); ++b) {
        print_table(out, r, i, b);
      }
    }
    print_settings(out, s, s.saved[i]);
  }
}

// json_close is not told what it closes, so the closing calls have to mirror the opening ones. A
// key added between them must keep that balance.
void sweep_json(JsonWriter& w, const SweepResult& r) {
  const Sweep& s = *r.sweep;
  json_key(w, "sweep");
  json_open_object(w, JSON_INLINE, 4);
  json_number(w, "cool_to", s.cool_to);
  json_number(w, "most_cool_seconds", kMostCoolSeconds);
  json_number(w, "settle_seconds", s.settle_seconds);
  json_new_line(w);
  json_key(w, "clusters");
  json_open_array(w, JSON_LINES_CLOSED_INLINE, 6);
  for (std::size_t i = 0; i < s.clusters.size(); ++i) {
    const SweepCluster& c = s.clusters[i];
    // Cluster and saved settings are paired by position, in the order in which plan_sweep filled
    // both lists.
    const SavedPolicy& p = s.saved[i];
    json_open_object(w, JSON_INLINE, 7);
    json_string(w, "policy", c.policy);
    json_ints(w, "cpus", c.cpus);
    json_int(w, "cpu", c.cpu);
    json_string(w, "method", set_method_name(c.method));
    json_string(w, "steps_from", c.steps_from);
    json_new_line(w);
    found_json(w, p);
    json_new_line(w);
    restored_json(w, s, p);
    json_new_line(w);
    json_key(w, "steps");
    json_open_array(w, JSON_LINES_CLOSED_INLINE, 8);
    // The results of all clusters are in one list, so it is searched again for each cluster. The
    // steps keep their order in that list.
    for (const StepResult& sr : r.steps) {
      if (sr.step->cluster == i) step_json(w, sr);
    }
    json_close(w);
    json_close(w);
  }
  json_close(w);
  json_close(w);
}
