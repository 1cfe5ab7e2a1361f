// SPDX-License-Identifier: GPL-3.0-or-later
// A real LZSS compressor for tests and benchmarks: the exact inverse of the decoder,
// including references into the zero-filled ring buffer before the first byte.
#pragma once

#include <cstdint>
#include <vector>

namespace tamrel::forge {

struct LzssEncoderOptions {
  unsigned maxChain = 64;  // candidates tried per position; 0 stores every byte as a literal
};

std::vector<std::uint8_t> LzssEncode(const std::vector<std::uint8_t>& data, LzssEncoderOptions options = {});

}  // namespace tamrel::forge
