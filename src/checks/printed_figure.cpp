/*
 * Prints the number first, then judges its sign by the printed digits.
 */
#include "printed_figure.h"

#include <cctype>
#include <cstdio>
#include <cstring>

std::string printed_figure(const char* pattern, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, pattern, v);
  const std::size_t zeros = std::strspn(buf + 1, "0.");
  // "-0.05" stops at the 5 and keeps its sign.
  if (buf[0] == '-' && zeros > 0 && !std::isdigit(buf[1 + zeros]))
    return buf + 1;
  return buf;
}
