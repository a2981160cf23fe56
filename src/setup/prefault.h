// Setup help for the benchmarks: fault pages in before the clock starts.
#pragma once

#include <cstdint>

// Maps every page of the read-only segments (code, constant tables) of the
// loaded object that holds `address`: a library function reached in a
// timed pass with new arguments may read a table page, or run code, that
// no earlier call touched.
void map_readonly_pages_of(std::uintptr_t address);

// Writes every page of the writable segments (.data, .bss) of the loaded
// object that holds `address`, each byte written being the one read there,
// so that no value changes: the first write to a page (or, in a copy, to a
// page it shares with its parent) faults here, not inside a timed pass.
// Reading them would not do: the first write would still fault.  Pages that
// the dynamic linker made read-only after relocation are only read.
void write_writable_pages_of(std::uintptr_t address);

template <typename Function>
std::uintptr_t address_of(Function* f) {
  return reinterpret_cast<std::uintptr_t>(f);
}
