// cpubench-timed: the sensors, one reading at a time.
#include "sensors.h"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "diagnostics.h"
#include "process_clock.h"
#include "utf8.h"

namespace {

// The index of a word is its code: parse_sensor stores it and battery_status_name turns it back.
// Reordering would change the meaning of the codes, and a new word also needs the bound of 5
// raised in both places.
const char* const kBatteryStatus[] = {"Unknown", "Charging", "Discharging",
                                      "Not charging", "Full"};

// The name and path as the reports show them, the file as it is opened: a
// supply's folder may be named in any bytes.
SensorSource source(SensorKind kind, const std::string& name,
                    const std::string& path) {
  return {kind, as_utf8(name), "", as_utf8(path), system_path(path), ""};
}

// The largest magnitude of a 64-bit counter, as digits.
constexpr const char* kMost64 = "9223372036854775807";

// A whole number that fits 32 bits (or 64 with `wide`: up to 2^63 - 1 in
// size), negative only where `sign` allows.
bool parse_whole(const std::string& t, bool sign, std::int64_t& value,
                 bool wide = false) {
  // Counts the digits without the sign, so t.size() - digits is where they start. The check from
  // there on turns away "+5" and " 5", which strtoll would accept.
  std::size_t digits = t.size();
  if (sign && !t.empty() && t[0] == '-') --digits;
  // Ten digits are the length of INT32_MAX, 2147483647. Anything that short fits a long long, so
  // strtoll cannot clamp it and the range check further down sees the true number.
  const std::size_t most = wide ? std::strlen(kMost64) : 10u;
  if (digits == 0 || digits > most ||
      t.find_first_not_of("0123456789", t.size() - digits) !=
          std::string::npos) {
    return false;
  }
  // As many digits as the largest: compared as text, since strtoll would
  // only clamp it.
  if (wide && digits == most &&
      t.compare(t.size() - digits, digits, kMost64) > 0)
    return false;
  const long long v = std::strtoll(t.c_str(), nullptr, 10);
  if (!wide && (v > INT32_MAX || v < INT32_MIN)) return false;
  value = v;
  return true;
}

// An unparseable reading that shows the start of `text`.
SensorReading unparseable(const char* text, std::size_t size) {
  SensorReading r;
  r.status = SAMPLE_UNPARSEABLE;
  // The length says how long the text was, up to 255, while r.text keeps only its start;
  // sample_detail compares the two to decide whether to add "...".
  r.length = static_cast<std::uint8_t>(std::min<std::size_t>(size, 255));
  std::memcpy(r.text, text, std::min(size, sizeof r.text));
  return r;
}

// The supplies that say whether they are plugged in (a battery does not).
void add_supplies(std::vector<SensorSource>& out) {
  std::vector<std::string> names;
  list_folder(kPowerSupplyDir, names);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string path =
        std::string(kPowerSupplyDir) + "/" + name + "/online";
    // Only a missing file drops the supply. One that exists but cannot be read stays a source, so
    // its failure shows in the readings.
    if (read_system_value(path).status.code == READ_MISSING) continue;
    out.push_back(source(SENSOR_SUPPLY_ONLINE, name, path));
  }
}

// Every rail of every meter, by the names its energy_value gives now.
void add_rails(std::vector<SensorSource>& out) {
  std::vector<std::string> meters;
  list_numbered(kIioDir, "iio:device", meters);
  for (const std::string& meter : meters) {
    const std::string path =
        std::string(kIioDir) + "/" + meter + "/energy_value";
    const SystemValue v = read_system_file(path, kRailFileBytes);
    if (v.status.code == READ_MISSING) continue;  // a sensor of another kind
    const std::vector<std::string> rails =
        v.ok() ? rail_names(v.text) : std::vector<std::string>{};
    // A meter that cannot be read, or names no rail, still gets one source with an empty rail. Its
    // readings then carry the failure, instead of the meter vanishing from the list.
    if (rails.empty())
      out.push_back(source(SENSOR_RAIL_MICROWATT_SECONDS, meter, path));
    for (const std::string& rail : rails) {
      SensorSource s = source(SENSOR_RAIL_MICROWATT_SECONDS, meter, path);
      // The type is the rail's name for show; the rail keeps the raw bytes, because parse_rail
      // searches the file for exactly those.
      s.type = as_utf8(rail);
      s.rail = rail;
      out.push_back(s);
    }
  }
}

