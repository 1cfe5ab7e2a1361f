// SPDX-License-Identifier: GPL-3.0-or-later
// BigNum, the fixed-size unsigned integer of the public-key arithmetic, and its word-level
// operations: doubling, product, square and remainder. Lengths are counts of 32-bit words.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tamrel::crypto {

inline constexpr std::size_t BigNumWords = 48;
inline constexpr std::size_t BigNumBytes = BigNumWords * 4;
// Longest intermediate: a product of two full numbers.
inline constexpr std::size_t BigDoubleWords = 2 * BigNumWords;

// 1536 bits, least significant word first; its 192-byte image is little-endian.
using BigNum = std::array<std::uint32_t, BigNumWords>;

// Reads `length` (at most 192) little-endian bytes; the words above them are zero.
BigNum BigNumFromBytes(const std::uint8_t* bytes, std::size_t length);
// Writes the low `length` (at most 192) bytes of `value`, little-endian.
void BigNumToBytes(const BigNum& value, std::uint8_t* bytes, std::size_t length);

// dest[0..srcLen] = 2 x src[0..srcLen-1]; dest[srcLen+1..destLen-1] = 0. Needs destLen > srcLen.
// dest may be src.
void BigDouble(std::uint32_t* dest, const std::uint32_t* src, std::size_t destLen, std::size_t srcLen);

// dest[0..destLen-1] = a[0..aLen-1] x b[0..bLen-1]; the product must fit in destLen words.
// dest must not overlap a or b.
void BigMul(std::uint32_t* dest, const std::uint32_t* a, const std::uint32_t* b, std::size_t destLen, std::size_t aLen,
            std::size_t bLen);

// dest[0..destLen-1] = a[0..n-1] squared. Needs destLen >= 2n; dest must not overlap a.
void BigSquare(std::uint32_t* dest, const std::uint32_t* a, std::size_t destLen, std::size_t n);

// x[0..xLen-1] becomes its remainder modulo m[0..n-1]: the remainder in x[0..n-1], zeros
// above. Needs 1 <= n <= 48, m[n-1] != 0 and xLen <= 96.
void BigMod(std::uint32_t* x, const std::uint32_t* m, std::size_t xLen, std::size_t n);

}  // namespace tamrel::crypto
