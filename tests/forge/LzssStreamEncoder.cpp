// SPDX-License-Identifier: GPL-3.0-or-later
// The streaming LZSS compressor: LzssEncode's greedy search over a sliding window.
//
// A position is only encoded once the 18 bytes of its longest match and the 2 bytes that
// hashing the match's last position needs are in, so the hash chains and the matches are the
// ones the whole input would give.
#include "forge/LzssStreamEncoder.h"

#include <algorithm>

namespace tamrel::forge {

namespace {
constexpr std::size_t kRing = 4096;
constexpr std::size_t kMaxMatch = 18;
constexpr std::size_t kMinMatch = 3;
constexpr std::size_t kLookahead = kMaxMatch + kMinMatch - 1;
constexpr std::size_t kHashSize = 1u << 15;
// History kept beyond the window before the consumed part is dropped.
constexpr std::size_t kSlack = 1u << 20;
}  // namespace

LzssStreamEncoder::LzssStreamEncoder(unsigned maxChain)
    : m_maxChain(maxChain), m_history(kRing, 0), m_cursor(kRing), m_head(kHashSize, -1), m_prev(kRing, -1) {}

void LzssStreamEncoder::Insert(std::uint64_t position) {
  if (position + kMinMatch > m_base + m_history.size()) return;
  const std::size_t hash = ((static_cast<std::size_t>(At(position)) << 10) ^
                            (static_cast<std::size_t>(At(position + 1)) << 5) ^ At(position + 2)) &
                           (kHashSize - 1);
  m_prev[position % kRing] = m_head[hash];
  m_head[hash] = static_cast<std::int64_t>(position);
}

void LzssStreamEncoder::BeginItem(bool literal, std::vector<std::uint8_t>& out) {
  if (m_items == 8) {
    out.insert(out.end(), m_group.begin(), m_group.end());
    m_group.clear();
    m_items = 0;
  }
  if (m_items == 0) m_group.push_back(0);
  if (literal) m_group[0] = static_cast<std::uint8_t>(m_group[0] | (1u << m_items));
  ++m_items;
}

void LzssStreamEncoder::Feed(const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>& out) {
  m_history.insert(m_history.end(), data, data + length);
  Compress(false, out);
  // Drop what no match can reach any more, once there is enough of it.
  const std::uint64_t keepFrom = m_cursor - kRing;
  if (keepFrom - m_base > kSlack) {
    m_history.erase(m_history.begin(), m_history.begin() + static_cast<std::ptrdiff_t>(keepFrom - m_base));
    m_base = keepFrom;
  }
}

void LzssStreamEncoder::Finish(std::vector<std::uint8_t>& out) {
  Compress(true, out);
  out.insert(out.end(), m_group.begin(), m_group.end());
  m_group.clear();
  m_items = 0;
}

void LzssStreamEncoder::Compress(bool finishing, std::vector<std::uint8_t>& out) {
  const std::uint64_t end = m_base + m_history.size();
  if (m_cursor == kRing && (finishing || end >= kRing + kLookahead)) {
    // The zero prefix is history too; its last positions are enough to find zero runs.
    for (std::uint64_t p = kRing - kMaxMatch; p < kRing; ++p) Insert(p);
  }
  while (m_cursor < end && (finishing || m_cursor + kLookahead <= end)) {
    const std::uint64_t c = m_cursor;
    std::size_t bestLength = 0;
    std::uint64_t bestStart = 0;
    if (m_maxChain > 0 && c + kMinMatch <= end) {
      const std::size_t limit = static_cast<std::size_t>(std::min<std::uint64_t>(kMaxMatch, end - c));
      const std::size_t hash =
          ((static_cast<std::size_t>(At(c)) << 10) ^ (static_cast<std::size_t>(At(c + 1)) << 5) ^ At(c + 2)) &
          (kHashSize - 1);
      unsigned tries = m_maxChain;
      for (std::int64_t p = m_head[hash]; p >= 0 && tries-- > 0;) {
        const auto start = static_cast<std::uint64_t>(p);
        if (c - start > kRing) break;
        std::size_t length = 0;
        while (length < limit && At(start + length) == At(c + length)) ++length;
        if (length > bestLength) {
          bestLength = length;
          bestStart = start;
          if (length == limit) break;
        }
        p = m_prev[start % kRing];
      }
    }
    if (bestLength >= kMinMatch) {
      BeginItem(false, out);
      const std::size_t position = static_cast<std::size_t>((bestStart + kRing - kMaxMatch) % kRing);
      m_group.push_back(static_cast<std::uint8_t>(position & 0xFF));
      m_group.push_back(static_cast<std::uint8_t>(((position >> 4) & 0xF0) | (bestLength - kMinMatch)));
      for (std::size_t k = 0; k < bestLength; ++k) Insert(c + k);
      m_cursor += bestLength;
    } else {
      BeginItem(true, out);
      m_group.push_back(At(c));
      Insert(c);
      ++m_cursor;
    }
  }
}

}  // namespace tamrel::forge
