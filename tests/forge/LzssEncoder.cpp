// SPDX-License-Identifier: GPL-3.0-or-later
// A real LZSS compressor, the inverse of the decoder.
//
// The decoder's ring starts with 4096 zero bytes and writes output byte j at ring index
// (4078 + j) mod 4096. Modelling the history as 4096 zeros followed by the input, a match
// starting at history index p is encoded with ring position (p - 18) mod 4096, and any
// distance 1..4096 is allowed (a match may overlap the bytes it produces).
#include "forge/LzssEncoder.h"

#include <algorithm>
#include <array>

namespace tamrel::forge {

namespace {
constexpr std::size_t kRing = 4096;
constexpr std::size_t kMaxMatch = 18;
constexpr std::size_t kMinMatch = 3;
constexpr std::size_t kHashSize = 1u << 15;

std::size_t Hash3(const std::uint8_t* p) {
  return ((static_cast<std::size_t>(p[0]) << 10) ^ (static_cast<std::size_t>(p[1]) << 5) ^ p[2]) & (kHashSize - 1);
}
}  // namespace

std::vector<std::uint8_t> LzssEncode(const std::vector<std::uint8_t>& data, LzssEncoderOptions options) {
  std::vector<std::uint8_t> history(kRing, 0);
  history.insert(history.end(), data.begin(), data.end());
  const std::size_t end = history.size();

  std::vector<std::int64_t> head(kHashSize, -1);
  std::vector<std::int64_t> prev(end, -1);
  auto insert = [&](std::size_t p) {
    if (p + kMinMatch > end) return;
    const std::size_t h = Hash3(&history[p]);
    prev[p] = head[h];
    head[h] = static_cast<std::int64_t>(p);
  };
  // The zero prefix is history too; the last positions of it are enough to find zero runs.
  for (std::size_t p = kRing - kMaxMatch; p < kRing; ++p) insert(p);

  std::vector<std::uint8_t> out;
  std::size_t flagIndex = 0;
  unsigned itemCount = 8;
  auto beginItem = [&](bool literal) {
    if (itemCount == 8) {
      flagIndex = out.size();
      out.push_back(0);
      itemCount = 0;
    }
    if (literal) out[flagIndex] = static_cast<std::uint8_t>(out[flagIndex] | (1u << itemCount));
    ++itemCount;
  };

  std::size_t c = kRing;
  while (c < end) {
    std::size_t bestLength = 0;
    std::size_t bestStart = 0;
    if (options.maxChain > 0 && c + kMinMatch <= end) {
      const std::size_t limit = std::min(kMaxMatch, end - c);
      unsigned tries = options.maxChain;
      for (std::int64_t p = head[Hash3(&history[c])]; p >= 0 && tries-- > 0; p = prev[p]) {
        const auto start = static_cast<std::size_t>(p);
        if (c - start > kRing) break;
        std::size_t length = 0;
        while (length < limit && history[start + length] == history[c + length]) ++length;
        if (length > bestLength) {
          bestLength = length;
          bestStart = start;
          if (length == limit) break;
        }
      }
    }
    if (bestLength >= kMinMatch) {
      beginItem(false);
      const std::size_t position = (bestStart + kRing - kMaxMatch) % kRing;
      out.push_back(static_cast<std::uint8_t>(position & 0xFF));
      out.push_back(static_cast<std::uint8_t>(((position >> 4) & 0xF0) | (bestLength - kMinMatch)));
      for (std::size_t k = 0; k < bestLength; ++k) insert(c + k);
      c += bestLength;
    } else {
      beginItem(true);
      out.push_back(history[c]);
      insert(c);
      ++c;
    }
  }
  return out;
}

}  // namespace tamrel::forge
