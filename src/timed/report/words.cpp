// cpubench-timed: the words of the facts that analysis gives as codes.
#include "words.h"

#include <cstdio>

namespace {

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