// A read that gave no text to parse, with its status in `r`: a FIFO or a
// device, an error, a file past the bound.
bool read_failed(const FileRead& f, SensorReading& r) {
  // The first cause that applies wins. When none does, `r` is left as it was and the caller parses
  // the text.
  if (f.irregular) {
    r.status = SAMPLE_NOT_REGULAR;
  } else if (f.err != 0) {
    r.status = is_missing(f.err) ? SAMPLE_MISSING : SAMPLE_NOT_READABLE;
    r.err = static_cast<std::int16_t>(f.err);
  } else if (f.too_long) {
    r.status = SAMPLE_TOO_LONG;
  } else {
    return false;
  }
  return true;
}

// A rail's line of its meter's file; the meter read whole, up to its bound,
// into a buffer of its own: on the stack of every read it would cost the
// sampler a page fault at its first sample, rails or not.  The sampler
// reads in one thread.
SensorReading read_rail(const SensorSource& s) {
  SensorReading r;
  static char buf[kRailFileBytes];
  const FileRead f = read_file(s.file.c_str(), buf, sizeof buf);
  if (read_failed(f, r)) return r;
  // Checked here because parse_rail would call an empty file unparseable rather than without data.
  if (f.size == 0) {
    r.status = SAMPLE_NO_DATA;
    return r;
  }
  return parse_rail(buf, f.size, s.rail);
}

}  // namespace

// Takes lines such as "CH0(T=1234)[rail], 5678": the '[' is at 11 and the "], " at 16, so the name
// is the 4 characters from 12. Lines that do not start with "CH", or have nothing between the
// brackets, are passed over.
std::vector<std::string> rail_names(const std::string& text) {
  std::vector<std::string> names;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const std::size_t open = line.find('[');
    const std::size_t close = line.find("], ");
    if (line.compare(0, 2, "CH") != 0 || open == std::string::npos ||
        close == std::string::npos || close <= open + 1)
      continue;
    names.push_back(line.substr(open + 1, close - open - 1));
  }
  return names;
}

SensorReading parse_rail(const char* text, std::size_t size,
                         const std::string& rail) {
  const char* end = text + size;
  // The brackets belong to the key, so looking for "rail" does not stop at "rail2" or "subrail".
  const std::string key = "[" + rail + "], ";
  const char* at =
      rail.empty() ? end : std::search(text, end, key.begin(), key.end());
  if (at == end) {
    // No line for the rail: the start of the file says what was there.
    return unparseable(
        text, static_cast<std::size_t>(std::find(text, end, '\n') - text));
  }
  // Goes back to the start of the rail's own line, so that the search for "(T=" below cannot pick
  // up the time of another channel.
  const char* line = at;
  while (line > text && line[-1] != '\n') --line;
  const char* value = at + key.size();
  const char* stop = value;
  while (stop < end && *stop != '\n' && *stop != '\r') ++stop;
  SensorReading r;
  // In "CH0(T=1234)[rail], 5678" the value runs from after the key to the line end, giving 5678.
  // It must be plain digits: no sign, and no blanks around it.
  if (!parse_whole(std::string(value, stop), false, r.value, true))
    return unparseable(value, static_cast<std::size_t>(stop - value));
  // The meter's own time of the value: "CH0(T=1234)[rail]".
  const std::string open = "(T=";
  // Both searches stop at the key, so a missing "(T=" or ")" shows as `at`. The whole reading is
  // then refused, even though its value parsed, and the start of the line is shown.
  const char* t = std::search(line, at, open.begin(), open.end());
  const char* t_end = std::find(t, at, ')');
  std::int64_t ms = 0;
  if (t == at || t_end == at ||
      !parse_whole(std::string(t + open.size(), t_end), false, ms, true))
    return unparseable(line, static_cast<std::size_t>(at - line));
  r.meter_ms = ms;
  r.status = SAMPLE_OK;
  r.valued = true;
  return r;
}

