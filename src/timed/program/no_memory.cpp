// Most failed allocations reach main as std::bad_alloc.  With no memory
// left the runtime cannot allocate the exception it would throw, and ends
// the program through std::terminate instead, as it does for one thrown
// where none may pass (a destructor, a noexcept function).  So the new
// handler notes the failure before it throws, and the terminate handler
// gives the same line and status, with calls that allocate nothing.
#include "no_memory.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "diagnostics.h"
#include "run_settings.h"
#include "sampler.h"

namespace {

volatile std::sig_atomic_t allocation_failed = 0;
std::terminate_handler runtime_terminate = nullptr;

void on_no_memory() {
  allocation_failed = 1;
  throw std::bad_alloc();
}

[[noreturn]] void on_terminate() {
  if (allocation_failed == 0 && runtime_terminate != nullptr) {
    runtime_terminate();  // a fault of another kind: the runtime's words
  }
  hide_progress();
  const char line[] = ": out of memory\n";
  if (write(STDERR_FILENO, kProgram, std::strlen(kProgram)) < 0 ||
      write(STDERR_FILENO, line, sizeof line - 1) < 0) {
    // Nowhere left to say it; the status still does.
  }
  std::fflush(stdout);  // the runs' own lines, as an exit would
  _exit(EXIT_FAILED);
}

}  // namespace

void catch_no_memory() {
  runtime_terminate = std::set_terminate(on_terminate);
  std::set_new_handler(on_no_memory);
}

int out_of_memory() {
  hide_progress();
  return print_failure(kProgram, "out of memory");
}
