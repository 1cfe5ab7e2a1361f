// SPDX-License-Identifier: GPL-3.0-or-later
// Prime and generator reconstruction: the SHA-1 chain that expands q into the cofactor X,
// the counter, p = X q + 1 and g = 2^X mod p.
#include "crypto/Prime.h"

#include <algorithm>
#include <cassert>

#include "crypto/ByteOrder.h"
#include "crypto/Sha.h"

namespace tamrel::crypto {

namespace {

constexpr std::size_t DigestWords = 5;

// A digest's 20 bytes as 5 words: ShaDigest already reads as a little-endian number.
void StoreDigest(const ShaDigestBytes& digest, std::uint32_t* words) {
  for (std::size_t i = 0; i < DigestWords; ++i) words[i] = Load32Le(digest.data() + 4 * i);
}

}  // namespace

void Prime::HashExpand(std::size_t Count) {
  assert(Count >= 1 && Count + DigestWords <= BigNumWords);
  // Room for the last digest, which may reach past word Count - 1.
  std::array<std::uint32_t, BigNumWords + DigestWords> x{};
  StoreDigest(Sha::Digest(PrimeQ), x.data());
  for (std::size_t j = DigestWords; j < Count; j += DigestWords) {
    std::array<std::uint8_t, 4 * DigestWords> previous;
    for (std::size_t i = 0; i < DigestWords; ++i) Store32Le(previous.data() + 4 * i, x[j - DigestWords + i]);
    StoreDigest(Sha::Digest(previous), x.data() + j);
  }
  PrimeX.fill(0);
  std::copy_n(x.begin(), Count, PrimeX.begin());
  PrimeX[0] &= ~1u;                  // even
  PrimeX[Count - 1] |= 0xC0000000u;  // exactly 32 x Count bits
}

void Prime::AddCounter() {
  std::uint32_t carry = PrimeCounter;
  for (std::size_t i = 0; i < BigNumWords && carry != 0; ++i) {
    PrimeX[i] += carry;
    carry = PrimeX[i] < carry ? 1 : 0;
  }
}

void Prime::FormPrime(std::size_t N) {
  assert(N > DigestWords && N <= BigNumWords);
  std::array<std::uint32_t, DigestWords> q;
  StoreDigest(PrimeQ, q.data());
  PrimeP.fill(0);
  BigMul(PrimeP.data(), PrimeX.data(), q.data(), N, N - DigestWords, DigestWords);
  for (std::size_t i = 0; i < N; ++i) {
    if (++PrimeP[i] != 0) break;
  }
}

BigPowerStatus Prime::createGenerator(BigNum& BaseNum, std::size_t N, const BigPowerProgress& progress) const {
  return BigPow2Mod(BaseNum, PrimeX, PrimeP, N, progress);
}

}  // namespace tamrel::crypto
