// SPDX-License-Identifier: GPL-3.0-or-later
// Blowfish block functions and key schedule: published vectors through the little-endian key
// words, OpenSSL as the oracle for the standard tables, and OpenSSL's block function over the
// linear congruential tables for the generated variant.
#define OPENSSL_SUPPRESS_DEPRECATED  // BF_encrypt on hand-made tables has no EVP equivalent
#include <gtest/gtest.h>
#include <openssl/blowfish.h>

#include <algorithm>
#include <random>
#include <string>

#include "crypto/Blowfish.h"
#include "crypto/ByteOrder.h"
#include "support/Hex.h"
#include "support/OpenSslCipher.h"
#include "support/VectorFile.h"

namespace tamrel::crypto {
namespace {

using test::Bytes;
using test::RandomBytes;

// Published Blowfish reads key words big-endian; ours little-endian.
Bytes ReverseWithinWords(Bytes bytes) {
  for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) std::reverse(bytes.begin() + at, bytes.begin() + at + 4);
  return bytes;
}

// One block through our block function, with the block's words read big-endian.
Bytes EncryptBlock(const Blowfish& bf, const Bytes& block) {
  std::uint32_t l = Load32Be(block.data());
  std::uint32_t r = Load32Be(block.data() + 4);
  bf.EncryptBlock(l, r);
  Bytes out(8);
  Store32Be(out.data(), l);
  Store32Be(out.data() + 4, r);
  return out;
}

Bytes DecryptBlock(const Blowfish& bf, const Bytes& block) {
  std::uint32_t l = Load32Be(block.data());
  std::uint32_t r = Load32Be(block.data() + 4);
  bf.DecryptBlock(l, r);
  Bytes out(8);
  Store32Be(out.data(), l);
  Store32Be(out.data() + 4, r);
  return out;
}

Blowfish Keyed(const Bytes& key, std::uint8_t variant) {
  Blowfish bf;
  bf.SetKey(std::span<const std::uint8_t, Blowfish::KeySize>(key.data(), Blowfish::KeySize), variant);
  return bf;
}

// Published Blowfish (OpenSSL BF-ECB) with a key of any length.
Bytes OpenSslBlowfishEcb(const Bytes& key, const Bytes& data) { return test::OpenSslCipher("BF-ECB", key, {}, data); }

// The generated-tables key schedule written out from its definition, on OpenSSL's block function:
// P then S0..S3 from x = x * 134775813 + 1 starting at x = 1, key words little-endian.
BF_KEY ReferenceGeneratedSchedule(const Bytes& key) {
  BF_KEY schedule;
  std::uint32_t x = 1;
  for (auto& word : schedule.P) word = x = x * 134775813u + 1u;
  for (auto& word : schedule.S) word = x = x * 134775813u + 1u;
  for (int i = 0; i < 18; ++i) schedule.P[i] ^= Load32Le(key.data() + 4 * (i % 5));
  BF_LONG block[2] = {0, 0};
  for (int i = 0; i < 18; i += 2) {
    BF_encrypt(block, &schedule);
    schedule.P[i] = block[0];
    schedule.P[i + 1] = block[1];
  }
  for (int i = 0; i < 1024; i += 2) {
    BF_encrypt(block, &schedule);
    schedule.S[i] = block[0];
    schedule.S[i + 1] = block[1];
  }
  return schedule;
}

TEST(Blowfish, PublishedVectorsMatchWithKeyBytesReversedWithinEachWord) {
  for (const auto& v : test::LoadVectors("blowfish.vec")) {
    SCOPED_TRACE(v.source + ", line " + std::to_string(v.line));
    const Blowfish bf = Keyed(ReverseWithinWords(v.HexBytes("PublishedKey")), BlowfishStandardTables);
    EXPECT_EQ(test::ToHex(EncryptBlock(bf, v.HexBytes("Plaintext"))), test::ToHex(v.HexBytes("Ciphertext")));
    EXPECT_EQ(test::ToHex(DecryptBlock(bf, v.HexBytes("Ciphertext"))), test::ToHex(v.HexBytes("Plaintext")));
  }
}

TEST(Blowfish, StandardTablesEqualOpenSslKeyedWithBytesReversedWithinEachWord) {
  std::mt19937 rng(2123);
  for (int round = 0; round < 40; ++round) {
    const Bytes key = RandomBytes(rng, Blowfish::KeySize);
    const Bytes data = RandomBytes(rng, 64);
    const Blowfish bf = Keyed(key, BlowfishStandardTables);
    Bytes ours;
    for (std::size_t at = 0; at < data.size(); at += 8) {
      const Bytes block = EncryptBlock(bf, Bytes(data.begin() + at, data.begin() + at + 8));
      ours.insert(ours.end(), block.begin(), block.end());
    }
    EXPECT_EQ(test::ToHex(ours), test::ToHex(OpenSslBlowfishEcb(ReverseWithinWords(key), data)));
    // The key as it stands is a different published-Blowfish key.
    EXPECT_NE(test::ToHex(ours), test::ToHex(OpenSslBlowfishEcb(key, data)));
  }
}

TEST(Blowfish, GeneratedTablesFollowTheLinearCongruentialSequenceFromOne) {
  std::mt19937 rng(2124);
  for (int round = 0; round < 10; ++round) {
    const Bytes key = RandomBytes(rng, Blowfish::KeySize);
    const Blowfish bf = Keyed(key, BlowfishGeneratedTables);
    const BF_KEY reference = ReferenceGeneratedSchedule(key);
    for (int block = 0; block < 8; ++block) {
      const Bytes plain = RandomBytes(rng, 8);
      BF_LONG expected[2] = {Load32Be(plain.data()), Load32Be(plain.data() + 4)};
      BF_encrypt(expected, &reference);
      std::uint32_t l = Load32Be(plain.data());
      std::uint32_t r = Load32Be(plain.data() + 4);
      bf.EncryptBlock(l, r);
      EXPECT_EQ(l, expected[0]);
      EXPECT_EQ(r, expected[1]);
    }
  }
}

TEST(Blowfish, AnyNonZeroVariantSelectsTheGeneratedTables) {
  std::mt19937 rng(2125);
  const Bytes key = RandomBytes(rng, Blowfish::KeySize);
  const Bytes plain = RandomBytes(rng, 8);
  const Bytes generated = EncryptBlock(Keyed(key, BlowfishGeneratedTables), plain);
  EXPECT_NE(test::ToHex(generated), test::ToHex(EncryptBlock(Keyed(key, BlowfishStandardTables), plain)));
  for (const std::uint8_t variant : {std::uint8_t{2}, std::uint8_t{0x80}, std::uint8_t{0xFF}})
    EXPECT_EQ(test::ToHex(EncryptBlock(Keyed(key, variant), plain)), test::ToHex(generated)) << int{variant};
}

TEST(Blowfish, DecryptInvertsEncryptInBothVariants) {
  std::mt19937 rng(2126);
  for (const std::uint8_t variant : {BlowfishStandardTables, BlowfishGeneratedTables}) {
    for (int round = 0; round < 20; ++round) {
      const Blowfish bf = Keyed(RandomBytes(rng, Blowfish::KeySize), variant);
      const Bytes plain = RandomBytes(rng, 8);
      const Bytes cipher = EncryptBlock(bf, plain);
      EXPECT_NE(test::ToHex(cipher), test::ToHex(plain));
      EXPECT_EQ(test::ToHex(DecryptBlock(bf, cipher)), test::ToHex(plain)) << "variant " << int{variant};
    }
  }
}

}  // namespace
}  // namespace tamrel::crypto
