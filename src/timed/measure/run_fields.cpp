// cpubench-timed: the table of a run's fields, and a run as one line of
// them.
#include "run_fields.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

// Turns a run into one line of text and back, driven by a single ordered table that names each
// field and finds it in a run. A place overload wraps the address of a field in a FieldPlace with
// one pointer set, and that pointer picks the text form in both directions. encode_run walks the
// table through put, and decode_run walks it through get, which takes tokens from a Reader moving
// along the line. No names are written, so both ends must have the same table in the same order.
FieldPlace place(double& v) {
  FieldPlace p;
  p.real = &v;
  return p;
}
FieldPlace place(std::optional<double>& v) {
  FieldPlace p;
  p.maybe = &v;
  return p;
}
FieldPlace place(int& v) {
  FieldPlace p;
  p.integer = &v;
  return p;
}
FieldPlace place(unsigned long& v) {
  FieldPlace p;
  p.count = &v;
  return p;
}
FieldPlace place(bool& v) {
  FieldPlace p;
  p.flag = &v;
  return p;
}
FieldPlace place(RunStatus& v) {
  FieldPlace p;
  p.status = &v;
  return p;
}
FieldPlace place(std::string& v) {
  FieldPlace p;
  p.text = &v;
  return p;
}
FieldPlace place(std::vector<double>& v) {
  FieldPlace p;
  p.reals = &v;
  return p;
}

using R = TimedRun&;
// An array, initialised before the program runs with nothing allocated: an
// allocation there would fail outside main, where nothing can say "out of
// memory".
const RunField kFields[] = {
    {"status", [](R r) { return place(r.status); }},
    {"passes", [](R r) { return place(r.passes); }},
    {"seconds", [](R r) { return place(r.seconds); }},
    {"sustained", [](R r) { return place(r.score); }},
    {"dhrystones_per_second", [](R r) { return place(r.per_second); }},
    {"peak", [](R r) { return place(r.peak); }},
    {"windows", [](R r) { return place(r.windows.windows); }},
    {"peak_rate", [](R r) { return place(r.windows.peak_rate); }},
    {"window_low_high_ratio",
     [](R r) { return place(r.windows.low_high_ratio); }},
    {"disturbed", [](R r) { return place(r.windows.disturbed); }},
    {"trend", [](R r) { return place(r.windows.trend); }},
    {"peak_needs_seconds",
     [](R r) { return place(r.windows.seconds_for_peak); }},
    {"wall_start", [](R r) { return place(r.wall_start); }},
    {"wall_end", [](R r) { return place(r.wall_end); }},
    {"cpu_share", [](R r) { return place(r.cpu_share); }},
    {"cpu_start", [](R r) { return place(r.cpu_start); }},
    {"cpu_end", [](R r) { return place(r.cpu_end); }},
    {"problem", [](R r) { return place(r.problem); }},
    {"bin_seconds", [](R r) { return place(r.timeline.bin_seconds); }},
    {"full_bins", [](R r) { return place(r.timeline.full_bins); }},
    {"stability_percent",
     [](R r) { return place(r.timeline.stability_percent); }},
    {"slow_from", [](R r) { return place(r.timeline.slow_from); }},
    {"t", [](R r) { return place(r.timeline.t); }},
    {"rate", [](R r) { return place(r.timeline.rate); }},
    {"bin_cpu_share", [](R r) { return place(r.timeline.cpu_share); }},
    {"before_mhz", [](R r) { return place(r.clock_before.mhz); }},
    {"before_status", [](R r) { return place(r.clock_before.status); }},
    {"after_mhz", [](R r) { return place(r.clock_after.mhz); }},
    {"after_status", [](R r) { return place(r.clock_after.status); }},
};

// Hex digits carry the double's exact bits, so 0.5 goes out as 0x1p-1 and comes back equal. NAN,
// the default of several fields, goes out as nan, which Reader::next has to let through.
void put_real(std::string& out, double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, " %a", v);
  out += buf;
}

void put(std::string& out, const FieldPlace& p) {
  if (p.real != nullptr) put_real(out, *p.real);
  if (p.maybe != nullptr) {
    if (*p.maybe) {
      put_real(out, **p.maybe);
    } else {
      // A lone dash cannot be taken for a negative number, since a space or the newline follows
      // it.
      out += " -";
    }
  }
  if (p.integer != nullptr) out += " " + std::to_string(*p.integer);
  if (p.count != nullptr) out += " " + std::to_string(*p.count);
  if (p.flag != nullptr) out += *p.flag ? " 1" : " 0";
  if (p.status != nullptr) out += " " + std::to_string(*p.status);
  if (p.text != nullptr) {
    // The length comes first because the text may hold spaces or newlines itself: hello becomes
    // 5:hello, and an empty text 0: alone.
    out += " " + std::to_string(p.text->size()) + ":" + *p.text;
  }
  if (p.reals != nullptr) {
    out += " " + std::to_string(p.reals->size());
    for (double v : *p.reals) put_real(out, v);
  }
}

// One encoded line, read a field at a time: each after one space.
struct Reader {
  const char* at;
  const char* end;  // at the line's terminating null

