// Faulting in the read-only pages of a loaded object, at setup.
#include "prefault.h"

#include <link.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace {

struct Target {
  std::uintptr_t address;
  std::uintptr_t page_size;
  bool writable;  // the writable segments, else the read-only ones
};

bool readonly_load(const ElfW(Phdr) & ph) {
  return ph.p_type == PT_LOAD && (ph.p_flags & PF_R) != 0 &&
         (ph.p_flags & PF_W) == 0;
}

bool writable_load(const ElfW(Phdr) & ph) {
  return ph.p_type == PT_LOAD && (ph.p_flags & PF_W) != 0;
}

// The reads land anywhere in the object, red zones of a sanitizer included.
#if defined(__GNUC__)
__attribute__((no_sanitize("address")))
#endif
int map_if_holder(dl_phdr_info* info, std::size_t /*size*/, void* data) {
  const Target& t = *static_cast<const Target*>(data);
  bool holds = false;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    const std::uintptr_t lo = info->dlpi_addr + ph.p_vaddr;
    if (ph.p_type == PT_LOAD && t.address >= lo &&
        t.address < lo + ph.p_memsz) {
      holds = true;
    }
  }
  if (!holds) return 0;  // look at the next object
  // What the dynamic linker protects after relocation, within a writable
  // segment.
  std::uintptr_t relro_lo = 0, relro_hi = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type == PT_GNU_RELRO) {
      relro_lo = (info->dlpi_addr + ph.p_vaddr) & ~(t.page_size - 1);
      relro_hi = (info->dlpi_addr + ph.p_vaddr + ph.p_memsz + t.page_size - 1) &
                 ~(t.page_size - 1);
    }
  }
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (!(t.writable ? writable_load(ph) : readonly_load(ph))) continue;
    const std::uintptr_t lo = info->dlpi_addr + ph.p_vaddr;
    const std::uintptr_t hi = lo + ph.p_memsz;
    for (std::uintptr_t p = lo & ~(t.page_size - 1); p < hi; p += t.page_size) {
      const std::uintptr_t at = p < lo ? lo : p;
      volatile unsigned char* byte = reinterpret_cast<unsigned char*>(at);
      const unsigned char value = *byte;
      if (t.writable && !(at >= relro_lo && at < relro_hi)) *byte = value;
    }
  }
  return 1;  // done
}

void visit_pages_of(std::uintptr_t address, bool writable) {
  const long page = sysconf(_SC_PAGESIZE);
  Target t{address, static_cast<std::uintptr_t>(page > 0 ? page : 4096),
           writable};
  dl_iterate_phdr(map_if_holder, &t);
}

}  // namespace

void map_readonly_pages_of(std::uintptr_t address) {
  visit_pages_of(address, false);
}

void write_writable_pages_of(std::uintptr_t address) {
  visit_pages_of(address, true);
}