// The order of this list matters to sample_sources, which pairs a source with its slow count and
// its place in the row by index. Building it also reads some files, to leave out sources that
// cannot answer.
std::vector<SensorSource> sensor_sources(const Environment& env, bool energy,
                                         bool supplies) {
  std::vector<SensorSource> out;
  for (const Policy& p : env.policies) {
    const std::string dir = policy_dir(p.name);
    out.push_back(
        source(SENSOR_REQUESTED_KHZ, p.name, dir + "scaling_cur_freq"));
    SensorSource hw =
        source(SENSOR_HARDWARE_KHZ, p.name, dir + "cpuinfo_cur_freq");
    const SensorReading r = read_sensor(hw);
    // The kernel commonly lets only root read this file, so the source is dropped if the trial
    // read is refused or finds nothing. Text that is not a number keeps it, since the file did
    // answer and may give a frequency later.
    if (r.status == SAMPLE_OK || r.status == SAMPLE_UNPARSEABLE)
      out.push_back(hw);
    out.push_back(source(SENSOR_MAX_KHZ, p.name, dir + "scaling_max_freq"));
    out.push_back(source(SENSOR_MIN_KHZ, p.name, dir + "scaling_min_freq"));
  }
  for (const Zone& z : env.zones) {
    SensorSource s = source(SENSOR_ZONE_MILLI_C, z.name,
                            std::string(kThermalDir) + z.name + "/temp");
    s.type = z.type.ok() ? z.type.text : "";
    out.push_back(s);
  }
  for (const CoolingDevice& c : env.cooling) {
    SensorSource s = source(SENSOR_COOLING_STATE, c.name,
                            std::string(kThermalDir) + c.name + "/cur_state");
    s.type = c.type.ok() ? c.type.text : "";
    out.push_back(s);
  }
  out.push_back(source(SENSOR_BATTERY_TENTHS_C, "battery",
                       std::string(kBatteryDir) + "temp"));
  out.push_back(source(SENSOR_BATTERY_STATUS, "battery",
                       std::string(kBatteryDir) + "status"));
  // With `energy` the supplies are added whatever `supplies` says; the flag counts only without
  // it.
  if (!energy) {
    if (supplies) add_supplies(out);
    return out;
  }
  const std::string battery = kBatteryDir;
  out.push_back(
      source(SENSOR_BATTERY_MICROVOLTS, "battery", battery + "voltage_now"));
  out.push_back(
      source(SENSOR_BATTERY_CURRENT, "battery", battery + "current_now"));
  // The counters only where the gauge has them: most have one or none.
  for (const auto& counter :
       {std::make_pair(SENSOR_BATTERY_ENERGY_UWH, "energy_now"),
        std::make_pair(SENSOR_BATTERY_CHARGE_UAH, "charge_counter")}) {
    SensorSource s = source(counter.first, "battery", battery + counter.second);
    // Only a missing counter is left out. One that exists but is refused stays, so that the
    // refusal is reported.
    if (read_sensor(s).status != SAMPLE_MISSING) out.push_back(s);
  }
  add_supplies(out);
  add_rails(out);
  return out;
}

