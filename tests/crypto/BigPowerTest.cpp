// SPDX-License-Identifier: GPL-3.0-or-later
// BigModPower and BigPow2Mod: results against GMP's mpz_powm, the quirks of exponents 0
// and 1, the meter sequence, cancel and the refusal of a modulus without a top word.
#include <gmp.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "crypto/BigPower.h"
#include "forge/Mpz.h"

namespace tamrel::crypto {
namespace {

using forge::Mpz;

// The whole BigNum: words above the value are zero.
BigNum ToBigNum(const Mpz& value) {
  BigNum out{};
  EXPECT_TRUE(value.ToWords(out.data(), BigNumWords));
  return out;
}

// Fills only the low `words` words. The rest stay zero from value-initialisation.
BigNum Random(std::mt19937& rng, std::size_t words) {
  BigNum v{};
  for (std::size_t i = 0; i < words; ++i) v[i] = static_cast<std::uint32_t>(rng());
  return v;
}

BigNum Small(std::uint32_t value) {
  BigNum v{};
  v[0] = value;
  return v;
}

// Only the low n words of each operand go to GMP. BigModPower is expected to ignore any words
// above n.
BigNum Powm(const BigNum& base, const BigNum& exponent, const BigNum& modulus, std::size_t n) {
  Mpz b(base.data(), n), e(exponent.data(), n), m(modulus.data(), n), r;
  mpz_powm(r.get(), b.get(), e.get(), m.get());
  return ToBigNum(r);
}

// Records every meter value; asks to cancel at call number cancelAt (1-based, 0 = never).
struct Recorder {
  // One entry per step call. An entry is nullopt when ShowProgress is false, as the no-progress
  // test shows.
  std::vector<std::optional<int>> meters;
  std::size_t cancelAt = 0;

