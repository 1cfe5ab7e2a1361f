// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the signed text of a clear-signed message in pieces.
#include "sign/SignedTextReader.h"

#include <algorithm>
#include <cassert>

namespace tamrel::sign {

SignedTextReader::SignedTextReader(const app::TextBuffer& text, std::size_t firstLine, std::size_t lastLine)
    : m_text(text), m_nextLine(firstLine), m_lastLine(lastLine) {
  assert(firstLine >= 1);
  assert(lastLine < firstLine || lastLine <= text.WrappedLineCount());
  // Every line is read once up front to count its bytes. When lastLine < firstLine the loop does
  // not run, and ByteCount is 0.
  for (std::size_t n = firstLine; n <= lastLine; ++n) m_byteCount += text.WrappedLine(n).size() + 2;
}

std::size_t SignedTextReader::ReadSignedChunk(std::uint8_t* buffer, std::size_t capacity) {
  assert(capacity > 0);
  std::size_t filled = 0;
  while (filled < capacity) {
    // A new line is fetched only when the current one is used up, so a line cut off by one call
    // resumes at m_offset in the next. The first call starts with an empty m_current and so loads
    // firstLine.
    if (m_offset == m_current.size()) {
      if (m_nextLine > m_lastLine) break;
      m_current = m_text.WrappedLine(m_nextLine++);
      m_current += "\r\n";
      m_offset = 0;
    }
    // Example: with capacity 4, the line "ab" plus CR LF fills the piece exactly, and the next
    // call loads the following line.
    const std::size_t n = std::min(capacity - filled, m_current.size() - m_offset);
    std::copy_n(m_current.data() + m_offset, n, buffer + filled);
    m_offset += n;
    filled += n;
  }
  return filled;
}

}  // namespace tamrel::sign
