// SPDX-License-Identifier: GPL-3.0-or-later
// CAST-128 block functions and key schedule: the RFC 2144 vectors including the maintenance
// test, and OpenSSL CAST5 as the oracle on random keys and blocks.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "crypto/ByteOrder.h"
#include "crypto/Cast.h"
#include "support/Hex.h"
#include "support/OpenSslCipher.h"
#include "support/VectorFile.h"

namespace tamrel::crypto {
namespace {

using test::Bytes;
using test::RandomBytes;

Cast Keyed(const std::uint8_t* key) {
  Cast cast;
  cast.SetKey(std::span<const std::uint8_t, Cast::KeySize>(key, Cast::KeySize));
  return cast;
}

// Blocks in place, words read big-endian as RFC 2144 numbers its bytes.
void EncryptInPlace(const Cast& cast, std::uint8_t* data, std::size_t length) {
  for (std::size_t at = 0; at < length; at += 8) {
    std::uint32_t l = Load32Be(data + at);
    std::uint32_t r = Load32Be(data + at + 4);
    cast.EncryptBlock(l, r);
    Store32Be(data + at, l);
    Store32Be(data + at + 4, r);
  }
}

void DecryptInPlace(const Cast& cast, std::uint8_t* data, std::size_t length) {
  for (std::size_t at = 0; at < length; at += 8) {
    std::uint32_t l = Load32Be(data + at);
    std::uint32_t r = Load32Be(data + at + 4);
    cast.DecryptBlock(l, r);
    Store32Be(data + at, l);
    Store32Be(data + at + 4, r);
  }
}

Bytes OpenSslCast5Ecb(const Bytes& key, const Bytes& data, bool encrypt) {
  return test::OpenSslCipher("CAST5-ECB", key, {}, data, encrypt);
}

TEST(Cast, Rfc2144SingleBlockVectorEncryptsAndDecrypts) {
  for (const auto& v : test::LoadVectors("cast128.vec")) {
    if (v.section != "Cast128Ecb") continue;
    SCOPED_TRACE(v.source + ", line " + std::to_string(v.line));
    const Cast cast = Keyed(v.HexBytes("Key").data());
    Bytes block = v.HexBytes("Plaintext");
    EncryptInPlace(cast, block.data(), block.size());
    EXPECT_EQ(test::ToHex(block), test::ToHex(v.HexBytes("Ciphertext")));
    DecryptInPlace(cast, block.data(), block.size());
    EXPECT_EQ(test::ToHex(block), test::ToHex(v.HexBytes("Plaintext")));
  }
}

TEST(Cast, Rfc2144MaintenanceTestAfterOneMillionIterations) {
#ifndef __OPTIMIZE__
  // Two million key schedules take seconds unoptimised; the sanitizer build covers the same code
  // through the other tests, the optimised build runs this one.
  GTEST_SKIP() << "runs in optimised builds only";
#endif
  for (const auto& v : test::LoadVectors("cast128.vec")) {
    if (v.section != "Cast128Maintenance") continue;
    SCOPED_TRACE(v.source + ", line " + std::to_string(v.line));
    Bytes a = v.HexBytes("A");
    Bytes b = v.HexBytes("B");
    const long iterations = std::stol(v.Text("Iterations"));
    Cast cast;
    for (long n = 0; n < iterations; ++n) {
      cast.SetKey(std::span<const std::uint8_t, Cast::KeySize>(b.data(), Cast::KeySize));
      EncryptInPlace(cast, a.data(), 16);
      cast.SetKey(std::span<const std::uint8_t, Cast::KeySize>(a.data(), Cast::KeySize));
      EncryptInPlace(cast, b.data(), 16);
    }
    EXPECT_EQ(test::ToHex(a), test::ToHex(v.HexBytes("ExpectedA")));
    EXPECT_EQ(test::ToHex(b), test::ToHex(v.HexBytes("ExpectedB")));
  }
}

TEST(Cast, MatchesOpenSslCast5OnRandomKeysAndBlocks) {
  std::mt19937 rng(2144);
  for (int round = 0; round < 100; ++round) {
    const Bytes key = RandomBytes(rng, Cast::KeySize);
    const Bytes plain = RandomBytes(rng, 64);
    const Cast cast = Keyed(key.data());
    Bytes data = plain;
    EncryptInPlace(cast, data.data(), data.size());
    EXPECT_EQ(test::ToHex(data), test::ToHex(OpenSslCast5Ecb(key, plain, true)));
    // Decryption checked on its own against the oracle, not only as our inverse.
    const Bytes foreign = RandomBytes(rng, 64);
    data = foreign;
    DecryptInPlace(cast, data.data(), data.size());
    EXPECT_EQ(test::ToHex(data), test::ToHex(OpenSslCast5Ecb(key, foreign, false)));
  }
}

}  // namespace
}  // namespace tamrel::crypto
