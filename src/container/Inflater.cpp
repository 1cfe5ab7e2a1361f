// SPDX-License-Identifier: GPL-3.0-or-later
// Stored and LZSS-compressed data.
#include "container/Inflater.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "crypto/Lzss.h"

namespace tamrel::container {

namespace {

// The LZSS decoder pulls its input through this and pushes its output into the sink.
class LzssBridge : public crypto::LzssStream {
 public:
  LzssBridge(PieceSource& in, PlainSink& out) : LzssStream(m_input, m_output), m_in(in), m_out(out) {}

  // Hands the decoder the source's next piece, copied into its own input buffer. A piece must fit
  // that buffer. An empty piece gives 0, which is how the end of the source reaches the decoder.
  std::size_t Fill() override {
    const std::span<const std::uint8_t> piece = m_in.Next();
    assert(piece.size() <= m_input.size());
    std::copy(piece.begin(), piece.end(), m_input.begin());
    return piece.size();
  }
  // Passes the first count decoded bytes on; a flush of nothing writes nothing downstream.
  void Flush(std::size_t count) override {
    if (count > 0) m_out.Write({m_output.data(), count});
  }

 private:
  std::array<std::uint8_t, crypto::kLzssBufferSize> m_input{};
  std::array<std::uint8_t, crypto::kLzssBufferSize> m_output{};
  PieceSource& m_in;
  PlainSink& m_out;
};

}  // namespace

bool IsKnownMethod(std::uint8_t method) { return method <= 1; }

void Inflate(std::uint8_t method, PieceSource& in, PlainSink& out) {
  assert(IsKnownMethod(method));
  if (method == 1) {
    LzssBridge bridge(in, out);
    crypto::LzssDecode(bridge);
    return;
  }
  // Method 0: each piece goes to the sink unchanged, until the source gives an empty piece.
  for (std::span<const std::uint8_t> piece = in.Next(); !piece.empty(); piece = in.Next()) out.Write(piece);
}

}  // namespace tamrel::container
