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

// Writes one byte of every resident page of this process's private
// writable mappings, atomically and without changing it: after a fork,
// every such page is shared with the child until one of them writes it,
// and the first write (the kernel's own too, such as its updates of the
// thread's restartable-sequence area when it is preempted) faults.  Called
// in the parent and in the child just after a fork, so that none of those
// faults lands inside a timed pass.  Mappings of a size that only a
// sanitizer's shadow has are left alone, and so is everything under
// valgrind.
void write_resident_pages();

template <typename Function>
std::uintptr_t address_of(Function* f) {
  return reinterpret_cast<std::uintptr_t>(f);
}
