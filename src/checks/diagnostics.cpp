// Diagnostics shared by both programs.
#include "diagnostics.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "benchmarks.h"

// Formats failure messages for standard error; both report functions go through print_failure and
// pass on its fixed EXIT_FAILED, so a caller can return their result as its exit status. A stream
// is tested with output_failed first, and report_write_failure then reads the errno left behind.
int print_failure(const char* program, const char* format, ...) {
  std::fprintf(stderr, "%s: ", program);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  return EXIT_FAILED;
}

const char* benchmark_failure_text(int status) {
  // Any status but BENCH_NO_MEMORY gets the clock text, even 0 or a positive one, so pass only
  // negative statuses.
  return status == BENCH_NO_MEMORY ? "could not allocate its records"
                                   : "could not read the CPU clock";
}

int report_benchmark_failure(const char* program, const char* benchmark,
                             int status) {
  return print_failure(program, "%s benchmark %s", benchmark,
                       benchmark_failure_text(status));
}

bool output_failed(std::FILE* out) {
  // Flushing exposes errors in bytes still buffered; ferror adds earlier failed writes, which a
  // successful flush would not report.
  return std::fflush(out) != 0 || std::ferror(out);
}

int report_write_failure(const char* program) {
  const int err = errno;
  return print_failure(program, "cannot write the report: %s",
                       err != 0 ? std::strerror(err) : "output error");
}

std::string quoted(const std::string& text) {
  constexpr std::size_t kShown = 40;
  std::string out = "'";
  for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
    // Unsigned, so that byte 0xe9 prints as \xe9 and not sign-extended as \xffffffe9.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\'' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  out += "'";
  // Counts input bytes, not escaped characters: 40 bytes show whole, 41 end in "... (41 bytes)".
  if (text.size() > kShown) {
    out += "... (" + std::to_string(text.size()) + " bytes)";
  }
  return out;
}
