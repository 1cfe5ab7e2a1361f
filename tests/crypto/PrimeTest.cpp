// SPDX-License-Identifier: GPL-3.0-or-later
// Prime and generator reconstruction: the cofactor against a digest chain built here on
// OpenSSL's SHA-1, p = X q + 1 against GMP, and a generator of order q for a real prime.
#include <gmp.h>
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <algorithm>
#include <random>
#include <vector>

#include "crypto/Prime.h"
#include "forge/Mpz.h"

namespace tamrel::crypto {
namespace {

using Bytes = std::vector<std::uint8_t>;

using forge::Mpz;

struct SizeClass {
  std::size_t n;      // words of p
  std::size_t xBits;  // bits of the expanded cofactor
};
constexpr SizeClass Sizes[] = {{16, 352}, {32, 864}, {48, 1376}};

std::array<std::uint8_t, 20> RandomQ(std::mt19937& rng) {
  std::array<std::uint8_t, 20> q;
  for (auto& b : q) b = static_cast<std::uint8_t>(rng());
  q[19] |= 0x80;
  return q;
}

// SHA-1 by OpenSSL, reversed end to end like ShaDigest.
Bytes ReversedSha1(const std::uint8_t* data, std::size_t length) {
  Bytes digest(SHA_DIGEST_LENGTH);
  SHA1(data, length, digest.data());
  std::reverse(digest.begin(), digest.end());
  return digest;
}

// The cofactor's bytes: digests of q, then of each previous digest as held, cut to Count
// words, bit 0 cleared and the two top bits set.
Bytes ExpectedCofactor(const std::array<std::uint8_t, 20>& q, std::size_t count) {
  Bytes x = ReversedSha1(q.data(), q.size());
  while (x.size() < 4 * count) {
    const Bytes next = ReversedSha1(x.data() + x.size() - 20, 20);
    x.insert(x.end(), next.begin(), next.end());
  }
  x.resize(4 * count);
  x.front() &= 0xFE;
  x.back() |= 0xC0;
  x.resize(BigNumBytes, 0);
  return x;
}

Bytes ImageOf(const BigNum& v) {
  Bytes bytes(BigNumBytes);
  BigNumToBytes(v, bytes.data(), bytes.size());
  return bytes;
}

TEST(Prime, CofactorIsTheDigestChainMadeEvenWithFullLength) {
  std::mt19937 rng(31);
  for (const auto& [n, xBits] : Sizes) {
    Prime prime;
    prime.PrimeQ = RandomQ(rng);
    prime.PrimeX.fill(0xFFFFFFFFu);  // stale words must not survive
    prime.HashExpand(n - 5);
    EXPECT_EQ(ImageOf(prime.PrimeX), ExpectedCofactor(prime.PrimeQ, n - 5)) << "n=" << n;
    Mpz x(prime.PrimeX.data(), BigNumWords);
    EXPECT_EQ(mpz_sizeinbase(x.get(), 2), xBits);
    EXPECT_TRUE(mpz_even_p(x.get()));
  }
}

TEST(Prime, PIsXTimesQPlusOneSoPMinusOneIsDivisibleByQ) {
  std::mt19937 rng(32);
  for (const auto& [n, xBits] : Sizes) {
    const std::uint16_t counters[] = {0, 1, 2, 0x1234, 0xFFFF};
    for (const std::uint16_t counter : counters) {
      Prime prime;
      prime.PrimeQ = RandomQ(rng);
      prime.PrimeCounter = counter;
      prime.HashExpand(n - 5);
      prime.AddCounter();
      prime.FormPrime(n);

      Mpz x(prime.PrimeX.data(), BigNumWords), q(prime.PrimeQ.data(), 20), p(prime.PrimeP.data(), BigNumWords),
          expected, remainder;
      mpz_mul(expected.get(), x.get(), q.get());
      mpz_add_ui(expected.get(), expected.get(), 1);
      EXPECT_EQ(mpz_cmp(p.get(), expected.get()), 0) << "n=" << n << " counter=" << counter;
      mpz_sub_ui(p.get(), p.get(), 1);
      mpz_mod(remainder.get(), p.get(), q.get());
      EXPECT_EQ(mpz_sgn(remainder.get()), 0);
    }
  }
}

TEST(Prime, CounterAddsToTheCofactorWithCarry) {
  Prime prime;
  prime.PrimeX[0] = 0xFFFFFFF0u;
  prime.PrimeX[1] = 0xFFFFFFFFu;
  prime.PrimeX[2] = 5;
  prime.PrimeCounter = 0x20;
  prime.AddCounter();
  EXPECT_EQ(prime.PrimeX[0], 0x10u);
  EXPECT_EQ(prime.PrimeX[1], 0u);
  EXPECT_EQ(prime.PrimeX[2], 6u);

  std::mt19937 rng(33);
  Prime zero;
  zero.PrimeQ = RandomQ(rng);
  zero.HashExpand(27);
  const BigNum expanded = zero.PrimeX;
  zero.PrimeCounter = 0;
  zero.AddCounter();
  EXPECT_EQ(zero.PrimeX, expanded);
}

TEST(Prime, SameInputsGiveTheSamePAndAnotherCounterAnotherP) {
  std::mt19937 rng(34);
  const auto q = RandomQ(rng);
  auto derive = [&](std::uint16_t counter) {
    Prime prime;
    prime.PrimeQ = q;
    prime.PrimeCounter = counter;
    prime.HashExpand(11);
    prime.AddCounter();
    prime.FormPrime(16);
    return prime.PrimeP;
  };
  EXPECT_EQ(derive(40), derive(40));
  EXPECT_NE(derive(40), derive(42));
}

// A 160-bit prime q, and the first even counter that makes p prime, as key generation does.
// The seed gives short searches (counters 516, 90 and 362).
TEST(Prime, GeneratorOfARealKeyHasOrderQ) {
  std::mt19937 rng(39);
  for (const auto& [n, xBits] : Sizes) {
    Prime prime;
    {
      auto bytes = RandomQ(rng);
      bytes[19] &= 0xBF;  // leaves room for the next prime within 160 bits
      Mpz q(bytes.data(), 20);
      mpz_nextprime(q.get(), q.get());
      bytes.fill(0);
      mpz_export(bytes.data(), nullptr, -1, 1, 0, 0, q.get());
      prime.PrimeQ = bytes;
    }
    prime.HashExpand(n - 5);
    const BigNum expanded = prime.PrimeX;
    bool found = false;
    for (std::uint32_t counter = 0; counter <= 0xFFFF && !found; counter += 2) {
      prime.PrimeX = expanded;
      prime.PrimeCounter = static_cast<std::uint16_t>(counter);
      prime.AddCounter();
      prime.FormPrime(n);
      Mpz p(prime.PrimeP.data(), BigNumWords);
      found = mpz_probab_prime_p(p.get(), 10) != 0;
    }
    ASSERT_TRUE(found) << "n=" << n;

    BigNum g;
    ASSERT_EQ(prime.createGenerator(g, n, {}), BigPowerStatus::Done);
    Mpz gz(g.data(), BigNumWords), qz(prime.PrimeQ.data(), 20), pz(prime.PrimeP.data(), BigNumWords), r;
    mpz_powm(r.get(), gz.get(), qz.get(), pz.get());
    EXPECT_EQ(mpz_cmp_ui(r.get(), 1), 0) << "n=" << n << " counter=" << prime.PrimeCounter;
    EXPECT_NE(mpz_cmp_ui(gz.get(), 1), 0);
  }
}

}  // namespace
}  // namespace tamrel::crypto
