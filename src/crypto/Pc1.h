// SPDX-License-Identifier: GPL-3.0-or-later
// PC1 stream cipher: RC4 with a 10-byte key. Holds the key, the permutation and the generator
// indices of one keystream; encryption and decryption are the same XOR.
//
// A run: `SetKey` (`Pc1Key` and `Pc1Init`), then draw from the one keystream with any sequence
// of `NextByte` and `Crypt` (`Pc1NextByte`, `Pc1Crypt`); each continues where the previous call
// stopped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tamrel::crypto {

class Pc1 {
 public:
  static constexpr std::size_t KeySize = 10;

  Pc1() = default;
  Pc1(const Pc1&) = default;
  Pc1& operator=(const Pc1&) = default;
  ~Pc1();

  // Key schedule; restarts the keystream.
  void SetKey(std::span<const std::uint8_t, KeySize> key);
  std::uint8_t NextByte();
  // XORs the next keystream bytes into the buffer, in order.
  void Crypt(std::span<std::uint8_t> bytes);

 private:
  std::uint8_t m_s[256] = {};
  std::uint8_t m_i = 0;
  std::uint8_t m_j = 0;
};

}  // namespace tamrel::crypto
