// SPDX-License-Identifier: GPL-3.0-or-later
// LZSS decompression: 4096-byte ring buffer that starts zero-filled, 18-byte maximum match,
// two-byte references. The decoder does no I/O of its own: it pulls compressed bytes and
// pushes decompressed bytes through the caller's buffers and callbacks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tamrel::crypto {

inline constexpr std::size_t kLzssBufferSize = 8192;
inline constexpr std::size_t kLzssRingSize = 4096;
inline constexpr std::size_t kLzssMaxMatch = 18;

// The caller's side of one decompression run.
class LzssStream {
 public:
  virtual ~LzssStream() = default;

  // Places the next compressed bytes at the start of inputBuffer (`LzssInputBuffer`) and
  // returns how many (1..8192), or 0 when there are no more or decompression should stop
  // (`LzssFill`).
  virtual std::size_t Fill() = 0;

  // Consumes the first count bytes of outputBuffer (`LzssOutputBuffer`; 0..8192, 0 happens on
  // the final call) (`LzssFlush`).
  virtual void Flush(std::size_t count) = 0;

  std::span<std::uint8_t, kLzssBufferSize> inputBuffer;
  std::span<std::uint8_t, kLzssBufferSize> outputBuffer;

 protected:
  LzssStream(std::span<std::uint8_t, kLzssBufferSize> input, std::span<std::uint8_t, kLzssBufferSize> output)
      : inputBuffer(input), outputBuffer(output) {}
};

// Decompresses one whole stream. The stream ends where the input ends; an item cut off by
// the end of input is dropped. Every output byte reaches Flush, which is called at
// least once (with the remaining count, possibly 0) at the end.
void LzssDecode(LzssStream& stream);

// The same decompression driven by the caller, for a reader that is pulled from: each Step takes
// what it can of the input and fills what it can of the output, and keeps its place between
// calls (even within a reference), so any split of input and output gives the same bytes as
// LzssDecode. The stream ends where the caller stops giving input.
class LzssInflater {
 public:
  struct Progress {
    std::size_t consumed = 0;
    std::size_t produced = 0;
  };
  // Stops when the input is used up or the output is full.
  Progress Step(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
  // Bytes of a reference still to come out: output that needs no more input.
  bool HasPending() const { return m_copyLeft > 0; }

 private:
  enum class State {
    Shift,
    FlagByte,
    Item,
    Literal,
    ReferenceLow,
    ReferenceHigh,
  };
  std::array<std::uint8_t, kLzssRingSize> m_ring{};  // zero-filled: the format depends on it
  unsigned m_r = kLzssRingSize - kLzssMaxMatch;
  unsigned m_flags = 0;
  unsigned m_low = 0;  // the first byte of a reference
  unsigned m_copyFrom = 0;
  unsigned m_copyLeft = 0;
  State m_state = State::Shift;
};

}  // namespace tamrel::crypto
