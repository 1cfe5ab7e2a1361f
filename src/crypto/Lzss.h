// SPDX-License-Identifier: GPL-3.0-or-later
// LZSS decompression: 4096-byte ring buffer that starts zero-filled, 18-byte maximum match,
// two-byte references. The decoder does no I/O of its own: it pulls compressed bytes and
// pushes decompressed bytes through the caller's buffers and callbacks.
#pragma once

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

  // Places the next compressed bytes at the start of LzssInputBuffer and returns how many
  // (1..8192), or 0 when there are no more or decompression should stop.
  virtual std::size_t LzssFill() = 0;

  // Consumes the first count bytes of LzssOutputBuffer (0..8192; 0 happens on the final call).
  virtual void LzssFlush(std::size_t count) = 0;

  std::span<std::uint8_t, kLzssBufferSize> LzssInputBuffer;
  std::span<std::uint8_t, kLzssBufferSize> LzssOutputBuffer;

 protected:
  LzssStream(std::span<std::uint8_t, kLzssBufferSize> input, std::span<std::uint8_t, kLzssBufferSize> output)
      : LzssInputBuffer(input), LzssOutputBuffer(output) {}
};

// Decompresses one whole stream. The stream ends where the input ends; an item cut off by
// the end of input is dropped. Every output byte reaches LzssFlush, which is called at
// least once (with the remaining count, possibly 0) at the end.
void LzssDecode(LzssStream& stream);

}  // namespace tamrel::crypto
