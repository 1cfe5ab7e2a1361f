// SPDX-License-Identifier: GPL-3.0-or-later
// PC1 stream cipher: RC4 with a 10-byte key. Holds the key, the permutation and the generator
// indices of one keystream; encryption and decryption are the same XOR.
//
// A run: store `Pc1Key`, call `Pc1Init`, then draw from the one keystream with any sequence of
// `Pc1NextByte` and `Pc1Crypt`; each continues where the previous call stopped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tamrel::crypto {

class Pc1 {
 public:
  static constexpr std::size_t KeySize = 10;

  std::array<std::uint8_t, KeySize> Pc1Key{};

  Pc1() = default;
  Pc1(const Pc1&) = default;
  Pc1& operator=(const Pc1&) = default;
  ~Pc1();

  // Key schedule from `Pc1Key`; restarts the keystream.
  void Pc1Init();
  std::uint8_t Pc1NextByte();
  // XORs the next `length` keystream bytes into the buffer, in order.
  void Pc1Crypt(std::size_t length, std::uint8_t* buffer);

 private:
  std::uint8_t m_s[256] = {};
  std::uint8_t m_i = 0;
  std::uint8_t m_j = 0;
};

}  // namespace tamrel::crypto
