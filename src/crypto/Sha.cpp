// SPDX-License-Identifier: GPL-3.0-or-later
// The SHA-1 digest context: block buffering, the portable compression function and the final
// padding.
#include "crypto/Sha.h"

#include <cassert>
#include <cstring>

#include "crypto/ByteOrder.h"
#include "crypto/CpuFeatures.h"
#include "crypto/SecureWipe.h"
#include "crypto/ShaCompress.h"

namespace tamrel::crypto {

namespace {

constexpr std::uint32_t kInitial[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
constexpr std::uint32_t kRound0 = 0x5A827999u;
constexpr std::uint32_t kRound1 = 0x6ED9EBA1u;
constexpr std::uint32_t kRound2 = 0x8F1BBCDCu;
constexpr std::uint32_t kRound3 = 0xCA62C1D6u;

constexpr std::size_t kBlockSize = 64;

struct Choose {
  std::uint32_t operator()(std::uint32_t b, std::uint32_t c, std::uint32_t d) const {
    return d ^ (b & (c ^ d));  // (B AND C) OR ((NOT B) AND D)
  }
};
struct Parity {
  std::uint32_t operator()(std::uint32_t b, std::uint32_t c, std::uint32_t d) const { return b ^ c ^ d; }
};
struct Majority {
  std::uint32_t operator()(std::uint32_t b, std::uint32_t c, std::uint32_t d) const {
    return (b & c) | (d & (b | c));  // (B AND C) OR (B AND D) OR (C AND D)
  }
};

// The message schedule, kept as a window of the last 16 words: word t (t >= 16) replaces
// word t - 16 in place.
[[gnu::always_inline]] inline std::uint32_t Schedule(std::uint32_t* w, int t) {
  if (t < 16) return w[t];
  std::uint32_t& slot = w[t & 15];
  slot = Rotl32(w[(t - 3) & 15] ^ w[(t - 8) & 15] ^ w[(t - 14) & 15] ^ slot, 1);
  return slot;
}

// Twenty rounds with one round function, starting at round `first`. Instead of shifting A..E
// along after every round, the variables change roles; after five rounds they are back in
// place. Fully unrolled so that the schedule indexes are constants.
template <typename F>
[[gnu::always_inline]] inline void TwentyRounds(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d,
                                                std::uint32_t& e, std::uint32_t* w, int first, std::uint32_t k) {
  const F f;
#pragma GCC unroll 4
  for (int t = first; t < first + 20; t += 5) {
    e += Rotl32(a, 5) + f(b, c, d) + k + Schedule(w, t);
    b = Rotl32(b, 30);
    d += Rotl32(e, 5) + f(a, b, c) + k + Schedule(w, t + 1);
    a = Rotl32(a, 30);
    c += Rotl32(d, 5) + f(e, a, b) + k + Schedule(w, t + 2);
    e = Rotl32(e, 30);
    b += Rotl32(c, 5) + f(d, e, a) + k + Schedule(w, t + 3);
    d = Rotl32(d, 30);
    a += Rotl32(b, 5) + f(c, d, e) + k + Schedule(w, t + 4);
    c = Rotl32(c, 30);
  }
}

using CompressFunction = void (*)(std::uint32_t*, const std::uint8_t*, std::size_t);

CompressFunction ChooseCompress() {
#ifdef TAMREL_HAVE_SHA_EXTENSIONS
  if (ActiveCpuFeatures().sha) return ShaCompressShaExtensions;
#endif
  return ShaCompressPortable;
}

}  // namespace

Sha::~Sha() {
  SecureWipeObject(m_h);
  SecureWipeObject(m_block);
  m_fill = 0;
  m_total = 0;
}

void Sha::Clear() {
  std::memcpy(m_h, kInitial, sizeof m_h);
  m_fill = 0;
  m_total = 0;
}

void Sha::Update(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  const std::uint8_t* data = bytes.data();
  std::size_t length = bytes.size();
  // Only the low 32 bits of the count are kept, as in the data the other side writes.
  m_total += static_cast<std::uint32_t>(length);

  if (m_fill > 0) {
    const std::size_t piece = length < kBlockSize - m_fill ? length : kBlockSize - m_fill;
    std::memcpy(m_block + m_fill, data, piece);
    m_fill += piece;
    data += piece;
    length -= piece;
    if (m_fill < kBlockSize) return;
    Compress(m_block, 1);
    m_fill = 0;
  }
  // Whole blocks straight from the input; only a tail goes through the buffer.
  const std::size_t blocks = length / kBlockSize;
  if (blocks > 0) {
    Compress(data, blocks);
    data += blocks * kBlockSize;
    length -= blocks * kBlockSize;
  }
  if (length > 0) {
    std::memcpy(m_block, data, length);
    m_fill = length;
  }
}

ShaDigestBytes Sha::Final() {
  assert(m_fill < kBlockSize);
  // Bit length as a 64-bit big-endian value, formed from the 32-bit byte count.
  const std::uint32_t high = m_total >> 29;
  const std::uint32_t low = m_total << 3;

  m_block[m_fill++] = 0x80;
  if (m_fill < 56) {
    std::memset(m_block + m_fill, 0, 56 - m_fill);
  } else if (m_fill > 56) {
    std::memset(m_block + m_fill, 0, kBlockSize - m_fill);
    Compress(m_block, 1);
    std::memset(m_block, 0, kBlockSize);
  }
  Store32Be(m_block + 56, high);
  Store32Be(m_block + 60, low);
  Compress(m_block, 1);

  ShaDigestBytes digest;
  for (std::size_t i = 0; i < 5; ++i) Store32Le(digest.data() + 4 * i, m_h[4 - i]);
  Clear();
  return digest;
}

ShaDigestBytes Sha::Digest(std::span<const std::uint8_t> data) {
  Sha sha;
  sha.Update(data);
  return sha.Final();
}

void Sha::Compress(const std::uint8_t* blocks, std::size_t count) {
  static const CompressFunction compress = ChooseCompress();
  compress(m_h, blocks, count);
}

void ShaCompressPortable(std::uint32_t h[5], const std::uint8_t* blocks, std::size_t count) {
  std::uint32_t w[16];
  for (; count > 0; --count, blocks += kBlockSize) {
    for (std::size_t t = 0; t < 16; ++t) w[t] = Load32Be(blocks + 4 * t);

    std::uint32_t a = h[0];
    std::uint32_t b = h[1];
    std::uint32_t c = h[2];
    std::uint32_t d = h[3];
    std::uint32_t e = h[4];
    TwentyRounds<Choose>(a, b, c, d, e, w, 0, kRound0);
    TwentyRounds<Parity>(a, b, c, d, e, w, 20, kRound1);
    TwentyRounds<Majority>(a, b, c, d, e, w, 40, kRound2);
    TwentyRounds<Parity>(a, b, c, d, e, w, 60, kRound3);
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
  }
  // The schedule is a function of the message, which may be a password.
  SecureWipeObject(w);
}

}  // namespace tamrel::crypto
