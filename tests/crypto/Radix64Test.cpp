// SPDX-License-Identifier: GPL-3.0-or-later
// Radix-64: the reading rule for every character code, groups, whole texts and lines, with
// OpenSSL's standard base64 (translated to this alphabet) as the oracle on random data.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>
#include <vector>

#include "crypto/Radix64.h"
#include "support/Hex.h"

namespace tamrel::crypto {
namespace {

using test::Bytes;
using test::RandomBytes;

constexpr std::string_view kBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Standard base64 of the data completed with zero bytes to whole groups, each character
// moved to the character with the same value in our alphabet.
std::string OpenSslRadix64(Bytes data) {
  data.resize((data.size() + 2) / 3 * 3, 0);
  std::string base64(data.size() / 3 * 4 + 1, '\0');
  const int written =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), data.data(), static_cast<int>(data.size()));
  base64.resize(static_cast<std::size_t>(written));
  for (char& c : base64) c = kRadix64Alphabet[kBase64Alphabet.find(c)];
  return base64;
}

TEST(Radix64, ReadingRuleForEveryCharacterCode) {
  // Independent derivation: each of the three ranges continues the alphabet's own run of
  // digits, upper-case or lower-case letters, wrapping modulo 256.
  for (int code = 0; code < 256; ++code) {
    const char c = static_cast<char>(code);
    const auto anchor = [&](char first) {
      return static_cast<std::uint8_t>(kRadix64Alphabet.find(first) + code - static_cast<unsigned char>(first));
    };
    std::uint8_t expected;
    if (c == '+') {
      expected = 0;
    } else if (c == '-') {
      expected = 1;
    } else if (code <= '9') {
      expected = anchor('0');
    } else if (code <= 'Z') {
      expected = anchor('A');
    } else {
      expected = anchor('a');
    }
    EXPECT_EQ(Radix64Value(c), expected) << "code " << code;
    EXPECT_EQ(IsRadix64Char(c), kRadix64Alphabet.find(c) != std::string_view::npos) << "code " << code;
  }
}

TEST(Radix64, ReadingRuleSpotValuesOutsideTheAlphabet) {
  const struct {
    char c;
    int value;
  } cases[] = {{'.', 0}, {'/', 1},  {',', 254},   {' ', 242},   {'\0', 210},
               {'=', 8}, {'[', 32}, {'\x80', 69}, {'\xff', 196}};
  for (const auto& k : cases) EXPECT_EQ(Radix64Value(k.c), k.value) << "code " << (k.c & 0xFF);
}

TEST(Radix64, CharacterAndValueAreInverseOverTheAlphabet) {
  for (unsigned v = 0; v < 64; ++v) {
    EXPECT_EQ(Radix64Char(v), kRadix64Alphabet[v]);
    EXPECT_EQ(Radix64Value(Radix64Char(v)), v);
  }
}

TEST(Radix64, KnownGroups) {
  const struct {
    const char* hex;
    const char* text;
  } cases[] = {{"7d1309", "TFA7"}, {"000000", "++++"}, {"ffffff", "zzzz"}, {"fbefbe", "yyyy"}};
  for (const auto& k : cases) {
    const Bytes bytes = test::FromHex(k.hex);
    char text[4];
    Radix64EncodeGroup(bytes.data(), text);
    EXPECT_EQ(std::string(text, 4), k.text);
    std::uint8_t decoded[3];
    Radix64DecodeGroup(k.text, decoded);
    EXPECT_EQ(test::ToHex(decoded, 3), test::ToHex(bytes));
  }
}

TEST(Radix64, GroupOfCharactersOutsideTheAlphabetDecodesBy8BitArithmetic) {
  // Four blanks read as 242 each: (242 << 2 | 242 >> 4), (242 << 4 | 242 >> 2), (242 << 6 | 242),
  // each kept to 8 bits.
  std::uint8_t decoded[3];
  Radix64DecodeGroup("    ", decoded);
  EXPECT_EQ(test::ToHex(decoded, 3), "cf3cf2");
}

