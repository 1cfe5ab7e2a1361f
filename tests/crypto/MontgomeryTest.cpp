// SPDX-License-Identifier: GPL-3.0-or-later
// Montgomery arithmetic: the MULX rows against the portable rows at every length, and products,
// squares and doublings of every engine (portable and MULX rows, unrolled for the key sizes or
// not) against GMP.
#include <gmp.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "crypto/CpuFeatures.h"
#include "crypto/Montgomery.h"
#include "forge/Mpz.h"

namespace tamrel::crypto {
namespace {

// Every limb is drawn straight from the 64-bit generator.
Limb RandomLimb(std::mt19937_64& rng) { return rng(); }

#ifdef TAMREL_HAVE_MULX_ROWS
// Values that stress the carry chains: all ones, zeros and random limbs.
Limb StressLimb(std::mt19937_64& rng, int style) {
  // Style 0 gives all ones, style 1 gives limbs that are each either zero or all ones, and any
  // other style gives random limbs, to stress carry chains at their extremes.
  switch (style) {
    case 0:
      return ~Limb{0};
    case 1:
      return rng() % 2 == 0 ? 0 : ~Limb{0};
    default:
      return RandomLimb(rng);
  }
}

// Gives each variant the same inputs in separate copies, then compares both the returned top limb
// and the row it leaves.
template <std::size_t N>
void CompareRowsOfLength(std::mt19937_64& rng) {
  for (int trial = 0; trial < 30; ++trial) {
    const int style = trial % 3;
    Limb b[N];
    Limb t[N];
    for (std::size_t j = 0; j < N; ++j) {
      b[j] = StressLimb(rng, style);
      t[j] = StressLimb(rng, style);
    }
    const Limb v = StressLimb(rng, style);
    Limb portable[N];
    Limb mulx[N];
    std::copy(t, t + N, portable);
    std::copy(t, t + N, mulx);
    ASSERT_EQ(MulxRows::Row<N>(mulx, b, v), PortableRows::Row<N>(portable, b, v)) << "length " << N;
    ASSERT_TRUE(std::equal(mulx, mulx + N, portable)) << "length " << N;
    std::copy(t, t + N, mulx);
    // Here the portable Row updates t itself, so after this line mulx, t and portable all hold the
    // same row, and FirstRow below starts both sides from equal inputs.
    ASSERT_EQ(MulxRows::AddMul(mulx, b, N, v), PortableRows::Row<N>(t, b, v)) << "length " << N;
    ASSERT_TRUE(std::equal(mulx, mulx + N, t)) << "length " << N;
    ASSERT_EQ(MulxRows::FirstRow<N>(mulx, b, v), PortableRows::FirstRow<N>(portable, b, v)) << "length " << N;
    ASSERT_TRUE(std::equal(mulx, mulx + N, portable)) << "length " << N;
    // ReduceRow is checked only at lengths 8, 16 and 24.
    if constexpr (N == 8 || N == 16 || N == 24) {
      Limb secondMulx = 0;
      Limb secondPortable = 0;
      ASSERT_EQ(MulxRows::ReduceRow<N>(mulx, b, v, secondMulx),
                PortableRows::ReduceRow<N>(portable, b, v, secondPortable));
      ASSERT_TRUE(std::equal(mulx, mulx + N, portable));
      ASSERT_EQ(secondMulx, secondPortable);
      // The second value ReduceRow gives must also equal limb 1 of the row it leaves.
      ASSERT_EQ(secondMulx, mulx[1]);
    }
  }
}

// The fold calls the check for lengths N + 1, so an index sequence of 24 covers lengths 1 to 24.
template <std::size_t... N>
void CompareRows(std::mt19937_64& rng, std::index_sequence<N...>) {
  (CompareRowsOfLength<N + 1>(rng), ...);
}

TEST(MontgomeryRows, MulxRowsEqualPortableRowsAtEveryLength) {
  // The MULX rows cannot run without MULX and ADX, so the test is skipped on such processors.
  if (!DetectedCpuFeatures().mulx) GTEST_SKIP() << "no MULX/ADX on this processor";
  std::mt19937_64 rng(5601);
  CompareRows(rng, std::make_index_sequence<24>{});
}
#endif

using forge::Mpz;

BigNum ToBigNum(const Mpz& value) {
  BigNum out{};
  // Exports 32-bit words, least significant first, into a zeroed array, so the words above the
  // value stay zero and a value of 0 gives all zeros; the value must fit in a BigNum.
  mpz_export(out.data(), nullptr, -1, sizeof(std::uint32_t), 0, 0, value.get());
  return out;
}

BigNum RandomWords(std::mt19937_64& rng, std::size_t words) {
  BigNum v{};
  // Only the lowest words are filled; the words above them stay zero.
  for (std::size_t i = 0; i < words; ++i) v[i] = static_cast<std::uint32_t>(rng());
  return v;
}

// a b mod m, a a mod m and 2 a mod m through the engine, against GMP.
template <typename Rows, std::size_t Fixed>
void CheckEngine(std::mt19937_64& rng, std::size_t n) {
  for (int trial = 0; trial < 20; ++trial) {
    BigNum modulus = RandomWords(rng, n);
    // An odd modulus is required for Montgomery reduction.
    modulus[0] |= 1u;
    if (trial % 2 == 0) modulus[n - 1] |= 0x80000000u;  // else any top word, even a tiny one
    // A nonzero top word keeps the modulus exactly n words long, even on trials where the top bit
    // is not forced.
    if (modulus[n - 1] == 0) modulus[n - 1] = 1;
    const BigNum a = RandomWords(rng, n);  // often above the modulus
    const BigNum b = RandomWords(rng, n);
    Montgomery<Rows, Fixed> mont(modulus, n);
    Residue ra;
    Residue rb;
    mont.ToMontgomery(ra, a);
    mont.ToMontgomery(rb, b);
    Residue product;
    Residue square;
    Residue twice;
    mont.Multiply(product, ra, rb);
    mont.Square(square, ra);
    mont.Double(twice, ra);
    Residue one;
    // One, taken back out of Montgomery form, must give exactly 1.
    mont.One(one);
    BigNum got;
    mont.FromMontgomery(got, one);
    BigNum expectedOne{};
    expectedOne[0] = 1;
    ASSERT_EQ(got, expectedOne) << "one, n=" << n;

    // GMP recomputes each result from the ordinary operands as the reference.
    Mpz ma, mb, mm, expected;
    forge::FromWords(ma.get(), a.data(), n);
    forge::FromWords(mb.get(), b.data(), n);
    forge::FromWords(mm.get(), modulus.data(), n);
    const std::string where = "n=" + std::to_string(n) + " trial " + std::to_string(trial);
    mpz_mul(expected.get(), ma.get(), mb.get());
    mpz_mod(expected.get(), expected.get(), mm.get());
    mont.FromMontgomery(got, product);
    ASSERT_EQ(got, ToBigNum(expected)) << "product, " << where;
    mpz_mul(expected.get(), ma.get(), ma.get());
    mpz_mod(expected.get(), expected.get(), mm.get());
    mont.FromMontgomery(got, square);
    ASSERT_EQ(got, ToBigNum(expected)) << "square, " << where;
    // Doubling is checked as a shift left by one bit, reduced mod m.
    mpz_mul_2exp(expected.get(), ma.get(), 1);
    mpz_mod(expected.get(), expected.get(), mm.get());
    mont.FromMontgomery(got, twice);
    ASSERT_EQ(got, ToBigNum(expected)) << "double, " << where;
  }
}

template <typename Rows>
void CheckEngines(std::mt19937_64& rng) {
  // Each unrolled size runs with twice as many 32-bit words: 8 with 16 words, 16 with 32 and 24
  // with 48.
  CheckEngine<Rows, 8>(rng, 16);
  CheckEngine<Rows, 16>(rng, 32);
  CheckEngine<Rows, 24>(rng, 48);
  // Fixed 0 is the engine that is not unrolled, tried at odd lengths, at 1, and just around the
  // key sizes.
  for (const std::size_t n : {1u, 2u, 3u, 5u, 15u, 16u, 17u, 31u, 47u, 48u}) CheckEngine<Rows, 0>(rng, n);
}

// Runs every engine built on the portable rows.
TEST(Montgomery, PortableEnginesMatchGmp) {
  std::mt19937_64 rng(5602);
  CheckEngines<PortableRows>(rng);
}

#ifdef TAMREL_HAVE_MULX_ROWS
TEST(Montgomery, MulxEnginesMatchGmp) {
  // The MULX engines cannot run without MULX and ADX, so the test is skipped on such processors.
  if (!DetectedCpuFeatures().mulx) GTEST_SKIP() << "no MULX/ADX on this processor";
  std::mt19937_64 rng(5603);
  CheckEngines<MulxRows>(rng);
}
#endif

}  // namespace
}  // namespace tamrel::crypto
