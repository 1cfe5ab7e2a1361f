// SPDX-License-Identifier: GPL-3.0-or-later
// PC1: RFC 6229 keystream vectors for 10-byte keys, and OpenSSL RC4 as the oracle for random
// keys, the all-zero key, split calls, mixed single-byte draws and re-keying.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "crypto/Pc1.h"
#include "support/Hex.h"
#include "support/OpenSslCipher.h"
#include "support/VectorFile.h"

namespace tamrel::crypto {
namespace {

using test::Bytes;
using test::RandomBytes;

// The first `length` bytes of OpenSSL's RC4 keystream for the key.
Bytes OpenSslRc4Keystream(const Bytes& key, std::size_t length) {
  return test::OpenSslCipher("RC4", key, {}, Bytes(length, 0));
}

Bytes Xor(Bytes a, const Bytes& b) {
  for (std::size_t n = 0; n < a.size(); ++n) a[n] ^= b[n];
  return a;
}

void SetKey(Pc1& pc1, const Bytes& key) {
  ASSERT_EQ(key.size(), Pc1::KeySize);
  pc1.SetKey(std::span<const std::uint8_t, Pc1::KeySize>(key.data(), Pc1::KeySize));
}

TEST(Pc1, Rfc6229KeystreamAtEachOffset) {
  for (const auto& v : test::LoadVectors("rc4.vec")) {
    SCOPED_TRACE(v.source + ", line " + std::to_string(v.line));
    Pc1 pc1;
    SetKey(pc1, v.HexBytes("Key"));
    const std::size_t offset = std::stoul(v.Text("Offset"));
    for (std::size_t n = 0; n < offset; ++n) pc1.NextByte();
    Bytes block(16, 0);
    pc1.Crypt(block);
    EXPECT_EQ(test::ToHex(block), test::ToHex(v.HexBytes("Keystream")));
  }
}

TEST(Pc1, CryptInPiecesEqualsRc4OverTheWholeBuffer) {
  // Splits include empty calls, which must draw no keystream.
  const std::vector<std::vector<std::size_t>> splits = {{4096},          {0, 4096, 0}, {1, 4095}, {255, 1, 256, 3584},
                                                        {7, 0, 9, 4080}, {4000, 96}};
  std::mt19937 rng(2244);
  std::vector<Bytes> keys = {Bytes(Pc1::KeySize, 0)};  // the all-zero key still gives a full keystream
  for (int n = 0; n < 5; ++n) keys.push_back(RandomBytes(rng, Pc1::KeySize));
  for (const Bytes& key : keys) {
    const Bytes plain = RandomBytes(rng, 4096);
    const Bytes expected = Xor(plain, OpenSslRc4Keystream(key, plain.size()));
    for (const auto& pieces : splits) {
      Pc1 pc1;
      SetKey(pc1, key);
      Bytes data = plain;
      std::size_t at = 0;
      for (std::size_t piece : pieces) {
        pc1.Crypt({data.data() + at, piece});
        at += piece;
      }
      ASSERT_EQ(at, data.size());
      EXPECT_EQ(test::ToHex(data), test::ToHex(expected)) << "key " << test::ToHex(key);
    }
  }
}

TEST(Pc1, NextByteAndCryptDrawFromOneKeystream) {
  std::mt19937 rng(2245);
  const Bytes key = RandomBytes(rng, Pc1::KeySize);
  const Bytes stream = OpenSslRc4Keystream(key, 10000 + 2 + 600);
  Pc1 pc1;
  SetKey(pc1, key);
  // The password check's pattern: 10000 discarded bytes, two check bytes, then data.
  for (int n = 0; n < 10000; ++n) pc1.NextByte();
  EXPECT_EQ(pc1.NextByte(), stream[10000]);
  EXPECT_EQ(pc1.NextByte(), stream[10001]);
  Bytes data(300, 0);
  pc1.Crypt(data);
  EXPECT_EQ(test::ToHex(data), test::ToHex(Bytes(stream.begin() + 10002, stream.begin() + 10302)));
  EXPECT_EQ(pc1.NextByte(), stream[10302]);
}

TEST(Pc1, InitAfterUseRestartsTheKeystreamForTheNewKey) {
  std::mt19937 rng(2246);
  const Bytes first = RandomBytes(rng, Pc1::KeySize);
  // Re-keying per file changes only the IV bytes of the key.
  Bytes second = first;
  second[0] ^= 0x01;
  // Not a multiple of 256, so i and j are left mid-stream.
  const Bytes plain = RandomBytes(rng, 300);

  Pc1 pc1;
  SetKey(pc1, first);
  Bytes data = plain;
  pc1.Crypt(data);
  EXPECT_EQ(test::ToHex(data), test::ToHex(Xor(plain, OpenSslRc4Keystream(first, plain.size()))));

  SetKey(pc1, second);
  Bytes other = plain;
  pc1.Crypt(other);
  EXPECT_EQ(test::ToHex(other), test::ToHex(Xor(plain, OpenSslRc4Keystream(second, plain.size()))));

  // Keyed again from the start, the same call undoes the first encryption.
  SetKey(pc1, first);
  pc1.Crypt(data);
  EXPECT_EQ(test::ToHex(data), test::ToHex(plain));
}

}  // namespace
}  // namespace tamrel::crypto
