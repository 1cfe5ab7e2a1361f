// SPDX-License-Identifier: GPL-3.0-or-later
// PC1 stream cipher: the RC4 key schedule over a 10-byte key and its keystream.
#include "crypto/Pc1.h"

#include <cstring>

#include "crypto/SecureWipe.h"

namespace tamrel::crypto {

namespace {

// One generator step on the permutation s with indices i and j; returns the keystream byte.
inline std::uint8_t Step(std::uint8_t* s, unsigned& i, unsigned& j) {
  i = (i + 1) & 0xFF;
  const std::uint8_t si = s[i];
  j = (j + si) & 0xFF;
  const std::uint8_t sj = s[j];
  s[i] = sj;
  s[j] = si;
  return s[(si + sj) & 0xFF];
}

}  // namespace

Pc1::~Pc1() {
  SecureWipe(m_s, sizeof(m_s));
  m_i = 0;
  m_j = 0;
}

void Pc1::SetKey(std::span<const std::uint8_t, KeySize> key) {
  for (unsigned n = 0; n < 256; ++n) m_s[n] = static_cast<std::uint8_t>(n);
  // The repeated key K[n] = key[n mod 10] is read in place rather than stored.
  unsigned j = 0;
  for (unsigned n = 0; n < 256; ++n) {
    const std::uint8_t sn = m_s[n];
    j = (j + sn + key[n % KeySize]) & 0xFF;
    m_s[n] = m_s[j];
    m_s[j] = sn;
  }
  m_i = 0;
  m_j = 0;
}

std::uint8_t Pc1::NextByte() {
  unsigned i = m_i;
  unsigned j = m_j;
  const std::uint8_t k = Step(m_s, i, j);
  m_i = static_cast<std::uint8_t>(i);
  m_j = static_cast<std::uint8_t>(j);
  return k;
}

void Pc1::Crypt(std::span<std::uint8_t> bytes) {
  std::uint8_t* buffer = bytes.data();
  const std::size_t length = bytes.size();
  // Indices in locals so the loop keeps them in registers.
  unsigned i = m_i;
  unsigned j = m_j;
  std::size_t n = 0;
  // Eight keystream bytes at a time, XORed as one word: fewer stores per byte.
  for (; length - n >= 8; n += 8) {
    std::uint8_t keystream[8];
#pragma GCC unroll 8
    for (std::uint8_t& k : keystream) k = Step(m_s, i, j);
    std::uint64_t data;
    std::uint64_t key;
    std::memcpy(&data, buffer + n, 8);
    std::memcpy(&key, keystream, 8);
    data ^= key;
    std::memcpy(buffer + n, &data, 8);
  }
  for (; n < length; ++n) buffer[n] ^= Step(m_s, i, j);
  m_i = static_cast<std::uint8_t>(i);
  m_j = static_cast<std::uint8_t>(j);
}

}  // namespace tamrel::crypto
