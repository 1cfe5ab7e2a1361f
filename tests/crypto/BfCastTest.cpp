// SPDX-License-Identifier: GPL-3.0-or-later
// CBC over Blowfish (both table variants), CAST-128 and the cascade: one suite run in every
// mode, checked against OpenSSL's CBC (with the byte-order mapping of key, IV and data words)
// and for chaining across calls, buffer tails and short lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <random>
#include <string>

#include "crypto/BfCast.h"
#include "crypto/ByteOrder.h"
#include "support/Hex.h"
#include "support/OpenSslCipher.h"

namespace tamrel::crypto {
namespace {

using test::Bytes;
using test::RandomBytes;

template <std::size_t N>
Bytes AsBytes(const std::array<std::uint8_t, N>& array) {
  return Bytes(array.begin(), array.end());
}

// Turns little-endian word readings into big-endian ones (key words, IV words, data words).
Bytes ReverseWithinWords(Bytes bytes) {
  for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) std::reverse(bytes.begin() + at, bytes.begin() + at + 4);
  return bytes;
}

// OpenSSL's cipher by name over whole blocks, no padding.
Bytes OpenSsl(const char* name, const Bytes& key, const Bytes& iv, const Bytes& data) {
  return test::OpenSslCipher(name, key, iv, data);
}

// Ordinary CBC in bytes, for compositions OpenSSL has no single cipher for.
Bytes ReferenceCbc(Bytes chain, const Bytes& data, const std::function<Bytes(const Bytes&)>& encryptBlock) {
  Bytes out;
  for (std::size_t at = 0; at + 8 <= data.size(); at += 8) {
    Bytes block(data.begin() + at, data.begin() + at + 8);
    for (int n = 0; n < 8; ++n) block[n] ^= chain[n];
    chain = encryptBlock(block);
    out.insert(out.end(), chain.begin(), chain.end());
  }
  return out;
}

// The CBC state with the keys it was given, which the references need.
struct KeyedState : BfCast {
  std::array<std::uint8_t, Blowfish::KeySize> blowfishKey{};
  std::array<std::uint8_t, Cast::KeySize> castKey{};
};

// Expected ciphertexts from the keys and the initial CipherIV. Big-endian modes: the IV words
// are little-endian readings, so OpenSSL's IV is CipherIV reversed within each word, and
// published Blowfish takes the Blowfish key reversed within each word.
Bytes ExpectBlowfishStandard(const KeyedState& state, const Bytes& data) {
  return OpenSsl("BF-CBC", ReverseWithinWords(AsBytes(state.blowfishKey)), ReverseWithinWords(AsBytes(state.CipherIV)),
                 data);
}

Bytes ExpectCast(const KeyedState& state, const Bytes& data) {
  return OpenSsl("CAST5-CBC", AsBytes(state.castKey), ReverseWithinWords(AsBytes(state.CipherIV)), data);
}

Bytes ExpectCascade(const KeyedState& state, const Bytes& data) {
  const Bytes blowfishKey = ReverseWithinWords(AsBytes(state.blowfishKey));
  const Bytes castKey = AsBytes(state.castKey);
  return ReferenceCbc(ReverseWithinWords(AsBytes(state.CipherIV)), data, [&](const Bytes& block) {
    return OpenSsl("CAST5-ECB", castKey, {}, OpenSsl("BF-ECB", blowfishKey, {}, block));
  });
}

// Generated tables have no OpenSSL counterpart; the block cipher is our Blowfish, whose tables
// BlowfishTest checks. What is checked here is the little-endian data and IV words.
Bytes ExpectBlowfishGenerated(const KeyedState& state, const Bytes& data) {
  Blowfish bf;
  bf.SetKey(state.blowfishKey, BlowfishGeneratedTables);
  return ReferenceCbc(AsBytes(state.CipherIV), data, [&](const Bytes& block) {
    std::uint32_t l = Load32Le(block.data());
    std::uint32_t r = Load32Le(block.data() + 4);
    bf.EncryptBlock(l, r);
    Bytes out(8);
    Store32Le(out.data(), l);
    Store32Le(out.data() + 4, r);
    return out;
  });
}

struct Mode {
  const char* name;
  bool littleEndianWords;
  void (*keySchedule)(KeyedState&);
  void (*encrypt)(BfCast&, std::size_t, std::uint8_t*);
  void (*decrypt)(BfCast&, std::size_t, std::uint8_t*);
  Bytes (*expected)(const KeyedState&, const Bytes&);
};

void PrintTo(const Mode& mode, std::ostream* out) { *out << mode.name; }

const Mode kModes[] = {
    {"BlowfishStandardTables", false, [](KeyedState& s) { s.SetBlowfishKey(s.blowfishKey, BlowfishStandardTables); },
     [](BfCast& s, std::size_t n, std::uint8_t* b) {
       s.BlowfishEncryptCBC({b, n});
     },
     [](BfCast& s, std::size_t n, std::uint8_t* b) {
       s.BlowfishDecryptCBC({b, n});
     },
     ExpectBlowfishStandard},
    {"BlowfishGeneratedTables", true, [](KeyedState& s) { s.SetBlowfishKey(s.blowfishKey, BlowfishGeneratedTables); },
     [](BfCast& s, std::size_t n, std::uint8_t* b) {
       s.BlowfishEncryptCBC({b, n});
     },
     [](BfCast& s, std::size_t n, std::uint8_t* b) {
       s.BlowfishDecryptCBC({b, n});
     },
     ExpectBlowfishGenerated},
    {"Cast", false, [](KeyedState& s) { s.SetCastKey(s.castKey); },
     [](BfCast& s, std::size_t n, std::uint8_t* b) {
       s.CastEncryptCBC({b, n});
     },
     [](BfCast& s, std::size_t n, std::uint8_t* b) {
       s.CastDecryptCBC({b, n});
     },
     ExpectCast},
    {"Cascade", false,
     [](KeyedState& s) {
       s.SetBlowfishKey(s.blowfishKey, BlowfishStandardTables);
       s.SetCastKey(s.castKey);
     },
     [](BfCast& s, std::size_t n, std::uint8_t* b) {
       s.CascadeEncryptCBC({b, n});
     },
     [](BfCast& s, std::size_t n, std::uint8_t* b) {
       s.CascadeDecryptCBC({b, n});
     },
     ExpectCascade},
};

class BfCastMode : public ::testing::TestWithParam<Mode> {
 protected:
  // Random keys and IV, key schedules run; returns the IV for restarting runs.
  Bytes KeyRandomly(KeyedState& state) {
    const Bytes blowfishKey = RandomBytes(m_rng, state.blowfishKey.size());
    const Bytes castKey = RandomBytes(m_rng, state.castKey.size());
    const Bytes iv = RandomBytes(m_rng, state.CipherIV.size());
    std::copy(blowfishKey.begin(), blowfishKey.end(), state.blowfishKey.begin());
    std::copy(castKey.begin(), castKey.end(), state.castKey.begin());
    SetIv(state, iv);
    GetParam().keySchedule(state);
    return iv;
  }

