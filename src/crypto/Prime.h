// SPDX-License-Identifier: GPL-3.0-or-later
// Prime: the state of one rebuild of a key's prime p = X q + 1 and generator g = 2^X mod p
// from the subgroup order q and the key's counter.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "crypto/BigNum.h"
#include "crypto/BigPower.h"

namespace tamrel::crypto {

class Prime {
 public:
  // q as a 160-bit little-endian number.
  std::array<std::uint8_t, 20> PrimeQ{};
  std::uint16_t PrimeCounter = 0;
  // The cofactor X (N - 5 words).
  BigNum PrimeX{};
  // The prime p (N words; the words above are zero).
  BigNum PrimeP{};

  // PrimeX = Count (1..43) words expanded from PrimeQ by a chain of SHA-1 digests, then made
  // even and given its two top bits.
  void HashExpand(std::size_t Count);
  // PrimeX = PrimeX + PrimeCounter.
  void AddCounter();
  // PrimeP = PrimeX x PrimeQ + 1 over N (6..48) words, X taken as N - 5 words.
  void FormPrime(std::size_t N);

  // BaseNum = 2 ^ PrimeX mod PrimeP over N words: the generator, with progress and cancel.
  BigPowerStatus createGenerator(BigNum& BaseNum, std::size_t N, const BigPowerProgress& progress) const;
};

}  // namespace tamrel::crypto
