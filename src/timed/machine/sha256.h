// cpubench-timed: SHA-256 (FIPS 180-4), for the hash of the binary that a
// result came from; no library, so that a phone needs nothing installed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct Sha256 {
  std::uint32_t state[8];
  std::uint64_t length = 0;  // bytes taken so far
  unsigned char block[64];
  std::size_t used = 0;  // bytes of `block` that wait for the rest
};

void sha256_start(Sha256& h);
void sha256_add(Sha256& h, const void* data, std::size_t size);
// The digest in 64 lowercase hexadecimal digits; `h` is spent.
std::string sha256_hex(Sha256& h);

// The digest of one piece of memory.
std::string sha256_hex_of(const void* data, std::size_t size);
