// SHA-256 against the examples of FIPS 180-4 and the NIST test vectors,
// whole and fed in pieces that cross every block boundary.
#include "sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

struct Vector {
  std::string message;
  const char* digest;
};

std::string repeated(const std::string& piece, std::size_t times) {
  std::string s;
  for (std::size_t i = 0; i < times; ++i) s += piece;
  return s;
}

const Vector kVectors[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    // 448 bits: the padding needs a second block.
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    // 896 bits.
    {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnop"
     "jklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
     "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    // A million times "a": many blocks, and a length beyond 16 bits.
    {repeated("a", 1000000),
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(Sha256, GivesTheStandardsDigests) {
  for (const Vector& v : kVectors) {
    EXPECT_EQ(sha256_hex_of(v.message.data(), v.message.size()), v.digest)
        << v.message.size() << " bytes";
  }
}

TEST(Sha256, GivesTheSameDigestWhateverThePieces) {
  // Pieces of every size from 1 to 130 bytes, so that a piece ends at, just
  // before and just after every block boundary and every padding edge.
  for (const Vector& v : kVectors) {
    if (v.message.size() > 1000) continue;
    for (std::size_t piece = 1; piece <= 130; ++piece) {
      Sha256 h;
      sha256_start(h);
      for (std::size_t at = 0; at < v.message.size(); at += piece) {
        sha256_add(h, v.message.data() + at,
                   std::min(piece, v.message.size() - at));
      }
      EXPECT_EQ(sha256_hex(h), v.digest) << "pieces of " << piece;
    }
  }
  Sha256 h;
  sha256_start(h);
  const std::string a = repeated("a", 1000);
  for (int i = 0; i < 1000; ++i) sha256_add(h, a.data(), a.size());
  EXPECT_EQ(sha256_hex(h), kVectors[4].digest);
}

TEST(Sha256, PadsEveryLengthAroundABlock) {
  // 55 bytes leave room for the length in their block, 56 do not, 64 fill
  // one; the digests of Python's hashlib.
  const struct {
    std::size_t length;
    const char* digest;
  } kPadded[] = {
      {55, "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
      {56, "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
      {63, "75220b47218278e656f2013bb8f0c455a25eaf01e86c64924e9d48d89776d6f2"},
      {64, "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
      {119, "000b48d4edf0fa7bee3c6236ecd2785baa5db4eeb8bb54341b029e0d9fa5fb0c"},
      {120, "13f05a0b594787f5ecd315edc96141bd3243203d1b7d4f0836f37308b276ba98"},
  };
  for (const auto& v : kPadded) {
    const std::string m(v.length, 'x');
    EXPECT_EQ(sha256_hex_of(m.data(), m.size()), v.digest) << v.length;
  }
}

}  // namespace