  static void SetIv(BfCast& state, const Bytes& iv) { std::copy(iv.begin(), iv.end(), state.CipherIV.begin()); }

  // CipherIV after a run holds the last ciphertext block as little-endian word readings.
  Bytes IvAsCiphertextBlock(const KeyedState& state) const {
    const Bytes iv = AsBytes(state.CipherIV);
    return GetParam().littleEndianWords ? iv : ReverseWithinWords(iv);
  }

  std::mt19937 m_rng{5300};
};

TEST_P(BfCastMode, EncryptMatchesReferenceCbcAndLeavesLastBlockInCipherIV) {
  for (const std::size_t length : {8u, 16u, 64u, 1024u}) {
    KeyedState state;
    KeyRandomly(state);
    const Bytes plain = RandomBytes(m_rng, length);
    const Bytes expected = GetParam().expected(state, plain);
    Bytes data = plain;
    GetParam().encrypt(state, data.size(), data.data());
    EXPECT_EQ(test::ToHex(data), test::ToHex(expected)) << "length " << length;
    EXPECT_EQ(test::ToHex(IvAsCiphertextBlock(state)), test::ToHex(Bytes(data.end() - 8, data.end())));
  }
}

TEST_P(BfCastMode, DecryptAfterEncryptGivesTheBufferBack) {
  for (const std::size_t length : {8u, 24u, 61u, 8192u}) {
    KeyedState state;
    const Bytes iv = KeyRandomly(state);
    const Bytes plain = RandomBytes(m_rng, length);
    Bytes data = plain;
    GetParam().encrypt(state, data.size(), data.data());
    EXPECT_NE(test::ToHex(data), test::ToHex(plain));
    SetIv(state, iv);
    GetParam().decrypt(state, data.size(), data.data());
    EXPECT_EQ(test::ToHex(data), test::ToHex(plain)) << "length " << length;
  }
}

// Decryption runs several blocks at once; every length up to 300 bytes crosses each grouping
// with each tail, and the offset makes the buffer unaligned.
TEST_P(BfCastMode, DecryptOfReferenceCiphertextAtEveryLengthAndAlignment) {
  KeyedState state;
  const Bytes iv = KeyRandomly(state);
  for (std::size_t length = 0; length <= 300; ++length) {
    const std::size_t offset = length % 8;
    const Bytes plain = RandomBytes(m_rng, length);
    SetIv(state, iv);
    Bytes cipher =
        GetParam().expected(state, Bytes(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(length / 8 * 8)));
    cipher.insert(cipher.end(), plain.begin() + static_cast<std::ptrdiff_t>(cipher.size()), plain.end());
    Bytes buffer(offset, 0xEE);
    buffer.insert(buffer.end(), cipher.begin(), cipher.end());
    GetParam().decrypt(state, length, buffer.data() + offset);
    ASSERT_EQ(test::ToHex(Bytes(buffer.begin() + static_cast<std::ptrdiff_t>(offset), buffer.end())),
              test::ToHex(plain))
        << "length " << length;
    const Bytes expectedIv = length >= 8 ? Bytes(cipher.begin() + static_cast<std::ptrdiff_t>(length / 8 * 8 - 8),
                                                 cipher.begin() + static_cast<std::ptrdiff_t>(length / 8 * 8))
                                         : (GetParam().littleEndianWords ? iv : ReverseWithinWords(iv));
    ASSERT_EQ(test::ToHex(IvAsCiphertextBlock(state)), test::ToHex(expectedIv)) << "length " << length;
  }
}

TEST_P(BfCastMode, CallsOverEightAndSixteenBytesEqualOneCallOverTwentyFour) {
  for (const bool encrypt : {true, false}) {
    const auto run = encrypt ? GetParam().encrypt : GetParam().decrypt;
    KeyedState state;
    const Bytes iv = KeyRandomly(state);
    const Bytes input = RandomBytes(m_rng, 24);

    Bytes whole = input;
    run(state, whole.size(), whole.data());
    const Bytes ivAfterWhole = AsBytes(state.CipherIV);

    SetIv(state, iv);
    Bytes pieces = input;
    run(state, 8, pieces.data());
    run(state, 16, pieces.data() + 8);
    EXPECT_EQ(test::ToHex(pieces), test::ToHex(whole)) << (encrypt ? "encrypt" : "decrypt");
    EXPECT_EQ(test::ToHex(AsBytes(state.CipherIV)), test::ToHex(ivAfterWhole));
  }
}

TEST_P(BfCastMode, NineteenBytesAreTwoBlocksAndAnUntouchedTail) {
  for (const bool encrypt : {true, false}) {
    const auto run = encrypt ? GetParam().encrypt : GetParam().decrypt;
    KeyedState state;
    const Bytes iv = KeyRandomly(state);
    const Bytes input = RandomBytes(m_rng, 19);

    Bytes sixteen(input.begin(), input.begin() + 16);
    run(state, sixteen.size(), sixteen.data());
    const Bytes ivAfterSixteen = AsBytes(state.CipherIV);

    SetIv(state, iv);
    Bytes data = input;
    run(state, data.size(), data.data());
    EXPECT_EQ(test::ToHex(Bytes(data.begin(), data.begin() + 16)), test::ToHex(sixteen));
    EXPECT_EQ(test::ToHex(Bytes(data.begin() + 16, data.end())), test::ToHex(Bytes(input.begin() + 16, input.end())));
    EXPECT_EQ(test::ToHex(AsBytes(state.CipherIV)), test::ToHex(ivAfterSixteen));
    // The chaining value is the second ciphertext block: the output when encrypting, the input when
    // decrypting.
    const Bytes ciphertext = encrypt ? data : input;
    EXPECT_EQ(test::ToHex(IvAsCiphertextBlock(state)),
              test::ToHex(Bytes(ciphertext.begin() + 8, ciphertext.begin() + 16)));
  }
}

TEST_P(BfCastMode, LengthsBelowEightLeaveBufferAndCipherIVUnchanged) {
  KeyedState state;
  const Bytes iv = KeyRandomly(state);
  const Bytes input = RandomBytes(m_rng, 7);
  for (std::size_t length = 0; length < 8; ++length) {
    for (const auto run : {GetParam().encrypt, GetParam().decrypt}) {
      Bytes data = input;
      run(state, length, data.data());
      EXPECT_EQ(test::ToHex(data), test::ToHex(input)) << "length " << length;
      EXPECT_EQ(test::ToHex(AsBytes(state.CipherIV)), test::ToHex(iv)) << "length " << length;
    }
  }
  GetParam().encrypt(state, 0, nullptr);
  EXPECT_EQ(test::ToHex(AsBytes(state.CipherIV)), test::ToHex(iv));
}

INSTANTIATE_TEST_SUITE_P(AllModes, BfCastMode, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<Mode>& param) { return std::string(param.param.name); });

TEST(BfCast, BigEndianRunsXorTheFirstBlockWithIvBytesInOrder3210And7654) {
  // IV bytes 00..07 act as 03 02 01 00 07 06 05 04 on the first block and plain CBC thereafter.
  BfCast withIv;
  BfCast withoutIv;
  for (BfCast* state : {&withIv, &withoutIv}) {
    std::array<std::uint8_t, Blowfish::KeySize> blowfishKey;
    std::array<std::uint8_t, Cast::KeySize> castKey;
    blowfishKey.fill(0x5A);
    castKey.fill(0xA5);
    state->SetBlowfishKey(blowfishKey, BlowfishStandardTables);
    state->SetCastKey(castKey);
  }
  withIv.CipherIV = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
  Bytes a = test::FromHex("00000000000000001111111111111111");
  Bytes b = test::FromHex("03020100070605041111111111111111");
  withIv.CascadeEncryptCBC(a);
  withoutIv.CascadeEncryptCBC(b);
  EXPECT_EQ(test::ToHex(a), test::ToHex(b));
}

}  // namespace
}  // namespace tamrel::crypto
