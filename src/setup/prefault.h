// Setup help for the benchmarks: fault pages in before the clock starts.
#pragma once

#include <cstdint>

// Maps every page of the read-only segments (code, constant tables) of the
// loaded object that holds `address`: a library function reached in a
// timed pass with new arguments may read a table page, or run code, that
// no earlier call touched.  Writable segments are left alone, since reading
// them first would only move their fault to the first write.
void map_readonly_pages_of(std::uintptr_t address);

template <typename Function>
std::uintptr_t address_of(Function* f) {
  return reinterpret_cast<std::uintptr_t>(f);
}
