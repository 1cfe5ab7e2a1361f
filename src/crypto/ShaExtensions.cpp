// SPDX-License-Identifier: GPL-3.0-or-later
// SHA-1 compression with the x86 SHA extensions: four rounds per instruction, the message
// schedule four words at a time.
#include "crypto/ShaCompress.h"

#ifdef TAMREL_HAVE_SHA_EXTENSIONS

#include <immintrin.h>

#include <utility>

#define TAMREL_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

namespace tamrel::crypto {

namespace {

// The registers of one block: ABCD (A in the top lane), the two E registers that take turns,
// and the message schedule as four vectors of four words.
struct ShaState {
  __m128i abcd;
  __m128i e0;
  __m128i e1;
  __m128i msg[4];
};

// Rounds 4g .. 4g+3, and the schedule work that this group's words allow: sha1msg1 starts the
// words of group g+3, the XOR adds to those of group g+2, sha1msg2 finishes those of g+1.
template <int G>
[[gnu::always_inline]] TAMREL_SHA_TARGET inline void Group(ShaState& s) {
  __m128i& current = s.msg[G % 4];
  if constexpr (G == 0) {
    s.e0 = _mm_add_epi32(s.e0, current);
    s.e1 = s.abcd;
    s.abcd = _mm_sha1rnds4_epu32(s.abcd, s.e0, 0);
  } else if constexpr (G % 2 == 0) {
    s.e0 = _mm_sha1nexte_epu32(s.e0, current);
    s.e1 = s.abcd;
    s.abcd = _mm_sha1rnds4_epu32(s.abcd, s.e0, G / 5);
  } else {
    s.e1 = _mm_sha1nexte_epu32(s.e1, current);
    s.e0 = s.abcd;
    s.abcd = _mm_sha1rnds4_epu32(s.abcd, s.e1, G / 5);
  }
  if constexpr (G >= 3 && G <= 18) s.msg[(G + 1) % 4] = _mm_sha1msg2_epu32(s.msg[(G + 1) % 4], current);
  if constexpr (G >= 1 && G <= 16) s.msg[(G + 3) % 4] = _mm_sha1msg1_epu32(s.msg[(G + 3) % 4], current);
  if constexpr (G >= 2 && G <= 17) s.msg[(G + 2) % 4] = _mm_xor_si128(s.msg[(G + 2) % 4], current);
}

template <int... G>
[[gnu::always_inline]] TAMREL_SHA_TARGET inline void AllGroups(ShaState& s, std::integer_sequence<int, G...>) {
  (Group<G>(s), ...);
}

}  // namespace

TAMREL_SHA_TARGET void ShaCompressShaExtensions(std::uint32_t h[5], const std::uint8_t* blocks, std::size_t count) {
  // Reverses all 16 bytes: big-endian words, word 0 in the top lane.
  const __m128i reverse = _mm_set_epi64x(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL);
  ShaState s;
  s.abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)), 0x1B);
  s.e0 = _mm_set_epi32(static_cast<int>(h[4]), 0, 0, 0);
  for (; count > 0; --count, blocks += 64) {
    const __m128i abcdSaved = s.abcd;
    const __m128i eSaved = s.e0;
    const auto* words = reinterpret_cast<const __m128i*>(blocks);
    s.msg[0] = _mm_shuffle_epi8(_mm_loadu_si128(words), reverse);
    s.msg[1] = _mm_shuffle_epi8(_mm_loadu_si128(words + 1), reverse);
    s.msg[2] = _mm_shuffle_epi8(_mm_loadu_si128(words + 2), reverse);
    s.msg[3] = _mm_shuffle_epi8(_mm_loadu_si128(words + 3), reverse);
    AllGroups(s, std::make_integer_sequence<int, 20>{});
    // Group 19 saved the ABCD it started from in e0: E after the block comes from its A.
    s.e0 = _mm_sha1nexte_epu32(s.e0, eSaved);
    s.abcd = _mm_add_epi32(s.abcd, abcdSaved);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(h), _mm_shuffle_epi32(s.abcd, 0x1B));
  h[4] = static_cast<std::uint32_t>(_mm_extract_epi32(s.e0, 3));
  // The schedule is a function of the message, which may be a password.
  s = ShaState{};
  __asm__ __volatile__("" : : "m"(s) : "memory");
}

}  // namespace tamrel::crypto

#endif
