// SPDX-License-Identifier: GPL-3.0-or-later
// The arithmetic of a signature check against GMP and against pairs made by the test signer:
// valid pairs for every key size, single-bit changes, the meter and Cancel in either
// exponentiation, and damaged key records refused before any arithmetic.
#include "sign/SignatureCheck.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "Hex.h"
#include "ScriptedInteraction.h"
#include "SignTestKeys.h"
#include "forge/Signer.h"

namespace tamrel::sign {
namespace {

using test::ScriptedInteraction;
using test::SignerKey;

// An mpz_t that clears itself.
struct Mpz {
  // Owns its mpz_t. Copying would clear the same number twice, so copying is deleted.
  mpz_t v;
  Mpz() { mpz_init(v); }
  ~Mpz() { mpz_clear(v); }
  Mpz(const Mpz&) = delete;
  Mpz& operator=(const Mpz&) = delete;
};

// Order -1 reads the first byte as least significant, matching the byte order of r, s, the digest
// and Q.
void Import(mpz_t out, const std::uint8_t* bytes, std::size_t length) { mpz_import(out, length, -1, 1, 0, 0, bytes); }

// ((Y^(r·H) · G^s) mod P) mod Q computed by GMP from the record's bytes.
SignatureNumber Oracle(const keys::TPubKeyRecord& key, const SignatureNumber& r, const SignatureNumber& s,
                       const crypto::ShaDigestBytes& h) {
  // Only the Words() significant words of Y, G and P are imported, so the numbers have the size of
  // the key's class.
  const std::size_t bytes = key.Words() * 4u;
  Mpz y, g, p, q, rr, ss, hh, t, a, b;
  crypto::BigNum words = key.Y();
  mpz_import(y.v, bytes / 4, -1, 4, 0, 0, words.data());
  words = key.G();
  mpz_import(g.v, bytes / 4, -1, 4, 0, 0, words.data());
  words = key.P();
  mpz_import(p.v, bytes / 4, -1, 4, 0, 0, words.data());
  const auto qBytes = key.Q();
  Import(q.v, qBytes.data(), qBytes.size());
  Import(rr.v, r.data(), r.size());
  Import(ss.v, s.data(), s.size());
  Import(hh.v, h.data(), h.size());
  // t = r·H is not reduced modulo Q and can reach 320 bits, the same exponent the check under test
  // uses.
  mpz_mul(t.v, rr.v, hh.v);
  mpz_powm(a.v, y.v, t.v, p.v);
  mpz_powm(b.v, g.v, ss.v, p.v);
  mpz_mul(a.v, a.v, b.v);
  mpz_mod(a.v, a.v, p.v);
  // Reducing modulo P and then modulo Q gives v. For a valid pair, v equals r.
  mpz_mod(a.v, a.v, q.v);
  SignatureNumber v{};
  // v is below the 160-bit Q, so it fits the zeroed 20 bytes, written least significant byte
  // first.
  mpz_export(v.data(), nullptr, -1, 1, 0, 0, a.v);
  return v;
}

template <typename T>
T RandomArray(std::mt19937& rng) {
  T out{};
  const auto bytes = test::RandomBytes(rng, out.size());
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return out;
}

// Bit b is bit b%8 of byte b/8, so bit 0 is the lowest bit of byte 0 and bit 159 the top bit of
// byte 19.
void FlipBit(std::array<std::uint8_t, 20>& value, int bit) {
  value[static_cast<std::size_t>(bit / 8)] ^= static_cast<std::uint8_t>(1u << (bit % 8));
}

// The meter of one uncancelled check: the first exponentiation ends on the first 67.
std::size_t FirstExponentiationSteps(const std::vector<int>& meters) {
  // If 67 never appears, the result is meters.size()+1, which the caller's ASSERT_LT rejects.
  const auto at = std::find(meters.begin(), meters.end(), 67);
  return static_cast<std::size_t>(at - meters.begin()) + 1;
}

class CheckWithEveryKeySize : public ::testing::TestWithParam<int> {};

TEST_P(CheckWithEveryKeySize, PairFromTheSignerVerifiesAndTheMeterRunsTo67ThenTo100) {
  const forge::ForgedKey& key = SignerKey(static_cast<std::uint8_t>(GetParam()));
  std::mt19937 rng(static_cast<unsigned>(GetParam()) + 1);
  const auto digest = RandomArray<crypto::ShaDigestBytes>(rng);
  const forge::SignaturePair pair = forge::SignDigest(key, digest, 77);

  ScriptedInteraction ui;
  ui.ExpectBigNumProgress("Verifying signed document", "letter.txt");
  const CheckResult result = CheckSignatureValue(key.record, pair.r, pair.s, digest, "letter.txt", ui);
  EXPECT_EQ(result.status, CheckStatus::Completed);
  EXPECT_EQ(result.v, pair.r);
  EXPECT_TRUE(result.Authentic(pair.r));

  ASSERT_FALSE(ui.meters.empty());
  // The meter never goes back across both exponentiations, from 0 through 67 to 100.
  EXPECT_TRUE(std::is_sorted(ui.meters.begin(), ui.meters.end())) << "the meter went back";
  const std::size_t first = FirstExponentiationSteps(ui.meters);
  ASSERT_LT(first, ui.meters.size());
  EXPECT_GE(first, 150u) << "t = r·H is used unreduced, up to 320 bits";
  // The reading right after the first 67 belongs to the second exponentiation, which continues
  // from about 67 up to 100.
  EXPECT_GT(ui.meters[first], 66);
  EXPECT_EQ(ui.meters.back(), 100);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CheckWithEveryKeySize, ::testing::Values(0, 1, 2));

// Flips bits 0, 77 and 159 of H, r and s in turn. Each change must break the match v = r, and the
// new v must still agree with GMP.
TEST(CheckSignatureValue, OneChangedBitOfHOrROrSGivesAnotherV) {
  const forge::ForgedKey& key = SignerKey();
  std::mt19937 rng(3);
  const auto digest = RandomArray<crypto::ShaDigestBytes>(rng);
  const forge::SignaturePair pair = forge::SignDigest(key, digest, 5);
  for (const int which : {0, 1, 2}) {
    for (const int bit : {0, 77, 159}) {
      auto h = digest;
      auto r = pair.r;
      auto s = pair.s;
      FlipBit(which == 0 ? h : which == 1 ? r : s, bit);
      ScriptedInteraction ui;
      ui.lenient = true;
      const CheckResult result = CheckSignatureValue(key.record, r, s, h, "d", ui);
      ASSERT_EQ(result.status, CheckStatus::Completed);
      EXPECT_FALSE(result.Authentic(r)) << "value " << which << " bit " << bit;
      EXPECT_EQ(result.v, Oracle(key.record, r, s, h)) << "value " << which << " bit " << bit;
    }
  }
}

// Random r, s and H form no valid pair, so only v is compared with GMP. Hex strings make a
// mismatch show the differing bytes.
TEST(CheckSignatureValue, RandomValuesGiveWhatGmpComputes) {
  std::mt19937 rng(11);
  for (const int size : {0, 1}) {
    const keys::TPubKeyRecord& key = SignerKey(static_cast<std::uint8_t>(size)).record;
    for (int i = 0; i < 4; ++i) {
      const auto r = RandomArray<SignatureNumber>(rng);
      const auto s = RandomArray<SignatureNumber>(rng);
      const auto h = RandomArray<crypto::ShaDigestBytes>(rng);
      ScriptedInteraction ui;
      ui.lenient = true;
      const CheckResult result = CheckSignatureValue(key, r, s, h, "d", ui);
      ASSERT_EQ(result.status, CheckStatus::Completed);
      EXPECT_EQ(test::ToHex(result.v.data(), 20), test::ToHex(Oracle(key, r, s, h).data(), 20));
    }
  }
}

// r = Q and r = 2^160−1 are both at least Q. v is a remainder modulo Q, so it can never equal such
// an r.
TEST(CheckSignatureValue, AnROfQOrMoreNeverVerifies) {
  const keys::TPubKeyRecord& key = SignerKey().record;
  SignatureNumber all{};
  all.fill(0xFF);
  std::mt19937 rng(4);
  const auto s = RandomArray<SignatureNumber>(rng);
  const auto h = RandomArray<crypto::ShaDigestBytes>(rng);
  for (const SignatureNumber& r : {key.Q(), all}) {
    ScriptedInteraction ui;
    ui.lenient = true;
    const CheckResult result = CheckSignatureValue(key, r, s, h, "d", ui);
    EXPECT_EQ(result.status, CheckStatus::Completed);
    EXPECT_FALSE(result.Authentic(r));
  }
}

TEST(CheckSignatureValue, CancelDuringEitherExponentiationEndsWithoutTheSecond) {
  const forge::ForgedKey& key = SignerKey();
  std::mt19937 rng(9);
  const auto digest = RandomArray<crypto::ShaDigestBytes>(rng);
  const forge::SignaturePair pair = forge::SignDigest(key, digest, 6);

  // An uncancelled run first finds the step at which the first exponentiation ends. The cancel
  // points below are placed relative to it.
  ScriptedInteraction full;
  full.ExpectBigNumProgress("Verifying signed document", "d");
  ASSERT_EQ(CheckSignatureValue(key.record, pair.r, pair.s, digest, "d", full).status, CheckStatus::Completed);
  const std::size_t first = FirstExponentiationSteps(full.meters);

  struct Case {
    const char* name;
    std::size_t cancelAfter;
  };
  // first: Cancel at the very last step of the first exponentiation must still keep the
  // second from starting.
  for (const Case c :
       {Case{"early in the first", 3}, Case{"last step of the first", first}, Case{"in the second", first + 10}}) {
    ScriptedInteraction ui;
    ui.ExpectBigNumProgress("Verifying signed document", "d", static_cast<int>(c.cancelAfter));
    const CheckResult result = CheckSignatureValue(key.record, pair.r, pair.s, digest, "d", ui);
    EXPECT_EQ(result.status, CheckStatus::Cancelled) << c.name;
    EXPECT_FALSE(result.Authentic(pair.r)) << c.name;
    // A meter count equal to cancelAfter shows that no step ran after Cancel.
    EXPECT_EQ(ui.meters.size(), c.cancelAfter) << c.name << ": the work went on after Cancel";
  }
}

// Each damage must show up twice. UnusableKeyText must name it, and CheckSignatureValue must
// return UnusableKey for zero r, s and H with nothing logged.
TEST(CheckSignatureValue, DamagedKeyRecordsAreRefusedBeforeAnyArithmetic) {
  struct Case {
    const char* name;
    std::function<void(keys::TPubKeyRecord&)> damage;
    std::string text;
  };
  const Case cases[] = {
      {"size class 3", [](keys::TPubKeyRecord& k) { k.SetKeySize(3); },
       "Key ?0051A7ED cannot be used to verify: its record names an unknown key size."},
      {"top word of P zero",
       [](keys::TPubKeyRecord& k) {
         crypto::BigNum p = k.P();
         // The class 0 signer's P has 16 words, so p[15] is its top word.
         p[15] = 0;
         k.SetP(p);
       },
       "Key -0051A7ED cannot be used to verify: its prime P in the record is damaged."},
      {"top word of Q zero",
       [](keys::TPubKeyRecord& k) {
         auto q = k.Q();
         // Zeroing bytes 16..19 clears the top 32-bit word of Q.
         std::fill(q.begin() + 16, q.end(), 0);
         k.SetQ(q);
       },
       "Key -0051A7ED cannot be used to verify: its subgroup order Q in the record is damaged."},
  };
  for (const Case& c : cases) {
    keys::TPubKeyRecord key = SignerKey().record;
    // The undamaged key gives no text, so the text checked next comes from the damage alone.
    EXPECT_EQ(UnusableKeyText(key), std::nullopt) << c.name;
    c.damage(key);
    EXPECT_EQ(UnusableKeyText(key).value_or(""), c.text) << c.name;
    ScriptedInteraction ui;  // no progress window may open
    const CheckResult result = CheckSignatureValue(key, {}, {}, {}, "d", ui);
    EXPECT_EQ(result.status, CheckStatus::UnusableKey) << c.name;
    EXPECT_TRUE(ui.log.empty()) << c.name;
  }
}

}  // namespace
}  // namespace tamrel::sign
