// SPDX-License-Identifier: GPL-3.0-or-later
// GMP helpers for the test-only writers: an mpz_t that clears itself, and conversions from
// and to the little-endian byte and word forms the program stores numbers in.
#pragma once

#include <gmp.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace tamrel::forge {

class Mpz {
 public:
  Mpz() { mpz_init(m_value); }
  // From little-endian 32-bit words, or little-endian bytes (least significant first).
  Mpz(const std::uint32_t* words, std::size_t count) : Mpz() {
    mpz_import(m_value, count, -1, sizeof(std::uint32_t), 0, 0, words);
  }
  Mpz(const std::uint8_t* bytes, std::size_t length) : Mpz() { mpz_import(m_value, length, -1, 1, 0, 0, bytes); }
  ~Mpz() { mpz_clear(m_value); }
  Mpz(const Mpz&) = delete;
  Mpz& operator=(const Mpz&) = delete;
  mpz_ptr get() { return m_value; }
  mpz_srcptr get() const { return m_value; }

  // The number as count little-endian words, zeros above it; false (and zeros) when it needs more.
  bool ToWords(std::uint32_t* words, std::size_t count) const {
    std::fill(words, words + count, 0U);
    if (mpz_sizeinbase(m_value, 2) > 32 * count) return false;
    mpz_export(words, nullptr, -1, sizeof(std::uint32_t), 0, 0, m_value);
    return true;
  }

 private:
  mpz_t m_value;
};

// Little-endian bytes (least significant first) to a number.
inline void FromLittleEndian(mpz_ptr out, const std::uint8_t* bytes, std::size_t length) {
  mpz_import(out, length, -1, 1, 0, 0, bytes);
}

// Little-endian 32-bit words (least significant first) to a number.
inline void FromWords(mpz_ptr out, const std::uint32_t* words, std::size_t count) {
  mpz_import(out, count, -1, sizeof(std::uint32_t), 0, 0, words);
}

// A number of at most N bytes to N little-endian bytes.
template <std::size_t N>
std::array<std::uint8_t, N> ToLittleEndian(mpz_srcptr value) {
  std::array<std::uint8_t, N> bytes{};
  mpz_export(bytes.data(), nullptr, -1, 1, 0, 0, value);
  return bytes;
}

}  // namespace tamrel::forge