  // The next token starts here, after its one space.
  bool next(bool sign) {
    // The space and first character are checked here because strtod and strtoll would themselves
    // skip any run of white space, even a newline. The letters n and i admit nan and inf.
    if (at == end || *at != ' ') return false;
    ++at;
    return at != end && ((*at >= '0' && *at <= '9') || (sign && *at == '-') ||
                         (sign && (*at == 'n' || *at == 'i')));
  }
  bool took(const char* stop) {
    // A stop equal to at means that no number was converted.
    if (stop == at || stop > end) return false;
    at = stop;
    return true;
  }
  bool real(double& v) {
    char* stop = nullptr;
    if (!next(true)) return false;
    v = std::strtod(at, &stop);
    return took(stop);
  }
  bool maybe(std::optional<double>& v) {
    // Looks ahead without moving, so that a value such as -0x1p+0 still has its leading space when
    // real reads it.
    if (end - at >= 2 && at[0] == ' ' && at[1] == '-' &&
        (end - at == 2 || at[2] == ' ' || at[2] == '\n')) {
      at += 2;
      v.reset();
      return true;
    }
    double x = 0.0;
    if (!real(x)) return false;
    v = x;
    return true;
  }
  bool whole(long long& v, long long low, long long high) {
    char* stop = nullptr;
    if (!next(true)) return false;
    // The library sets errno on overflow but never clears it, so an old error would otherwise
    // refuse a good number.
    errno = 0;
    v = std::strtoll(at, &stop, 10);
    return errno == 0 && took(stop) && v >= low && v <= high;
  }
  bool count(unsigned long long& v, unsigned long long high) {
    char* stop = nullptr;
    // No sign is let through: strtoull accepts -1 and wraps it to the largest value.
    if (!next(false)) return false;
    errno = 0;
    v = std::strtoull(at, &stop, 10);
    return errno == 0 && took(stop) && v <= high;
  }
  unsigned long long left() const {
    return static_cast<unsigned long long>(end - at);
  }
  bool text(std::string& s) {
    unsigned long long size = 0;
    // Once the colon is seen at least one byte is left, so left() - 1 cannot wrap. For 5:hello and
    // the newline, 7 bytes are left at the colon, and 6 is enough for 5.
    if (!count(size, left()) || *at != ':' || left() - 1 < size) return false;
    s.assign(at + 1, static_cast<std::size_t>(size));
    at += 1 + size;
    return true;
  }
  bool reals(std::vector<double>& v) {
    unsigned long long n = 0;
    // Each value takes two bytes at least: no count beyond the line's.
    if (!count(n, left() / 2)) return false;
    v.assign(static_cast<std::size_t>(n), 0.0);
    for (double& x : v) {
      if (!real(x)) return false;
    }
    return true;
  }
};

// Numbers are read wide and checked against the field's range before they are narrowed, so a
// refused one leaves its field as it was. The last branch takes reals as set without a test.
bool get(Reader& in, const FieldPlace& p) {
  long long v = 0;
  unsigned long long u = 0;
  if (p.real != nullptr) return in.real(*p.real);
  if (p.maybe != nullptr) return in.maybe(*p.maybe);
  if (p.integer != nullptr) {
    if (!in.whole(v, INT_MIN, INT_MAX)) return false;
    *p.integer = static_cast<int>(v);
  } else if (p.count != nullptr) {
    if (!in.count(u, ULONG_MAX)) return false;
    *p.count = static_cast<unsigned long>(u);
  } else if (p.flag != nullptr) {
    if (!in.whole(v, 0, 1)) return false;
    *p.flag = v == 1;
  } else if (p.status != nullptr) {
    // The bounds are the first and last enumerators: a status added after RUN_MOVED is refused
    // until this bound follows.
    if (!in.whole(v, RUN_CHECKED, RUN_MOVED)) return false;
    *p.status = static_cast<RunStatus>(v);
  } else if (p.text != nullptr) {
    return in.text(*p.text);
  } else {
    return in.reals(*p.reals);
  }
  return true;
}

}  // namespace

const std::vector<RunField>& run_fields() {
  // Built at the first call, so its allocation happens then and not before main.
  static const std::vector<RunField> fields(std::begin(kFields),
                                            std::end(kFields));
  return fields;
}

// Taken by value because the table's functions need a run they could modify; put only reads it.
std::string encode_run(TimedRun run) {
  std::string out = "run";
  for (const RunField& f : kFields) put(out, f.in(run));
  return out + "\n";
}

bool decode_run(const std::string& line, TimedRun& run) {
  if (line.compare(0, 3, "run") != 0) return false;
  Reader in{line.c_str() + 3, line.c_str() + line.size()};
  for (const RunField& f : kFields) {
    if (!get(in, f.in(run))) return false;
  }
  const Timeline& tl = run.timeline;
  // Exactly the newline must remain, which refuses a line cut short or with extra fields. The
  // timeline's three vectors must match in length, as one index serves them all.
  return in.end - in.at == 1 && *in.at == '\n' &&
         tl.rate.size() == tl.t.size() && tl.cpu_share.size() == tl.t.size();
}
