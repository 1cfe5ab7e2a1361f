// SPDX-License-Identifier: GPL-3.0-or-later
// LZSS decompression with a zero-filled 4096-byte ring buffer.
#include "crypto/Lzss.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <memory>

namespace tamrel::crypto {

namespace {

constexpr unsigned kRingMask = kLzssRingSize - 1;
constexpr unsigned kThreshold = 3;  // shortest reference

// Decoder state for one call; lives on the heap only because of the ring buffer's size.
class Decoder {
 public:
  explicit Decoder(LzssStream& stream) : m_stream(stream) {}

  void Run() {
    unsigned flags = 0;
    int byte = 0;
    for (;;) {
      flags >>= 1;
      if ((flags & 0xFF00u) == 0) {
        if ((byte = Read()) < 0) break;
        flags = static_cast<unsigned>(byte) | 0xFF00u;
      }
      if (flags & 1u) {
        if ((byte = Read()) < 0) break;
        Write(static_cast<std::uint8_t>(byte));
        continue;
      }
      const int b1 = Read();
      if (b1 < 0) break;
      const int b2 = Read();
      if (b2 < 0) break;
      const unsigned position = static_cast<unsigned>(b1) | ((static_cast<unsigned>(b2) & 0xF0u) << 4);
      const unsigned length = (static_cast<unsigned>(b2) & 0x0Fu) + kThreshold;
      // Byte by byte on purpose: a reference may cover the bytes it is writing.
      for (unsigned k = 0; k < length; ++k) Write(m_ring[(position + k) & kRingMask]);
    }
    m_stream.Flush(m_outCount);
  }

 private:
  // Next compressed byte, or -1 at the end of the stream.
  int Read() {
    if (m_inPos >= m_inSize) {
      const std::size_t count = m_stream.Fill();
      assert(count <= kLzssBufferSize);
      if (count == 0) return -1;
      m_inSize = std::min(count, kLzssBufferSize);
      m_inPos = 0;
    }
    return m_stream.inputBuffer[m_inPos++];
  }

  void Write(std::uint8_t c) {
    m_ring[m_r] = c;
    m_r = (m_r + 1) & kRingMask;
    m_stream.outputBuffer[m_outCount++] = c;
    if (m_outCount == kLzssBufferSize) {
      m_stream.Flush(kLzssBufferSize);
      m_outCount = 0;
    }
  }

  LzssStream& m_stream;
  std::array<std::uint8_t, kLzssRingSize> m_ring{};  // zero-filled: the format depends on it
  unsigned m_r = kLzssRingSize - kLzssMaxMatch;
  std::size_t m_inPos = kLzssBufferSize;  // forces a fill on the first read
  std::size_t m_inSize = kLzssBufferSize;
  std::size_t m_outCount = 0;
};

}  // namespace

void LzssDecode(LzssStream& stream) {
  auto decoder = std::make_unique<Decoder>(stream);
  decoder->Run();
}

LzssInflater::Progress LzssInflater::Step(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  Progress p;
  const auto put = [&](std::uint8_t c) {
    m_ring[m_r] = c;
    m_r = (m_r + 1) & kRingMask;
    out[p.produced++] = c;
  };
  for (;;) {
    // Byte by byte on purpose, as in LzssDecode: a reference may cover the bytes it is writing.
    while (m_copyLeft > 0) {
      if (p.produced == out.size()) return p;
      put(m_ring[m_copyFrom & kRingMask]);
      ++m_copyFrom;
      --m_copyLeft;
    }
    if (m_state == State::Shift) {
      m_flags >>= 1;
      m_state = (m_flags & 0xFF00u) == 0 ? State::FlagByte : State::Item;
      continue;
    }
    if (m_state == State::Item) {
      m_state = (m_flags & 1u) != 0 ? State::Literal : State::ReferenceLow;
      continue;
    }
    if (p.consumed == in.size()) return p;
    if (m_state == State::Literal && p.produced == out.size()) return p;
    const std::uint8_t byte = in[p.consumed++];
    switch (m_state) {
      case State::FlagByte:
        m_flags = byte | 0xFF00u;
        m_state = State::Item;
        break;
      case State::Literal:
        put(byte);
        m_state = State::Shift;
        break;
      case State::ReferenceLow:
        m_low = byte;
        m_state = State::ReferenceHigh;
        break;
      default:  // ReferenceHigh
        m_copyFrom = m_low | ((byte & 0xF0u) << 4);
        m_copyLeft = (byte & 0x0Fu) + kThreshold;
        m_state = State::Shift;
        break;
    }
  }
}

}  // namespace tamrel::crypto
