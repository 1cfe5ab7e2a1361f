// SPDX-License-Identifier: GPL-3.0-or-later
// The armor text of a container: sections in radix-64 lines, Begin and End lines, split parts.
#include "forge/ArmorWriter.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

#include "crypto/Radix64.h"

namespace tamrel::forge {

ArmorWriter::ArmorWriter(const ArmorOptions& options, std::uint8_t formatCode, ArmorLineSink& lines)
    : m_options(options), m_lines(lines), m_splits(options.splitBefore) {
  // Sorting and dropping duplicates lets EmitLine take the splits in order with a single index;
  // for example {5, 3, 5} becomes {3, 5}.
  std::sort(m_splits.begin(), m_splits.end());
  m_splits.erase(std::unique(m_splits.begin(), m_splits.end()), m_splits.end());
  assert(m_splits.empty() || m_splits.front() >= 1);
  m_lines.StartPart(1);
  for (const std::string& line : m_options.preamble) m_lines.Line(line);
  char begin[16];
  // The format code is printed as two uppercase hex digits, so code 7 gives "Begin TMRX07".
  std::snprintf(begin, sizeof begin, "Begin TMRX%02X", static_cast<unsigned>(formatCode));
  m_lines.Line(begin);
}

std::size_t ArmorWriter::LinesFor(std::size_t bytes) {
  // Ceiling division by the line size. At 48 bytes per line, 49 bytes take 2 lines and 0 bytes
  // take 0 lines, which matches EndSection emitting nothing for an empty section.
  return (bytes + crypto::kRadix64LineBytes - 1) / crypto::kRadix64LineBytes;
}

void ArmorWriter::Write(const std::uint8_t* data, std::size_t length) {
  while (length > 0) {
    // Takes only what still fits in the pending line, so input longer than one line is cut across
    // several EmitLine calls.
    const std::size_t take = std::min(length, crypto::kRadix64LineBytes - m_fill);
    std::copy(data, data + take, m_pending + m_fill);
    m_fill += take;
    data += take;
    length -= take;
    if (m_fill == crypto::kRadix64LineBytes) EmitLine();
  }
}

void ArmorWriter::EndSection() {
  // A short last line is flushed so the next section starts on a fresh line, as LinesFor assumes.
  if (m_fill > 0) EmitLine();
}

void ArmorWriter::Finish() {
  EndSection();
  // Every split must have fallen on a data line; a later one would make an empty part.
  assert(m_splitsUsed == m_splits.size());
  m_lines.Line("End TMR");
}

void ArmorWriter::EmitLine() {
  // A split is checked only when a data line is about to go out, so the new part opens just before
  // line m_nextLine. It opens with "Begin TMR", not "Begin TMRX".
  if (m_splitsUsed < m_splits.size() && m_splits[m_splitsUsed] == m_nextLine) {
    ++m_splitsUsed;
    m_lines.Line("End TMR");
    ++m_part;
    m_lines.StartPart(m_part);
    // partPreambles[0] belongs to part 2. Parts past the end of the vector get no preamble.
    if (m_part - 2 < m_options.partPreambles.size()) {
      for (const std::string& line : m_options.partPreambles[m_part - 2]) m_lines.Line(line);
    }
    m_lines.Line("Begin TMR");
  }
  m_lines.Line(crypto::Radix64Encode(m_pending, m_fill));
  m_fill = 0;
  // Counts data lines across all parts and skips Begin, End and preamble lines, the same count
  // that ForgedFileInfo::armorLine uses.
  ++m_nextLine;
}

}  // namespace tamrel::forge
