// Faulting in the read-only pages of a loaded object, at setup.
#include "prefault.h"

#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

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

// The size from which a mapping is a sanitizer's shadow (its low shadow is
// exactly this size): larger than any heap or stack of this program.
constexpr std::uintptr_t kLargestMapping = std::uintptr_t{1} << 28;

#if defined(__GNUC__)
__attribute__((no_sanitize("address", "thread")))
#endif
void write_resident(std::uintptr_t lo, std::uintptr_t hi,
                    std::uintptr_t page) {
  unsigned char resident[64];
  for (std::uintptr_t at = lo; at < hi; at += 64 * page) {
    const std::uintptr_t end = hi - at < 64 * page ? hi : at + 64 * page;
    if (mincore(reinterpret_cast<void*>(at), end - at, resident) != 0) return;
    for (std::uintptr_t p = at; p < end; p += page) {
      if ((resident[(p - at) / page] & 1) == 0) continue;
      // A compare-and-swap of the byte with itself, until it stores: a
      // compiler may turn an idempotent fetch_or or fetch_add into a plain
      // load (Clang does, even of a volatile byte), which writes nothing.
      volatile unsigned char* byte = reinterpret_cast<unsigned char*>(p);
      unsigned char seen = *byte;
      while (!__atomic_compare_exchange_n(byte, &seen, seen, false,
                                          __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
      }
    }
  }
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

void write_resident_pages() {
  // Under valgrind the list holds valgrind's own memory too, which the
  // program may not touch; nothing there is timed for real anyway.
  const char* preload = std::getenv("LD_PRELOAD");
  if (preload != nullptr && std::strstr(preload, "vgpreload") != nullptr)
    return;
  const long page_size = sysconf(_SC_PAGESIZE);
  const std::uintptr_t page =
      static_cast<std::uintptr_t>(page_size > 0 ? page_size : 4096);
  const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  // The whole list first: writing pages while it is read could change it.
  std::string maps;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0)
    maps.append(buf, static_cast<std::size_t>(n));
  close(fd);
  std::size_t at = 0;
  while (at < maps.size()) {
    std::size_t end = maps.find('\n', at);
    if (end == std::string::npos) end = maps.size();
    const std::string line = maps.substr(at, end - at);
    at = end + 1;
    // "lo-hi perms offset device inode path"
    char* after = nullptr;
    const std::uintptr_t lo = std::strtoull(line.c_str(), &after, 16);
    if (*after != '-') continue;
    const std::uintptr_t hi = std::strtoull(after + 1, &after, 16);
    if (std::strncmp(after, " rw-p", 5) != 0 || hi <= lo ||
        hi - lo >= kLargestMapping) {
      continue;
    }
    write_resident(lo, hi, page);
  }
}
