// SPDX-License-Identifier: GPL-3.0-or-later
// Load and store helpers for 16- and 32-bit words in either byte order.
// Every byte-order conversion in the project goes through these.
#pragma once

#include <cstdint>

namespace tamrel::crypto {

// Byte 0 is the low byte: bytes 0x34, 0x12 give 0x1234. The int-promoted OR is cast back to 16
// bits.
inline std::uint16_t Load16Le(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Byte 0 is the least significant: bytes 0x78, 0x56, 0x34, 0x12 give 0x12345678.
inline std::uint32_t Load32Le(const std::uint8_t* p) {
  // Each byte is widened to uint32 before shifting, so p[3] << 24 is an unsigned shift and never a
  // shift of a signed int into its sign bit.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Byte 0 is the most significant: bytes 0x12, 0x34, 0x56, 0x78 give 0x12345678.
inline std::uint32_t Load32Be(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

// The casts keep only the low 8 bits of each shifted value, so the low byte is stored first.
inline void Store16Le(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void Store32Le(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

// The inverse of Load32Be: 0x12345678 is stored as 0x12, 0x34, 0x56, 0x78.
inline void Store32Be(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

constexpr std::uint32_t Rotl32(std::uint32_t x, unsigned n) {
  // Counts of 32 and above wrap modulo 32, so Rotl32(x, 33) equals Rotl32(x, 1).
  n &= 31u;
  // Zero is returned apart because x >> 32 is undefined for a 32-bit value. Example:
  // Rotl32(0x80000001, 1) = 0x00000003.
  return n == 0 ? x : (x << n) | (x >> (32u - n));
}

}  // namespace tamrel::crypto
