// SPDX-License-Identifier: GPL-3.0-or-later
// LZSS decoding on its own: any byte string decodes without a fault, to the same bytes whatever
// the sizes of the pieces the caller hands in, and to what a plain reading of the format gives.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "crypto/Lzss.h"

namespace {

using tamrel::crypto::kLzssBufferSize;
using Bytes = std::vector<std::uint8_t>;

// The format read as simply as possible: a zero-filled 4096-byte ring starting at 4078.
Bytes ReferenceDecode(const std::uint8_t* data, std::size_t size) {
  Bytes out;
  std::uint8_t ring[4096] = {};
  unsigned r = 4078;
  std::size_t at = 0;
  auto put = [&](std::uint8_t c) {
    ring[r] = c;
    r = (r + 1) & 4095u;
    out.push_back(c);
  };
  while (at < size) {
    const std::uint8_t flags = data[at++];
    for (int bit = 0; bit < 8; ++bit) {
      if (flags & (1u << bit)) {
        if (at >= size) return out;
        put(data[at++]);
      } else {
        if (at + 1 >= size) return out;
        const unsigned position = data[at] | ((data[at + 1] & 0xF0u) << 4);
        const unsigned length = (data[at + 1] & 0x0Fu) + 3;
        at += 2;
        for (unsigned k = 0; k < length; ++k) put(ring[(position + k) & 4095u]);
      }
    }
  }
  return out;
}

// Hands the input over in pieces of the chosen sizes and collects the output.
class PieceStream : public tamrel::crypto::LzssStream {
 public:
  PieceStream(const std::uint8_t* data, std::size_t size, std::uint64_t pieceSeed)
      : LzssStream(m_in, m_out), m_data(data), m_size(size), m_choices(pieceSeed), m_varied(pieceSeed != 0) {}

  std::size_t Fill() override {
    tamrel::fuzz::Check(!m_ended, "Fill called again after it returned 0");
    if (m_at == m_size) {
      m_ended = true;
      return 0;
    }
    std::size_t n = m_varied ? m_choices.Between(1, kLzssBufferSize) : kLzssBufferSize;
    if (m_varied && m_choices.Next() % 2 == 0) n = m_choices.Between(1, 20);
    n = std::min(n, m_size - m_at);
    std::copy_n(m_data + m_at, n, m_in.begin());
    m_at += n;
    return n;
  }

  void Flush(std::size_t count) override {
    tamrel::fuzz::Check(count <= kLzssBufferSize, "Flush count above the buffer size");
    tamrel::fuzz::Check(!m_finalFlush, "Flush called after the final flush");
    if (count < kLzssBufferSize) m_finalFlush = true;
    output.insert(output.end(), m_out.begin(), m_out.begin() + static_cast<std::ptrdiff_t>(count));
  }

  Bytes output;
  bool m_finalFlush = false;

 private:
  std::array<std::uint8_t, kLzssBufferSize> m_in{};
  std::array<std::uint8_t, kLzssBufferSize> m_out{};
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
  tamrel::fuzz::Choices m_choices;
  bool m_varied;
  bool m_ended = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes expected = ReferenceDecode(data, size);

  PieceStream whole(data, size, 0);
  tamrel::crypto::LzssDecode(whole);
  tamrel::fuzz::Check(whole.m_finalFlush, "no final flush");
  tamrel::fuzz::Check(whole.output == expected, "output differs from the plain reading of the format");

  std::uint64_t seed = size + 1;
  for (std::size_t i = 0; i < std::min<std::size_t>(size, 8); ++i) seed = seed * 131 + data[i];
  PieceStream pieces(data, size, seed);
  tamrel::crypto::LzssDecode(pieces);
  tamrel::fuzz::Check(pieces.output == expected, "output depends on the sizes of the input pieces");
  return 0;
}
