// SPDX-License-Identifier: GPL-3.0-or-later
// Blowfish key schedule and block functions: the P-array and S-boxes of one key, built from
// the standard pi tables or the generated tables, with the 160-bit key read as little-endian words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tamrel::crypto {

// Table variant of `SetKey` (`BlowfishInit`): zero selects the standard tables (and big-endian data words
// in CBC), any other value the generated tables (and little-endian data words).
inline constexpr std::uint8_t BlowfishStandardTables = 0;
inline constexpr std::uint8_t BlowfishGeneratedTables = 1;

class Blowfish {
 public:
  static constexpr std::size_t KeySize = 20;

  Blowfish() = default;
  Blowfish(const Blowfish&) = default;
  Blowfish& operator=(const Blowfish&) = default;
  ~Blowfish();

  // Builds P and S from the key (five little-endian 32-bit words) and the table variant
  // (`BlowfishInit`).
  void SetKey(std::span<const std::uint8_t, KeySize> key, std::uint8_t variant);

  // One 64-bit block as two words, in place. Defined below so the CBC loops can inline them.
  void EncryptBlock(std::uint32_t& left, std::uint32_t& right) const;
  void DecryptBlock(std::uint32_t& left, std::uint32_t& right) const;
  // Four independent blocks with their rounds interleaved, for CBC decryption: the table
  // lookups of one block overlap those of the others.
  void DecryptFourBlocks(std::uint32_t (&left)[4], std::uint32_t (&right)[4]) const;

 private:
  std::uint32_t F(std::uint32_t x) const {
    return ((m_s[0][x >> 24] + m_s[1][(x >> 16) & 0xFF]) ^ m_s[2][(x >> 8) & 0xFF]) + m_s[3][x & 0xFF];
  }

  std::uint32_t m_p[18] = {};
  std::uint32_t m_s[4][256] = {};
};

inline void Blowfish::EncryptBlock(std::uint32_t& left, std::uint32_t& right) const {
  std::uint32_t l = left;
  std::uint32_t r = right;
  // Two rounds per step, so the halves trade places without a swap.
  for (int i = 0; i < 16; i += 2) {
    l ^= m_p[i];
    r ^= F(l);
    r ^= m_p[i + 1];
    l ^= F(r);
  }
  left = r ^ m_p[17];
  right = l ^ m_p[16];
}

inline void Blowfish::DecryptBlock(std::uint32_t& left, std::uint32_t& right) const {
  std::uint32_t l = left;
  std::uint32_t r = right;
  for (int i = 17; i > 1; i -= 2) {
    l ^= m_p[i];
    r ^= F(l);
    r ^= m_p[i - 1];
    l ^= F(r);
  }
  left = r ^ m_p[0];
  right = l ^ m_p[1];
}

}  // namespace tamrel::crypto
