// SPDX-License-Identifier: GPL-3.0-or-later
// CRC-32 by carry-less multiplication: four 128-bit lanes folded forward 512 bits at a time,
// then into one lane, then reduced to 32 bits by Barrett reduction (bit-reflected throughout).
#include "crypto/CrcKernels.h"

#ifdef TAMREL_HAVE_CRC_FOLDING

#include <immintrin.h>

#define TAMREL_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))

namespace tamrel::crypto {

namespace {

// Folding constants for the reflected polynomial 0xEDB88320: x^(4*128+32) and x^(4*128-32)
// mod P for 512-bit steps, x^(128+32) and x^(128-32) mod P for 128-bit steps, x^64 mod P for
// the 64-bit step, and P' with the Barrett quotient u' = floor(x^64 / P), all reflected.
constexpr long long kFold512Low = 0x154442BD4LL;
constexpr long long kFold512High = 0x1C6E41596LL;
constexpr long long kFold128Low = 0x1751997D0LL;
constexpr long long kFold128High = 0x0CCAA009ELL;
constexpr long long kFold64 = 0x163CD6124LL;
constexpr long long kPolynomial = 0x1DB710641LL;
constexpr long long kQuotient = 0x1F7011641LL;

[[gnu::always_inline]] TAMREL_CLMUL_TARGET inline __m128i Load(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// lane x (k.low, k.high) moved forward by the distance k stands for, XORed into `next`.
[[gnu::always_inline]] TAMREL_CLMUL_TARGET inline __m128i Fold(__m128i lane, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(lane, k, 0x00), _mm_clmulepi64_si128(lane, k, 0x11)), next);
}

}  // namespace

TAMREL_CLMUL_TARGET std::uint32_t CrcUpdateFolding(std::uint32_t crc, const std::uint8_t* data, std::size_t length) {
  if (length < 64) return CrcUpdatePortable(crc, data, length);

  __m128i x0 = _mm_xor_si128(Load(data), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x1 = Load(data + 16);
  __m128i x2 = Load(data + 32);
  __m128i x3 = Load(data + 48);
  data += 64;
  length -= 64;

  const __m128i k512 = _mm_set_epi64x(kFold512High, kFold512Low);
  for (; length >= 64; length -= 64, data += 64) {
    x0 = Fold(x0, k512, Load(data));
    x1 = Fold(x1, k512, Load(data + 16));
    x2 = Fold(x2, k512, Load(data + 32));
    x3 = Fold(x3, k512, Load(data + 48));
  }

  const __m128i k128 = _mm_set_epi64x(kFold128High, kFold128Low);
  __m128i x = Fold(x0, k128, x1);
  x = Fold(x, k128, x2);
  x = Fold(x, k128, x3);
  for (; length >= 16; length -= 16, data += 16) x = Fold(x, k128, Load(data));

  // 128 -> 64 bits (appending the 32 zero bits the CRC's definition implies), then 64 -> 32.
  const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
  x = _mm_xor_si128(_mm_srli_si128(x, 8), _mm_clmulepi64_si128(k128, x, 0x01));
  const __m128i k64 = _mm_set_epi64x(0, kFold64);
  x = _mm_xor_si128(_mm_srli_si128(x, 4), _mm_clmulepi64_si128(k64, _mm_and_si128(x, mask32), 0x00));

  // Barrett reduction to the 32-bit remainder.
  const __m128i barrett = _mm_set_epi64x(kQuotient, kPolynomial);
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, mask32), barrett, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), barrett, 0x00);
  x = _mm_xor_si128(x, t);
  const auto folded = static_cast<std::uint32_t>(_mm_extract_epi32(x, 1));

  return CrcUpdatePortable(folded, data, length);
}

}  // namespace tamrel::crypto

#endif
