// SPDX-License-Identifier: GPL-3.0-or-later
// BigDouble, BigMul, BigSquare and BigMod against GMP on random and carry-heavy operands.
#include <gmp.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "crypto/BigNum.h"
#include "forge/Mpz.h"

namespace tamrel::crypto {
namespace {

using Words = std::vector<std::uint32_t>;

using forge::Mpz;

// Converts a GMP value into exactly count words, and fails the test if the value needs more.
// Callers pass the length of the buffer under test, so the words above the value take part in the
// comparison too.
Words ToWords(const Mpz& value, std::size_t count) {
  Words out(count);
  EXPECT_TRUE(value.ToWords(out.data(), count)) << "the value needs more than " << count << " words";
  return out;
}

// Each word is one rng() draw cut to 32 bits. A fixed seed in each test makes every run use the
// same operands.
Words Random(std::mt19937& rng, std::size_t count) {
  Words w(count);
  for (auto& x : w) x = static_cast<std::uint32_t>(rng());
  return w;
}

// Moduli with top words of every magnitude: 1 and small ones need the largest shift.
Words RandomModulus(std::mt19937& rng, std::size_t n, int variant) {
  Words m = Random(rng, n);
  switch (variant % 4) {
    case 0:
      m[n - 1] |= 0x80000000u;
      break;
    case 1:
      m[n - 1] = 1;
      break;
    case 2:
      // rng() % 0xFFFF gives 0..0xFFFE, so the top word lies in 1..0xFFFF and is never zero.
      m[n - 1] = static_cast<std::uint32_t>(rng() % 0xFFFF) + 1;
      break;
    default:
      // Shifting right by 3 caps the top word at 0x1FFFFFFF, and the low bit set keeps it from
      // being zero.
      m[n - 1] = (m[n - 1] >> 3) | 1u;
      break;
  }
  return m;
}

// mpz_mod gives the non-negative remainder, padded to x's full length, because BigMod leaves its
// result in place across every word of x.
Words ExpectedMod(const Words& x, const Words& m) {
  Mpz a(x.data(), x.size()), b(m.data(), m.size()), r;
  mpz_mod(r.get(), a.get(), b.get());
  return ToWords(r, x.size());
}

// Unequal lengths such as 1x48 and 43x5 exercise both loop orders. The all-ones operands carry
// into every word.
TEST(BigMul, MatchesGmpForRandomAndAllOnesOperands) {
  std::mt19937 rng(1);
  const std::size_t lengths[][2] = {{1, 1}, {5, 5}, {1, 48}, {16, 16}, {32, 32}, {48, 48}, {43, 5}, {7, 30}};
  for (const auto& [aLen, bLen] : lengths) {
    for (int allOnes = 0; allOnes < 2; ++allOnes) {
      Words a = allOnes ? Words(aLen, 0xFFFFFFFFu) : Random(rng, aLen);
      Words b = allOnes ? Words(bLen, 0xFFFFFFFFu) : Random(rng, bLen);
      Words dest(aLen + bLen + 2, 0xDEADBEEFu);  // longer than needed: the rest is cleared
      BigMul(dest.data(), a.data(), b.data(), dest.size(), aLen, bLen);
      Mpz x(a.data(), a.size()), y(b.data(), b.size()), p;
      mpz_mul(p.get(), x.get(), y.get());
      EXPECT_EQ(dest, ToWords(p, dest.size())) << aLen << "x" << bLen << " allOnes=" << allOnes;
    }
  }
}

TEST(BigMul, FiveWordOperandsGiveTheFull320BitProduct) {
  // (2^160 - 1)^2 = 2^320 - 2^161 + 1: words 0 = 1, 1..4 = 0, 5 = 0xFFFFFFFE, 6..9 = ones.
  const Words ones(5, 0xFFFFFFFFu);
  Words dest(10);
  BigMul(dest.data(), ones.data(), ones.data(), 10, 5, 5);
  const Words expected = {1, 0, 0, 0, 0, 0xFFFFFFFEu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  EXPECT_EQ(dest, expected);
}

TEST(BigMul, ShortDestinationHoldsAProductThatFits) {
  // The prime reconstruction multiplies N-5 words by 5 into exactly N words.
  std::mt19937 rng(2);
  // a is below 2^352, and b is below 2^128 once b[4] is zeroed. Their product is below 2^480,
  // which is exactly 15 words.
  Words a = Random(rng, 11);
  Words b = Random(rng, 5);
  b[4] = 0;  // keep the product within 15 words
  Words dest(15);
  BigMul(dest.data(), a.data(), b.data(), 15, 11, 5);
  Mpz x(a.data(), a.size()), y(b.data(), b.size()), p;
  mpz_mul(p.get(), x.get(), y.get());
  EXPECT_EQ(dest, ToWords(p, 15));
}

// Covers every length from 1 to BigNumWords. The extra word above the 2n-word square starts as
// 0xDEADBEEF, so it must be cleared to match GMP.
TEST(BigSquare, MatchesGmpForEveryLength) {
  std::mt19937 rng(3);
  for (std::size_t n = 1; n <= BigNumWords; ++n) {
    for (int allOnes = 0; allOnes < 2; ++allOnes) {
      Words a = allOnes ? Words(n, 0xFFFFFFFFu) : Random(rng, n);
      Words dest(2 * n + 1, 0xDEADBEEFu);
      BigSquare(dest.data(), a.data(), dest.size(), n);
      Mpz x(a.data(), a.size()), p;
      mpz_mul(p.get(), x.get(), x.get());
      EXPECT_EQ(dest, ToWords(p, dest.size())) << "n=" << n << " allOnes=" << allOnes;
    }
  }
}

// Trace: 0x80000001 doubles to 0x00000002 and carries 1; 0xFFFFFFFF becomes 0xFFFFFFFF and carries
// 1; 0x40000000 becomes 0x80000001. The three words beyond the source are zeroed.
TEST(BigDouble, ShiftsAcrossWordsCarriesOutAndClearsTheRest) {
  const Words src = {0x80000001u, 0xFFFFFFFFu, 0x40000000u};
  Words dest(6, 0xDEADBEEFu);
  BigDouble(dest.data(), src.data(), 6, 3);
  EXPECT_EQ(dest, (Words{0x00000002u, 0xFFFFFFFFu, 0x80000001u, 0, 0, 0}));

  // In place with a source length of 3, the carry out of the top source word becomes word 3 and
  // replaces 0x12345678.
  Words inPlace = {0, 0x80000000u, 0xFFFFFFFFu, 0x12345678u};
  BigDouble(inPlace.data(), inPlace.data(), 4, 3);
  EXPECT_EQ(inPlace, (Words{0, 0, 0xFFFFFFFFu, 1}));
}

// The name appears in failure messages. x is the dividend and m the modulus, both as little-endian
// 32-bit words.
struct ModCase {
  const char* name;
  Words x;
  Words m;
};

TEST(BigMod, ListedCasesGiveTheExactRemainder) {
  const Words m = {0x89ABCDEFu, 0x01234567u, 0xFEDCBA98u};
  const Words below = {0x89ABCDEEu, 0x01234567u, 0xFEDCBA98u, 0, 0, 0};
  const std::vector<ModCase> cases = {
      {"x equal to m", {0x89ABCDEFu, 0x01234567u, 0xFEDCBA98u, 0, 0, 0}, m},
      {"x with as many words just below m", below, m},
      {"x = m * 2^32 + 12345", {12345, 0x89ABCDEFu, 0x01234567u, 0xFEDCBA98u, 0, 0}, m},
      {"x = m * 2^32 + 12345, small top word", {12345, 7, 9, 3, 0, 0}, {7, 9, 3}},
      {"top word 1 needs the largest shift",
       {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
       {5, 0, 1}},
      // Quotient estimates one too large: the partial remainder goes negative and m is added back.
      {"add back, full top word", {0, 0, 0x80000000u, 0x7FFFFFFFu}, {1, 0, 0x80000000u}},
      {"add back, shifted divisor", {3, 0, 0x80000000u}, {1, 0, 0x20000000u}},
      {"single-word modulus", {0xFFFFFFFFu, 0x12345678u, 0x9ABCDEF0u, 0}, {0x10001u}},
      {"single-word modulus 1", {0xFFFFFFFFu, 0x12345678u}, {1}},
      {"x shorter than m", {5, 6}, {1, 2, 3}},
  };
  for (const ModCase& c : cases) {
    Words x = c.x;
    BigMod(x.data(), c.m.data(), x.size(), c.m.size());
    EXPECT_EQ(x, ExpectedMod(c.x, c.m)) << c.name;
  }
  // These expectations are written out by hand, so they do not rely on GMP: x below m stays as it
  // is, x equal to m becomes all zero, and m * 2^32 + 12345 leaves 12345 because 12345 < m.
  Words same = below;
  BigMod(same.data(), m.data(), same.size(), 3);
  EXPECT_EQ(same, below);
  Words equal = cases[0].x;
  BigMod(equal.data(), m.data(), equal.size(), 3);
  EXPECT_EQ(equal, Words(6, 0));
  Words plus = cases[2].x;
  BigMod(plus.data(), m.data(), plus.size(), 3);
  EXPECT_EQ(plus, (Words{12345, 0, 0, 0, 0, 0}));
}

TEST(BigMod, MatchesGmpForRandomDoubleLengthOperands) {
  std::mt19937 rng(4);
  for (const std::size_t n : {1u, 2u, 5u, 16u, 32u, 47u, 48u}) {
    for (int variant = 0; variant < 8; ++variant) {
      // RandomModulus uses variant % 4, so variants 4..7 repeat the four top-word shapes with the
      // shorter dividends.
      const Words m = RandomModulus(rng, n, variant);
      // Double length as after a product, and also shorter dividends with zero top words.
      const std::size_t xLen = variant < 4 ? 2 * n : n + static_cast<std::size_t>(variant);
      Words x = Random(rng, xLen);
      // For variant 5 the dividend is n + 5 words with a zero top word.
      if (variant == 5) x.back() = 0;
      const Words expected = ExpectedMod(x, m);
      BigMod(x.data(), m.data(), xLen, n);
      EXPECT_EQ(x, expected) << "n=" << n << " variant=" << variant;
    }
  }
}

// Bytes 01..06 pack lowest first into 0x04030201 and 0x0605. Writing back into 7 bytes pads with
// zero. The bytes are widened to Words only so they can be compared.
TEST(BigNumBytes, RoundTripIsLittleEndian) {
  std::uint8_t bytes[6] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
  const BigNum v = BigNumFromBytes(bytes, 6);
  EXPECT_EQ(v[0], 0x04030201u);
  EXPECT_EQ(v[1], 0x00000605u);
  EXPECT_EQ(v[2], 0u);
  std::uint8_t out[7] = {};
  BigNumToBytes(v, out, 7);
  EXPECT_EQ(Words(out, out + 7), Words({1, 2, 3, 4, 5, 6, 0}));
}

}  // namespace
}  // namespace tamrel::crypto