SensorReading parse_sensor(SensorKind kind, const char* text,
                           std::size_t size) {
  std::string t(text, size);
  // Only the first line counts. Its trailing blanks go next, since parse_whole would refuse them.
  t = t.substr(0, t.find('\n'));
  while (!t.empty() &&
         (t.back() == ' ' || t.back() == '\t' || t.back() == '\r'))
    t.pop_back();
  SensorReading r;
  if (t.empty()) {
    r.status = SAMPLE_NO_DATA;
    return r;
  }
  bool ok = false, implausible = false;
  switch (kind) {
    case SENSOR_REQUESTED_KHZ:
    case SENSOR_HARDWARE_KHZ:
    case SENSOR_MAX_KHZ:
    case SENSOR_MIN_KHZ:
      // A frequency of 0 is refused as unparseable, although it is a whole number.
      ok = parse_whole(t, false, r.value) && r.value > 0;
      break;
    case SENSOR_COOLING_STATE:
      ok = parse_whole(t, false, r.value);
      break;
    case SENSOR_ZONE_MILLI_C:
      ok = parse_whole(t, true, r.value);
      // Besides values outside the bounds, this refuses numbers that would be plausible as whole
      // degrees: a zone that writes 45 for 45 °C would otherwise be taken as 0.045 °C.
      implausible =
          ok && (r.value < kLowestCelsius * 1000 ||
                 r.value > kHighestCelsius * 1000 ||
                 (r.value >= kLowestCelsius && r.value <= kHighestCelsius));
      break;
    case SENSOR_BATTERY_TENTHS_C:
      ok = parse_whole(t, true, r.value);
      implausible = ok && (r.value < kLowestCelsius * 10 ||
                           r.value > kHighestCelsius * 10);
      break;
    case SENSOR_BATTERY_STATUS:
      // The word must match exactly, capitals included. An unlisted one leaves `ok` false and is
      // shown as unparseable.
      for (int code = 0; code < 5; ++code) {
        if (t == kBatteryStatus[code]) {
          r.value = code;
          ok = true;
        }
      }
      break;
    case SENSOR_BATTERY_MICROVOLTS:
      ok = parse_whole(t, false, r.value) && r.value > 0;
      break;
    case SENSOR_BATTERY_CURRENT:
    case SENSOR_BATTERY_ENERGY_UWH:
    case SENSOR_BATTERY_CHARGE_UAH:
      // A current in nA, or a counter that counts down from 0, needs more
      // than 32 bits or a sign.
      ok = parse_whole(t, true, r.value, true);
      break;
    case SENSOR_SUPPLY_ONLINE:
      ok = parse_whole(t, false, r.value) && r.value <= 2;
      break;
    case SENSOR_RAIL_MICROWATT_SECONDS:
      ok = false;  // a whole file: read_sensor parses it
      break;
  }
  if (ok && !implausible) {
    r.status = SAMPLE_OK;
    r.valued = true;
    return r;
  }
  // parse_whole may already have stored the refused number, so it is cleared: a reading that is
  // not `valued` must not carry one.
  r.value = 0;
  r.status = implausible ? SAMPLE_IMPLAUSIBLE : SAMPLE_UNPARSEABLE;
  r.length = static_cast<std::uint8_t>(std::min<std::size_t>(t.size(), 255));
  std::memcpy(r.text, t.data(), std::min(t.size(), sizeof r.text));
  return r;
}

SensorReading read_sensor(const SensorSource& s) {
  // Rails part ways here because they need the meter's whole file and a search for one line, where
  // the other kinds fit a small buffer on the stack.
  if (s.kind == SENSOR_RAIL_MICROWATT_SECONDS) return read_rail(s);
  SensorReading r;
  char buf[kSensorBytes];
  const FileRead f = read_file(s.file.c_str(), buf, sizeof buf);
  if (read_failed(f, r)) return r;
  return parse_sensor(s.kind, buf, f.size);
}

bool energy_to_measure(const std::vector<SensorSource>& sources) {
  for (const SensorSource& s : sources) {
    // A rail source counts without being read, even the one that stands for a meter with no rail
    // names.
    if (s.kind == SENSOR_RAIL_MICROWATT_SECONDS) return true;
    if (s.kind != SENSOR_BATTERY_CURRENT &&
        s.kind != SENSOR_BATTERY_ENERGY_UWH &&
        s.kind != SENSOR_BATTERY_CHARGE_UAH)
      continue;
    const SampleStatus status =
        static_cast<SampleStatus>(read_sensor(s).status);
    // The file only has to answer: an empty or unparseable text counts too, as it may hold a
    // number later. Voltage was passed over above, because it measures no energy by itself.
    if (status != SAMPLE_MISSING && status != SAMPLE_NOT_READABLE &&
        status != SAMPLE_NOT_REGULAR)
      return true;
  }
  return false;
}

long read_preemptions() {
  // ru_nivcsw counts the involuntary context switches of the whole process. If the call fails, the
  // steady 0 looks to sample_sources like no preemption.
  rusage u{};
  return getrusage(RUSAGE_SELF, &u) == 0 ? u.ru_nivcsw : 0;
}

// Kinds listed here are read at each sample even once they are slow; a kind not listed falls to
// the default and may be skipped.
bool read_at_every_sample(SensorKind kind) {
  switch (kind) {
    case SENSOR_BATTERY_STATUS:
    case SENSOR_BATTERY_MICROVOLTS:
    case SENSOR_BATTERY_CURRENT:
    case SENSOR_BATTERY_ENERGY_UWH:
    case SENSOR_BATTERY_CHARGE_UAH:
    case SENSOR_SUPPLY_ONLINE:
    case SENSOR_RAIL_MICROWATT_SECONDS:
      return true;
    default:
      return false;
  }
}

