// SPDX-License-Identifier: GPL-3.0-or-later
// Recognising containers by their bytes.
#include "container/ContainerSniffer.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace tamrel::container {

namespace {

constexpr std::string_view kBinaryMagic = "TMRX";
constexpr std::string_view kArmorBegin = "Begin TMRX";
constexpr std::size_t kNoMatch = static_cast<std::size_t>(-1);

// Control bytes no text holds; tab, line ends, form feed, escape and the old end-of-text
// mark Ctrl-Z may all appear in saved mail and DOS text.
bool NotText(std::uint8_t b) {
  if (b >= 0x20) return false;
  return !(b == '\t' || b == '\n' || b == '\v' || b == '\f' || b == '\r' || b == 0x1A || b == 0x1B);
}

}  // namespace

bool ContainerSniffer::Feed(std::span<const std::uint8_t> bytes) {
  if (m_done) return false;
  if (!m_started) {
    m_started = true;
    // A file of fewer than five bytes is never binary; it may still be armor (it is not).
    if (bytes.size() >= 5 && std::equal(kBinaryMagic.begin(), kBinaryMagic.end(), bytes.begin())) {
      m_marks.push_back({true, 0, 0});
      m_done = true;
      return false;
    }
    if (std::any_of(bytes.begin(), bytes.end(), NotText)) {
      m_done = true;
      return false;
    }
    m_text = true;
  }
  Search(bytes);
  return !m_done;
}

void ContainerSniffer::Search(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* p = bytes.data();
  const std::uint8_t* const end = p + bytes.size();
  while (p < end) {
    if (m_matched != kNoMatch && m_matched < kArmorBegin.size()) {
      // Still at the start of a line: go on comparing with the Begin line.
      if (*p == static_cast<std::uint8_t>(kArmorBegin[m_matched])) {
        ++m_matched;
        if (m_matched == kArmorBegin.size()) {
          if (m_marks.size() < kMaxMarks) {
            m_marks.push_back({false, m_lineStart, m_line});
          } else {
            m_marksCut = true;
            m_done = true;
          }
        }
        ++p;
        continue;
      }
      m_matched = kNoMatch;
    }
    // The rest of the line says nothing: on to its end.
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (lf == nullptr) break;
    p = static_cast<const std::uint8_t*>(lf) + 1;
    ++m_line;
    m_lineStart = m_offset + static_cast<std::uint64_t>(p - bytes.data());
    m_matched = 0;
  }
  m_offset += bytes.size();
}

}  // namespace tamrel::container
