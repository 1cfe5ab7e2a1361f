// SPDX-License-Identifier: GPL-3.0-or-later
// CAST-128 key schedule and block functions for a 128-bit key (16 rounds): the masking and
// rotation subkeys of one key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tamrel::crypto {

class Cast {
 public:
  static constexpr std::size_t KeySize = 16;

  Cast() = default;
  Cast(const Cast&) = default;
  Cast& operator=(const Cast&) = default;
  ~Cast();

  // Builds Km1..Km16 and Kr1..Kr16 from the key bytes x0..xF.
  void SetKey(std::span<const std::uint8_t, KeySize> key);

  // One 64-bit block as two words (left = first four bytes read big-endian), in place.
  void EncryptBlock(std::uint32_t& left, std::uint32_t& right) const;
  void DecryptBlock(std::uint32_t& left, std::uint32_t& right) const;
  // Four independent blocks with their rounds interleaved, for CBC decryption.
  void DecryptFourBlocks(std::uint32_t (&left)[4], std::uint32_t (&right)[4]) const;

 private:
  std::uint32_t m_km[16] = {};
  std::uint8_t m_kr[16] = {};
};

}  // namespace tamrel::crypto