TEST(Radix64, EncodeMatchesOpenSslBase64AndDecodeRestoresTheData) {
  std::mt19937 rng(64);
  for (std::size_t length = 0; length <= 200; ++length) {
    const Bytes data = RandomBytes(rng, length);
    const std::string text = Radix64Encode(data.data(), data.size());
    EXPECT_EQ(text, OpenSslRadix64(data)) << "length " << length;

    Bytes decoded(length + 1, 0xEE);
    EXPECT_EQ(Radix64Decode(text, decoded.data(), length), length);
    EXPECT_EQ(test::ToHex(decoded.data(), length), test::ToHex(data)) << "length " << length;
    EXPECT_EQ(decoded[length], 0xEE) << "wrote past the end, length " << length;
  }
}

TEST(Radix64, PartialFinalGroupGivesTheBytesItCarriesAndZeroesTheRest) {
  const std::string full = Radix64Encode(test::FromHex("7d1309").data(), 3);  // "TFA7"
  const struct {
    std::size_t chars;
    std::size_t bytes;
    const char* hex;
  } cases[] = {{0, 0, "000000"}, {1, 0, "000000"}, {2, 1, "7d0000"}, {3, 2, "7d1300"}, {4, 3, "7d1309"}};
  for (const auto& k : cases) {
    std::uint8_t out[3] = {0xEE, 0xEE, 0xEE};
    EXPECT_EQ(Radix64Decode(std::string_view(full).substr(0, k.chars), out, 3), k.bytes);
    EXPECT_EQ(test::ToHex(out, 3), k.hex) << k.chars << " characters";
  }
}

TEST(Radix64, DecodeStopsWhenTheOutputIsFull) {
  std::mt19937 rng(65);
  const Bytes data = RandomBytes(rng, 48);
  const std::string line = Radix64Encode(data.data(), data.size());
  ASSERT_EQ(line.size(), kRadix64LineChars);

  // A signature data line: 56 characters for 40 bytes, of which 54 already carry all 40.
  std::uint8_t fromFull[40];
  std::uint8_t fromCut[40];
  EXPECT_EQ(Radix64Decode(std::string_view(line).substr(0, 56), fromFull, 40), 40u);
  EXPECT_EQ(Radix64Decode(std::string_view(line).substr(0, 54), fromCut, 40), 40u);
  EXPECT_EQ(test::ToHex(fromFull, 40), test::ToHex(data.data(), 40));
  EXPECT_EQ(test::ToHex(fromCut, 40), test::ToHex(data.data(), 40));

  // Characters past a full armor line are ignored.
  std::uint8_t window[kRadix64LineBytes];
  EXPECT_EQ(Radix64Decode(line + "zzzz", window, sizeof window), kRadix64LineBytes);
  EXPECT_EQ(test::ToHex(window, sizeof window), test::ToHex(data));
}

TEST(Radix64, LinesHold48BytesAndTheLastIsShorter) {
  // Key text block bodies of 93, 157 and 221 bytes; exactly one and two full lines; nothing.
  const struct {
    std::size_t bytes;
    std::vector<std::size_t> lineLengths;
  } cases[] = {{93, {64, 60}}, {157, {64, 64, 64, 20}}, {221, {64, 64, 64, 64, 40}},
               {48, {64}},     {96, {64, 64}},          {0, {}}};
  std::mt19937 rng(66);
  for (const auto& k : cases) {
    const Bytes data = RandomBytes(rng, k.bytes);
    const std::vector<std::string> lines = Radix64EncodeLines(data.data(), data.size());
    std::vector<std::size_t> lengths;
    std::string joined;
    for (const auto& line : lines) {
      lengths.push_back(line.size());
      joined += line;
    }
    EXPECT_EQ(lengths, k.lineLengths) << k.bytes << " bytes";
    EXPECT_EQ(joined, OpenSslRadix64(data)) << k.bytes << " bytes";
  }
}

}  // namespace
}  // namespace tamrel::crypto