// `slow` and `row` need an entry for each source, at the same index. `slow` carries the count of
// long reads from one sample to the next, so the caller must pass the same vector each time and
// leave it alone between calls.
void sample_sources(const std::vector<SensorSource>& sources,
                    std::vector<int>& slow, long k, SensorReading* row,
                    SensorRead read, Clock clock, Preemptions preemptions) {
  // Asked again only after a long read, so that a sample costs one more
  // system call, not one a source.
  long preempted = preemptions();
  for (std::size_t i = 0; i < sources.size(); ++i) {
    // A slow source is read only when k is a multiple of kSlowEvery. In between its entry is a
    // blank reading marked slow, so nothing of an earlier sample stays in the row.
    if (slow[i] >= kSlowReads && k % kSlowEvery != 0 &&
        !read_at_every_sample(sources[i].kind)) {
      row[i] = SensorReading{};
      row[i].status = SAMPLE_SLOW;
      continue;
    }
    const double start = clock();
    row[i] = read(sources[i]);
    // Once the count reaches kSlowReads it is never reset, because this branch comes before the
    // reset below. The source stays slow however fast it gets; its value is kept, but its status
    // is replaced.
    if (slow[i] >= kSlowReads) {
      row[i].status = SAMPLE_SLOW;
    } else if (clock() - start > kSlowReadSeconds) {
      const long now = preemptions();
      // Preempted since the last look: perhaps during this read, which
      // then proves nothing.
      if (now == preempted && ++slow[i] >= kSlowReads)
        row[i].status = SAMPLE_SLOW;
      preempted = now;
    } else {
      // One quick read starts the count again, so only long reads with no quick one between them
      // make a source slow.
      slow[i] = 0;
    }
  }
}

const char* sample_code(const SensorReading& r) {
  switch (r.status) {
    case SAMPLE_OK:
      return "ok";
    case SAMPLE_MISSING:
      return "missing";
    case SAMPLE_NO_DATA:
      return "no data";
    case SAMPLE_NOT_READABLE:
    // Some statuses share a word here and are told apart by sample_detail: sensor_status gives
    // "not readable: not a regular file" for this one and "unparseable: too long" for another.
    case SAMPLE_NOT_REGULAR:
      return "not readable";
    case SAMPLE_UNPARSEABLE:
    case SAMPLE_TOO_LONG:
      return "unparseable";
    case SAMPLE_IMPLAUSIBLE:
      return "implausible";
    case SAMPLE_SLOW:
      return "slow";
  }
  return "unknown";
}

std::string sample_detail(const SensorReading& r) {
  switch (r.status) {
    case SAMPLE_NOT_READABLE:
      return std::strerror(r.err);
    case SAMPLE_NOT_REGULAR:
      return "not a regular file";
    case SAMPLE_TOO_LONG:
      return "too long";
    case SAMPLE_UNPARSEABLE:
    case SAMPLE_IMPLAUSIBLE: {
      // r.text has no closing zero byte to rely on, so the number of bytes kept comes from the
      // smaller of the length and the array.
      const std::size_t kept = std::min<std::size_t>(r.length, sizeof r.text);
      return quoted(std::string(r.text, kept)) + (r.length > kept ? "..." : "");
    }
    default:
      return "";
  }
}

std::string sensor_status(const SensorReading& r) {
  const std::string detail = sample_detail(r);
  return detail.empty() ? std::string(sample_code(r))
                        : sample_code(r) + (": " + detail);
}

const char* battery_status_name(int code) {
  return code >= 0 && code < 5 ? kBatteryStatus[code] : "?";
}

namespace {

// The rows of a table of "<key> <count>" lines, each key read by
// `read_key` (-1 for none, `after` past it), a space or a tab after it.
TimeInState parse_rows(const std::string& text,
                       long (*read_key)(const char* line, char** after)) {
  TimeInState t{{READ_OK, "", 0}, {}};
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    char* after = nullptr;
    // strtol and strtoll clamp a number that is too big and tell of it only through errno, so it
    // is cleared before the two are read and checked after both.
    errno = 0;
    const long key = read_key(line.c_str(), &after);
    const bool key_ok = key >= 0 && (*after == ' ' || *after == '\t');
    // Keeps where the count should start: strtoll leaves `after` there if it finds no number,
    // which the check below catches. For "300000 1234" the key is 300000 and the count 1234, with
    // `after` at the end of the line.
    const char* p = after;
    const long long count = key_ok ? std::strtoll(p, &after, 10) : -1;
    if (!key_ok || after == p || *after != '\0' || count < 0 ||
        errno == ERANGE) {
      // One bad line discards the whole table, since shares worked out from part of the rows would
      // be wrong.
      return {{READ_UNPARSEABLE, quoted(line.substr(0, 40)), 0}, {}};
    }
    // Both tables share this row type: for a cooling device `khz` holds the state number and
    // `ticks` holds milliseconds.
    t.rows.push_back({key, count});
  }
  if (t.rows.empty()) t.status = {READ_NO_DATA, "", 0};
  return t;
}

