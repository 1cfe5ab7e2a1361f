// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes a clear-signed message covers: each wrapped line of its signed text followed by
// CR LF, delivered in pieces of any size straight from the text buffer, never built whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/TextBuffer.h"

namespace tamrel::sign {

class SignedTextReader {
 public:
  // Wrapped lines firstLine..lastLine (from 1, inclusive); lastLine < firstLine is no line.
  // The buffer must stay unchanged while the reader is used.
  SignedTextReader(const app::TextBuffer& text, std::size_t firstLine, std::size_t lastLine);

  // Sum over the lines of (length + 2). Every line counts whole, however long: the bytes
  // delivered are exactly the bytes counted.
  std::uint64_t ByteCount() const { return m_byteCount; }

  // Fills up to `capacity` (> 0) bytes and returns how many; fewer only at the end, 0 after
  // it. A line that does not fit ends this piece and continues at the start of the next.
  std::size_t ReadSignedChunk(std::uint8_t* buffer, std::size_t capacity);

 private:
  const app::TextBuffer& m_text;
  std::size_t m_nextLine;
  std::size_t m_lastLine;
  std::uint64_t m_byteCount = 0;
  std::string m_current;  // the line being delivered, with its CR LF
  std::size_t m_offset = 0;
};

}  // namespace tamrel::sign