  BigPowerProgress Progress(bool show, std::uint8_t base, std::int32_t span) {
    BigPowerProgress p;
    p.ShowProgress = show;
    p.ProgressBase = base;
    p.ProgressSpan = span;
    // Returning true asks the power routine to cancel. Each call pushes before comparing, so the
    // size is at least 1, and cancelAt 0 never matches.
    p.step = [this](std::optional<int> meter) {
      meters.push_back(meter);
      return meters.size() == cancelAt;
    };
    return p;
  }
  // A missing meter shows as -1, so the values can be compared with plain int lists.
  std::vector<int> Values() const {
    std::vector<int> v;
    for (const auto& m : meters) v.push_back(m.value_or(-1));
    return v;
  }
};

// n is the word length of the modulus and base; exponentWords is how many low words of the
// exponent are random.
struct SizeCase {
  std::size_t n;
  std::size_t exponentWords;
};

// 160-bit moduli (arithmetic modulo q) and the three prime sizes; exponents of 160 bits (private
// keys), 320 bits (r x H of a signature check) and full length. Odd, even and small-top-word
// moduli take every reduction path.
TEST(BigModPower, MatchesGmpForRandomOperands) {
  std::mt19937 rng(11);
  const SizeCase sizes[] = {{5, 5}, {16, 5}, {16, 16}, {32, 5}, {32, 32}, {48, 5}, {48, 10}};
  for (const auto& [n, exponentWords] : sizes) {
    for (int variant = 0; variant < 4; ++variant) {
      // Top bit set or a tiny top word, each odd and even.
      BigNum modulus = Random(rng, n);
      // Variants 0 and 1 set the top bit; variants 2 and 3 use a top word of 1..16. Even variants
      // force an odd modulus and odd variants an even one.
      modulus[n - 1] = variant < 2 ? modulus[n - 1] | 0x80000000u : 1 + modulus[n - 1] % 16;
      modulus[0] = variant % 2 == 0 ? modulus[0] | 1u : modulus[0] & ~1u;
      const BigNum base = Random(rng, n);  // often above the modulus: reduced on the way
      const BigNum exponent = Random(rng, exponentWords);
      BigNum result;
      ASSERT_EQ(BigModPower(result, base, exponent, modulus, n), BigPowerStatus::Done);
      EXPECT_EQ(result, Powm(base, exponent, modulus, n)) << "n=" << n << " variant=" << variant;
    }
  }
}

// Both schedules on every size the program meets and some it does not, exponents from one
// word to full length, bases above the modulus; odd moduli only (even ones share one path).
TEST(BigModPower, SecretAndPublicExponentsMatchGmp) {
  std::mt19937 rng(19);
  for (const ExponentKind kind : {ExponentKind::Secret, ExponentKind::Public}) {
    for (const std::size_t n : {1u, 3u, 5u, 16u, 17u, 32u, 48u}) {
      for (int trial = 0; trial < 6; ++trial) {
        BigNum modulus = Random(rng, n);
        modulus[0] |= 1u;
        // Every third trial uses a tiny top word of 1..7, and the others set the top bit. The
        // exponent length is 1..n words.
        modulus[n - 1] = trial % 3 == 2 ? 1 + modulus[n - 1] % 7 : modulus[n - 1] | 0x80000000u;
        const std::size_t exponentWords = 1 + rng() % n;
        BigNum exponent = Random(rng, exponentWords);
        if (trial == 0) exponent = Small(static_cast<std::uint32_t>(2 + rng() % 30));  // shorter than one window
        const BigNum base = Random(rng, n);
        BigNum result;
        ASSERT_EQ(BigModPower(result, base, exponent, modulus, n, {}, kind), BigPowerStatus::Done);
        EXPECT_EQ(result, Powm(base, exponent, modulus, n))
            << "n=" << n << " trial " << trial << (kind == ExponentKind::Secret ? " secret" : " public");
      }
    }
  }
}

TEST(BigPow2Mod, MatchesGmpForRandomOperands) {
  std::mt19937 rng(12);
  for (const std::size_t n : {5u, 16u, 32u, 48u}) {
    for (int variant = 0; variant < 3; ++variant) {
      BigNum modulus = Random(rng, n);
      // Variant 2 sets the top word to 3 and leaves the parity random. Variant 1 forces an even
      // modulus and variant 0 an odd one.
      modulus[n - 1] = variant == 2 ? 3 : modulus[n - 1] | 0x80000000u;
      if (variant == 1) modulus[0] &= ~1u;
      if (variant == 0) modulus[0] |= 1u;
      // The cofactor's shape: the full N-5 words (5 words when n is 5).
      const BigNum exponent = Random(rng, n > 5 ? n - 5 : n);
      BigNum result;
      ASSERT_EQ(BigPow2Mod(result, exponent, modulus, n), BigPowerStatus::Done);
      EXPECT_EQ(result, Powm(Small(2), exponent, modulus, n)) << "n=" << n << " variant=" << variant;
    }
  }
}

TEST(BigModPower, ExponentZeroGivesOneWithoutAnyStep) {
  std::mt19937 rng(13);
  const BigNum modulus = Random(rng, 16);
  Recorder rec;
  // The result starts as random words in all 48 positions, so an answer of 1 must also clear
  // everything above word 0.
  BigNum result = Random(rng, 48);
  EXPECT_EQ(BigModPower(result, Random(rng, 16), BigNum{}, modulus, 16, rec.Progress(true, 0, 100)),
            BigPowerStatus::Done);
  EXPECT_EQ(result, Small(1));
  EXPECT_EQ(BigPow2Mod(result, BigNum{}, modulus, 16, rec.Progress(true, 0, 100)), BigPowerStatus::Done);
  EXPECT_EQ(result, Small(1));
  EXPECT_TRUE(rec.meters.empty());
}

// An exponent of 1 returns the base as given, all 48 words and not reduced mod 1000. BigPow2Mod
// likewise returns 2 even with modulus 1, where the true remainder is 0. Neither call makes a
// step.
TEST(BigModPower, ExponentOneReturnsTheBaseUnreduced) {
  std::mt19937 rng(14);
  BigNum modulus = Small(1000);
  const BigNum base = Random(rng, 48);  // far above the modulus, words above N included
  Recorder rec;
  BigNum result;
  EXPECT_EQ(BigModPower(result, base, Small(1), modulus, 1, rec.Progress(true, 0, 100)), BigPowerStatus::Done);
  EXPECT_EQ(result, base);
  EXPECT_EQ(BigPow2Mod(result, Small(1), Small(1), 1, rec.Progress(true, 0, 100)), BigPowerStatus::Done);
  EXPECT_EQ(result, Small(2));
  EXPECT_TRUE(rec.meters.empty());
}

TEST(BigModPower, BaseZeroGivesZero) {
  std::mt19937 rng(15);
  BigNum modulus = Random(rng, 16);
  modulus[15] |= 1u;
  BigNum result;
  for (const std::uint32_t e : {2u, 3u, 0xFFFFu}) {
    ASSERT_EQ(BigModPower(result, BigNum{}, Small(e), modulus, 16), BigPowerStatus::Done);
    EXPECT_EQ(result, BigNum{}) << e;
  }
}

// The expected value comes from the clean operands. Words n..47 are then filled with 0xA5A5A5A5,
// which must make no difference.
TEST(BigModPower, OnlyTheLowNWordsOfTheOperandsCount) {
  std::mt19937 rng(16);
  const std::size_t n = 16;
  BigNum base = Random(rng, n), exponent = Random(rng, n), modulus = Random(rng, n);
  modulus[n - 1] |= 0x80000000u;
  modulus[0] |= 1u;
  const BigNum expected = Powm(base, exponent, modulus, n);
  for (std::size_t i = n; i < BigNumWords; ++i) {
    base[i] = exponent[i] = modulus[i] = 0xA5A5A5A5u;
  }
  BigNum result = Random(rng, 48);
  ASSERT_EQ(BigModPower(result, base, exponent, modulus, n), BigPowerStatus::Done);
  EXPECT_EQ(result, expected);
}

// The result may be the same object as the base, the exponent or the modulus. Each case is checked
// against the value computed from unaliased copies.
TEST(BigModPower, ResultMayBeAnyOperand) {
  std::mt19937 rng(17);
  const std::size_t n = 16;
  BigNum base = Random(rng, n), exponent = Random(rng, n), modulus = Random(rng, n);
  // Setting the low bit only keeps the top word nonzero. The parity of the modulus is left random.
  modulus[n - 1] |= 1u;
  const BigNum expected = Powm(base, exponent, modulus, n);
  for (int which = 0; which < 3; ++which) {
    BigNum b = base, e = exponent, m = modulus;
    BigNum& target = which == 0 ? b : which == 1 ? e : m;
    ASSERT_EQ(BigModPower(target, b, e, m, n), BigPowerStatus::Done);
    EXPECT_EQ(target, expected) << which;
  }
  BigNum e = exponent;
  ASSERT_EQ(BigPow2Mod(e, e, modulus, n), BigPowerStatus::Done);
  EXPECT_EQ(e, Powm(Small(2), exponent, modulus, n));
}

// The exponent is 0x55_9ABCDEF1. 0x55 has its top bit at bit 6 of word 1, which is bit 38 overall,
// so there is one step per lower bit. Step k shows k*100/38: 2, 5, 7, up to 100.
TEST(BigModPower, MeterOfA39BitExponentRunsFromTwoToAHundred) {
  BigNum exponent = Small(0x9ABCDEF1u);
  exponent[1] = 0x55;  // top bit 38: 38 steps
  BigNum modulus{};
  modulus[15] = 0x80000000u;
  modulus[0] = 0x2D;
  Recorder rec;
  BigNum result;
  ASSERT_EQ(BigModPower(result, Small(7), exponent, modulus, 16, rec.Progress(true, 0, 100)), BigPowerStatus::Done);
  const std::vector<int> expected = {2,  5,  7,  10, 13, 15, 18, 21, 23, 26, 28, 31, 34, 36, 39, 42, 44, 47, 50,
                                     52, 55, 57, 60, 63, 65, 68, 71, 73, 76, 78, 81, 84, 86, 89, 92, 94, 97, 100};
  EXPECT_EQ(rec.Values(), expected);
}

// The windows group the work, not the steps: the meter and the cancel come per bit for both
// kinds of exponent and every size, exactly as for square-and-multiply.
TEST(BigModPower, BothKindsStepPerBitAndCancelAtTheStepAsked) {
  std::mt19937 rng(20);
  for (const ExponentKind kind : {ExponentKind::Secret, ExponentKind::Public}) {
    for (const std::size_t n : {5u, 16u, 48u}) {
      BigNum modulus = Random(rng, n);
      modulus[0] |= 1u;
      modulus[n - 1] |= 0x80000000u;
      BigNum exponent = Random(rng, 5);
      // 0x12345 has its top bit at bit 16 of word 4, which is bit 144 overall, so there are 144
      // steps. Step k shows k*100/144.
      exponent[4] = 0x12345u;  // top bit 144: 144 steps
      Recorder all;
      BigNum result;
      ASSERT_EQ(BigModPower(result, Random(rng, n), exponent, modulus, n, all.Progress(true, 0, 100), kind),
                BigPowerStatus::Done);
      ASSERT_EQ(all.meters.size(), 144u);
      for (std::size_t step = 1; step <= 144; ++step)
        EXPECT_EQ(all.Values()[step - 1], static_cast<int>(step * 100 / 144));
      // A cancel asked at step k must stop with exactly k calls made, whatever the kind of
      // exponent and size.
      for (const std::size_t k : {1u, 3u, 4u, 5u, 143u}) {
        Recorder rec;
        rec.cancelAt = k;
        EXPECT_EQ(BigModPower(result, Random(rng, n), exponent, modulus, n, rec.Progress(true, 0, 100), kind),
                  BigPowerStatus::Cancelled);
        EXPECT_EQ(rec.meters.size(), k) << "n=" << n;
      }
    }
  }
}

TEST(BigModPower, MeterOfSecondSignatureExponentiationRunsFrom67) {
  BigNum modulus = Small(0xFFFFFFFBu);
  Recorder rec;
  BigNum result;
  // Exponent 32 has top bit 5, so 5 steps. The meter is 67 + k*33/5: 73, 80, 86, 93, 100.
  // BigPow2Mod appends the same sequence.
  ASSERT_EQ(BigModPower(result, Small(3), Small(32), modulus, 1, rec.Progress(true, 67, 33)), BigPowerStatus::Done);
  EXPECT_EQ(rec.Values(), (std::vector<int>{73, 80, 86, 93, 100}));
  ASSERT_EQ(BigPow2Mod(result, Small(32), modulus, 1, rec.Progress(true, 67, 33)), BigPowerStatus::Done);
  EXPECT_EQ(rec.Values(), (std::vector<int>{73, 80, 86, 93, 100, 73, 80, 86, 93, 100}));
}

TEST(BigModPower, MeterUsesThirtyTwoBitSignedArithmeticAndEightBitSum) {
  Recorder rec;
  BigNum result;
  // Span 0x40000001 over 3 steps: the third product wraps negative.
  ASSERT_EQ(BigModPower(result, Small(3), Small(8), Small(101), 1, rec.Progress(true, 0, 0x40000001)),
            BigPowerStatus::Done);
  EXPECT_EQ(rec.Values(), (std::vector<int>{85, 86, 172}));
  rec.meters.clear();
  // Two steps from base 200 with span 100 give 250, then 300. The 8-bit sum wraps that to 44.
  ASSERT_EQ(BigModPower(result, Small(3), Small(4), Small(101), 1, rec.Progress(true, 200, 100)), BigPowerStatus::Done);
  EXPECT_EQ(rec.Values(), (std::vector<int>{250, 44}));
}

TEST(BigModPower, WithoutShowProgressTheCallbackStillRunsEveryStep) {
  Recorder rec;
  BigNum result;
  // 0x2F is 101111 in binary, with top bit 5, so 5 steps. Each step still calls back, but with no
  // meter.
  ASSERT_EQ(BigModPower(result, Small(3), Small(0x2F), Small(101), 1, rec.Progress(false, 0, 100)),
            BigPowerStatus::Done);
  EXPECT_EQ(rec.meters, (std::vector<std::optional<int>>(5, std::nullopt)));
}

TEST(BigModPower, CancelAtStepKEndsRightAfterThatStep) {
  std::mt19937 rng(18);
  BigNum modulus = Random(rng, 16);
  modulus[15] |= 0x80000000u;
  const BigNum exponent = Random(rng, 5);
  for (const std::size_t k : {1u, 2u, 17u}) {
    for (int two = 0; two < 2; ++two) {
      Recorder rec;
      rec.cancelAt = k;
      BigNum result;
      const BigPowerStatus status =
          two ? BigPow2Mod(result, exponent, modulus, 16, rec.Progress(true, 0, 100))
              : BigModPower(result, Random(rng, 16), exponent, modulus, 16, rec.Progress(true, 0, 100));
      EXPECT_EQ(status, BigPowerStatus::Cancelled);
      EXPECT_EQ(rec.meters.size(), k) << "two=" << two;
    }
  }
  // Cancelling at the last step still reports the cancel.
  Recorder rec;
  rec.cancelAt = 5;
  BigNum result;
  EXPECT_EQ(BigModPower(result, Small(3), Small(0x2F), Small(101), 1, rec.Progress(true, 0, 100)),
            BigPowerStatus::Cancelled);
}

TEST(BigModPower, ModulusWithoutItsTopWordIsRefusedUntouched) {
  BigNum modulus{};
  modulus[0] = 0x12345;  // word 15 zero: a damaged 512-bit key
  struct Case {
    BigNum modulus;
    std::size_t n;
  };
  // The cases are a zero top word at n = 16, n = 0, n = 49, and a zero modulus.
  const Case cases[] = {{modulus, 16}, {modulus, 0}, {Small(7), 49}, {BigNum{}, 1}};
  for (const Case& c : cases) {
    Recorder rec;
    BigNum result = Small(0xCAFE);
    EXPECT_EQ(BigModPower(result, Small(3), Small(0x2F), c.modulus, c.n, rec.Progress(true, 0, 100)),
              BigPowerStatus::BadModulus);
    EXPECT_EQ(BigPow2Mod(result, Small(0x2F), c.modulus, c.n, rec.Progress(true, 0, 100)), BigPowerStatus::BadModulus);
    // Even a zero exponent, which otherwise returns 1 with no step, is refused. So the modulus
    // check comes before that shortcut. The result keeps 0xCAFE and no meter is recorded.
    EXPECT_EQ(BigModPower(result, Small(3), BigNum{}, c.modulus, c.n), BigPowerStatus::BadModulus);
    EXPECT_EQ(result, Small(0xCAFE)) << "n=" << c.n;
    EXPECT_TRUE(rec.meters.empty());
  }
}

TEST(BigModPower, SmallestModuli) {
  // Modulus 1 reduces everything to 0; modulus 2 takes the even path.
  BigNum result;
  ASSERT_EQ(BigModPower(result, Small(5), Small(3), Small(1), 1), BigPowerStatus::Done);
  EXPECT_EQ(result, BigNum{});
  ASSERT_EQ(BigModPower(result, Small(5), Small(3), Small(2), 1), BigPowerStatus::Done);
  EXPECT_EQ(result, Small(1));
  ASSERT_EQ(BigPow2Mod(result, Small(3), Small(1), 1), BigPowerStatus::Done);
  EXPECT_EQ(result, BigNum{});
}

}  // namespace
}  // namespace tamrel::crypto
