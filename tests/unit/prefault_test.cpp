// The setup that maps and writes pages before a timed pass, checked page by
// page in this process's page map.
#include "prefault.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "pagemap.h"

namespace {

// A read-only table of this program that nothing reads: the setup must map
// every page of it.  The initialiser puts it in the file, not in .bss.
extern const unsigned char kUntouchedTable[512 * 1024];
__attribute__((used)) const unsigned char kUntouchedTable[512 * 1024] = {1};

// A writable table of this program, in .data.
__attribute__((used)) unsigned char writable_table[512 * 1024] = {1};

class Prefault : public testing::Test {
 protected:
  void SetUp() override {
#if defined(CPUBENCH_UNDER_EMULATOR)
    GTEST_SKIP() << "an emulator's page map is its own, not the program's";
#endif
  }
};

std::uintptr_t begin_of(const void* p) {
  return reinterpret_cast<std::uintptr_t>(p);
}

TEST_F(Prefault, MapsEveryReadOnlyPageOfTheObject) {
  const std::uintptr_t begin = begin_of(kUntouchedTable);
  const std::uintptr_t end = begin + sizeof kUntouchedTable;
  const long page = sysconf(_SC_PAGESIZE);
  const long pages = pages_of(begin, end);
  // Earlier runs may have mapped the table: unmap the whole pages in it
  // (the file still holds them), so that only the setup can bring them in.
  const std::uintptr_t first = (begin + page - 1) / page * page;
  const std::uintptr_t last = end / page * page;
  ASSERT_EQ(
      madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED), 0);
  const long before = present_pages(begin, end);
  if (before < 0) GTEST_SKIP() << "no readable /proc/self/pagemap";
  ASSERT_LT(before, pages) << "already mapped: the test would show nothing";
  map_readonly_pages_of(address_of(&present_pages));
  EXPECT_EQ(present_pages(begin, end), pages);
}

// What a child of a fork found, as its exit status.
enum ChildVerdict {
  kAllPrivate = 0,
  kSomeShared = 1,
  kNoPagemap = 2,
  kAlreadyPrivate = 3,  // before the call: the test would show nothing
  kValueChanged = 4,
  kShadowWritten = 5,
};

// Runs `check` in a child of a fork, while this process keeps every page
// it had, so that the child shares them until it writes them.
template <typename Check>
int in_a_child(Check check) {
  const pid_t pid = fork();
  if (pid == 0) _exit(check());
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  return WEXITSTATUS(status);
}

TEST_F(Prefault, WritesEveryWritablePageOfTheObject) {
  // The whole pages of the table: the pages at its ends hold other
  // variables too, which the child may write before the call.
  const long page = sysconf(_SC_PAGESIZE);
  const std::uintptr_t begin =
      (begin_of(writable_table) + page - 1) / page * page;
  const std::uintptr_t end =
      (begin_of(writable_table) + sizeof writable_table) / page * page;
  // Each page written here first, so that after the fork both processes
  // map the same copy of it.
  for (std::size_t i = 0; i < sizeof writable_table; i += page)
    writable_table[i] = static_cast<unsigned char>(i / page);
  const int verdict = in_a_child([&] {
    const long before = exclusive_pages(begin, end);
    if (before < 0) return kNoPagemap;
    if (before > 0) return kAlreadyPrivate;
    write_writable_pages_of(address_of(&exclusive_pages));
    for (std::size_t i = 0; i < sizeof writable_table; i += page) {
      if (writable_table[i] != static_cast<unsigned char>(i / page))
        return kValueChanged;
    }
    return exclusive_pages(begin, end) == pages_of(begin, end) ? kAllPrivate
                                                               : kSomeShared;
  });
  if (verdict == kNoPagemap) GTEST_SKIP() << "no readable /proc/self/pagemap";
  EXPECT_EQ(verdict, kAllPrivate);
}

// Anonymous memory of `bytes`, no huge pages (one of those would be shared
// or private as a whole), with its first `touched` pages written.  An
// inaccessible page on each side keeps the kernel from merging it with a
// neighbour into a mapping of another size.
unsigned char* anonymous(std::size_t bytes, std::size_t touched) {
  const long page = sysconf(_SC_PAGESIZE);
  void* p = mmap(nullptr, bytes + 2 * page, PROT_NONE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  auto* inside = static_cast<unsigned char*>(p) + page;
  if (mprotect(inside, bytes, PROT_READ | PROT_WRITE) != 0) return nullptr;
  madvise(inside, bytes, MADV_NOHUGEPAGE);
  for (std::size_t i = 0; i < touched; ++i)
    inside[i * page] = static_cast<unsigned char>(i + 1);
  return inside;
}

void release(unsigned char* inside, std::size_t bytes) {
  const long page = sysconf(_SC_PAGESIZE);
  munmap(inside - page, bytes + 2 * page);
}

// Every resident private page is this process's own after the call, but a
// mapping of a sanitizer shadow's size (256 MiB and more) is left alone.
TEST_F(Prefault, WritesEveryResidentPrivatePageAfterAFork) {
  const long page = sysconf(_SC_PAGESIZE);
  constexpr std::size_t kPages = 64;
  constexpr std::size_t kShadowSize = std::size_t{1} << 28;
  unsigned char* heap_like = anonymous(kPages * page, kPages);
  unsigned char* shadow_like = anonymous(kShadowSize, 4);
  ASSERT_NE(heap_like, nullptr);
  ASSERT_NE(shadow_like, nullptr);
  const std::uintptr_t heap_begin = begin_of(heap_like);
  const std::uintptr_t heap_end = heap_begin + kPages * page;
  const std::uintptr_t shadow_begin = begin_of(shadow_like);
  const std::uintptr_t shadow_end = shadow_begin + 4 * page;
  const int verdict = in_a_child([&] {
    const long before = exclusive_pages(heap_begin, heap_end);
    if (before < 0) return kNoPagemap;
    if (before > 0 || exclusive_pages(shadow_begin, shadow_end) > 0)
      return kAlreadyPrivate;
    write_resident_pages();
    for (std::size_t i = 0; i < kPages; ++i) {
      if (heap_like[i * page] != static_cast<unsigned char>(i + 1))
        return kValueChanged;
    }
    if (exclusive_pages(shadow_begin, shadow_end) != 0) return kShadowWritten;
    return exclusive_pages(heap_begin, heap_end) == static_cast<long>(kPages)
               ? kAllPrivate
               : kSomeShared;
  });
  release(heap_like, kPages * page);
  release(shadow_like, kShadowSize);
  if (verdict == kNoPagemap) GTEST_SKIP() << "no readable /proc/self/pagemap";
  EXPECT_EQ(verdict, kAllPrivate);
}

}  // namespace