// A frequency in kHz, above 0.
long frequency_key(const char* line, char** after) {
  const long khz = std::strtol(line, after, 10);
  return *after != line && khz > 0 ? khz : -1;
}

// A cooling state: "state2".
long state_key(const char* line, char** after) {
  *after = const_cast<char*>(line);
  // The digit is checked by hand because strtol would also take a sign or blanks, as in "state-1".
  if (std::strncmp(line, "state", 5) != 0 || line[5] < '0' || line[5] > '9')
    return -1;
  return std::strtol(line + 5, after, 10);
}

}  // namespace

TimeInState parse_time_in_state(const std::string& text) {
  return parse_rows(text, frequency_key);
}

TimeInState read_time_in_state(const std::string& policy) {
  const SystemValue v =
      read_system_file(policy_dir(policy) + "stats/time_in_state", kSysfsBound);
  if (!v.ok()) return {v.status, {}};
  return parse_time_in_state(v.text);
}

TimeInState parse_cooling_time_in_state(const std::string& text) {
  return parse_rows(text, state_key);
}

TimeInState read_cooling_time_in_state(const std::string& device) {
  const SystemValue v = read_system_file(
      std::string(kThermalDir) + device + "/stats/time_in_state_ms",
      kSysfsBound);
  if (!v.ok()) return {v.status, {}};
  return parse_cooling_time_in_state(v.text);
}

// Takes the difference of two readings of the same running counters. The result is shares of the
// total, so the unit of the counts cancels out and frequencies and cooling states can both be
// compared. `rows` is the word for them in the detail text.
Residency residency(const std::string& policy, const TimeInState& before,
                    const TimeInState& after, const char* rows) {
  Residency r;
  r.policy = policy;
  if (!before.status.ok() || !after.status.ok()) {
    r.status = RESIDENCY_NOT_READ;
    // If both readings failed, the status of the first is the one reported.
    r.read = !before.status.ok() ? before.status : after.status;
    return r;
  }
  r.read = {READ_OK, "", 0};
  const std::string changed = std::string("the ") + rows + " changed";
  if (before.rows.size() != after.rows.size()) {
    r.status = RESIDENCY_NOT_COMPARABLE;
    r.detail = changed;
    return r;
  }
  std::vector<FrequencyTime> spent;
  long long total = 0;
  for (std::size_t i = 0; i < after.rows.size(); ++i) {
    const FrequencyTime& a = after.rows[i];
    const FrequencyTime& b = before.rows[i];
    // Rows are matched by position, so a different order counts as a change even with the same
    // keys.
    if (a.khz != b.khz) {
      r.status = RESIDENCY_NOT_COMPARABLE;
      r.detail = changed;
      return r;
    }
    // These counters only grow, so a smaller one means they were started again, and the difference
    // would be a negative time.
    if (a.ticks < b.ticks) {
      r.status = RESIDENCY_NOT_COMPARABLE;
      r.detail = "a time went back";
      return r;
    }
    spent.push_back({a.khz, a.ticks - b.ticks});
    total += a.ticks - b.ticks;
  }
  // Also keeps the division below from dividing by 0, when no counter moved between the two
  // readings.
  if (total == 0) {
    r.status = RESIDENCY_NO_TIME_COUNTED;
    return r;
  }
  // Highest key first, whatever order the kernel lists them in.
  std::sort(spent.begin(), spent.end(),
            [](const FrequencyTime& x, const FrequencyTime& y) {
              return x.khz > y.khz;
            });
  for (const FrequencyTime& f : spent) {
    r.khz.push_back(f.khz);
    // If 300000 went from 100 to 130 and 600000 from 50 to 120, the total is 100 and the shares
    // are 0.7 for 600000, then 0.3 for 300000.
    r.share.push_back(static_cast<double>(f.ticks) /
                      static_cast<double>(total));
  }
  return r;
}
