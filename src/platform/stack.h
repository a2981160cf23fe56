// Setup help for the drivers: the same stack position in every process.
#pragma once

#include <cstdint>

// Where the stack pointer stands within its page when a benchmark starts.
// A process's stack starts at a place that address-space randomisation, or
// the size of the environment, moves within a page; a benchmark whose hot
// locals then fall across a cache line or a page runs slower for the whole
// process.  Calling the benchmark at one offset gives every process of a
// build the same layout, and so one level.  The offset is the middle of the
// upper half of a page, so that the top of the benchmark's frame, where its
// locals are, sits away from both ends of a 4 KiB page.
constexpr std::uintptr_t kStackOffsetInPage = 3072;

// Calls run(context) with the stack moved down (by less than a page) to
// kStackOffsetInPage, give or take a constant of the build.
int call_at_stack_offset(int (*run)(void*), void* context);

// The same for any callable: at_stack_offset([&] { return whetstone(...); }).
template <typename Run>
int at_stack_offset(Run& run) {
  return call_at_stack_offset(
      [](void* context) { return (*static_cast<Run*>(context))(); }, &run);
}
