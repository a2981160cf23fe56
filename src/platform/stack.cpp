// Calling a benchmark at a fixed offset of the stack within its page.
#include "stack.h"

#include <alloca.h>
#include <unistd.h>

#include <cstddef>

#if defined(__GNUC__)
__attribute__((noinline))
#endif
int call_at_stack_offset(int (*run)(void*), void* context) {
  const long page_size = sysconf(_SC_PAGESIZE);
  const std::uintptr_t page = page_size > 0 ? page_size : 4096;
  // This frame's address stands at a fixed distance from the stack
  // pointer, so moving it to the offset moves the callee's frame there.
  const auto here =
      reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  const std::size_t gap = (here - kStackOffsetInPage) & (page - 1);
  // A gap of 64 bytes more, so that it is never empty; written to and read
  // after the call, so that no compiler drops it.
  volatile char* below = static_cast<char*>(alloca(gap + 64));
  below[0] = 0;
  const int status = run(context);
  return status + below[0];
}
