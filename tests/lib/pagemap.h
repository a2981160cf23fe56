// What this process has mapped, page by page, read from /proc/self/pagemap:
// for the tests of the setup that maps and writes pages before a timed pass.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

// Pages of [begin, end) whose page-map entry has `bit` set (63: present;
// 56: mapped by this process alone, so that its next write cannot fault
// for a copy); -1 when the page map cannot be read.
inline long pages_with(int bit, std::uintptr_t begin, std::uintptr_t end) {
  const long page = sysconf(_SC_PAGESIZE);
  const int fd = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  long count = 0;
  for (std::uintptr_t p = begin / page; p * page < end; ++p) {
    std::uint64_t entry = 0;
    if (pread(fd, &entry, sizeof entry, static_cast<off_t>(p * sizeof entry)) !=
        static_cast<ssize_t>(sizeof entry)) {
      close(fd);
      return -1;
    }
    count += static_cast<long>((entry >> bit) & 1);
  }
  close(fd);
  return count;
}

inline long present_pages(std::uintptr_t begin, std::uintptr_t end) {
  return pages_with(63, begin, end);
}

inline long exclusive_pages(std::uintptr_t begin, std::uintptr_t end) {
  return pages_with(56, begin, end);
}

// Pages that [begin, end) touches.
inline long pages_of(std::uintptr_t begin, std::uintptr_t end) {
  const long page = sysconf(_SC_PAGESIZE);
  return static_cast<long>((end - 1) / page - begin / page + 1);
}
