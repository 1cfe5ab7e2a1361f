// SPDX-License-Identifier: GPL-3.0-or-later
// LzssStreamEncoder: the test-only LZSS compressor fed in pieces, for inputs too large to hold
// in memory. Same greedy matching as LzssEncode, so any split of the input gives exactly the
// bytes LzssEncode gives for the whole input with the same maxChain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tamrel::forge {

class LzssStreamEncoder {
 public:
  explicit LzssStreamEncoder(unsigned maxChain = 16);

  // Compresses as much of the input so far as the lookahead allows; complete groups (flag
  // byte and its eight items) are appended to out.
  void Feed(const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>& out);
  // Compresses the rest and appends the last, possibly partial, group.
  void Finish(std::vector<std::uint8_t>& out);

 private:
  void Compress(bool finishing, std::vector<std::uint8_t>& out);
  void Insert(std::uint64_t position);
  void BeginItem(bool literal, std::vector<std::uint8_t>& out);
  std::uint8_t At(std::uint64_t position) const { return m_history[position - m_base]; }

  unsigned m_maxChain;
  // History as 4096 zero bytes (the decoder's initial ring) followed by the input; m_base is
  // the absolute index of m_history[0], m_cursor the next byte to encode.
  std::vector<std::uint8_t> m_history;
  std::uint64_t m_base = 0;
  std::uint64_t m_cursor = 0;
  std::vector<std::int64_t> m_head;
  std::vector<std::int64_t> m_prev;  // by position modulo the ring size
  std::vector<std::uint8_t> m_group;
  unsigned m_items = 0;
};

}  // namespace tamrel::forge
