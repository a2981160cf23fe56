// What both programs say on standard error when something fails, and the
// exit status that goes with it: the same failure gets the same words.
#pragma once

#include <cstdio>
#include <string>

// Exit statuses of both programs.
enum {
  EXIT_OK = 0,
  EXIT_FAILED = 1,     // a benchmark could not run, or gave a wrong result
  EXIT_BAD_INPUT = 2,  // cpubench-timed: a command line it cannot use
};

// "<program>: <message>\n" on standard error, printf-style; returns
// EXIT_FAILED.
#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
int print_failure(const char* program, const char* format, ...);

// Why a benchmark that returned this negative status could not run:
// "could not read the CPU clock" or "could not allocate its records".
const char* benchmark_failure_text(int status);

// "<program>: <benchmark> benchmark <why>"; returns EXIT_FAILED.
int report_benchmark_failure(const char* program, const char* benchmark,
                             int status);

// True when what was written to `out` did not all arrive.
bool output_failed(std::FILE* out);

// "<program>: cannot write the report: <reason>"; returns EXIT_FAILED.
int report_write_failure(const char* program);

// A value from the command line as error lines show it: quoted, with every
// byte that is not printable ASCII escaped, cut after 40 bytes.
std::string quoted(const std::string& text);
