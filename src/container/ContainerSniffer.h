// SPDX-License-Identifier: GPL-3.0-or-later
// ContainerSniffer: tells from a file's bytes, fed as they are read, whether it holds TMR
// containers and where: a binary container from its first five bytes, armor blocks from their
// "Begin TMRX" lines anywhere in a text. Files that are neither text nor a binary container are
// given up after their first block, so a tree of other files costs little more than one read each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tamrel::container {

// Where a container begins in the file.
struct ContainerMark {
  bool binary = false;       // "TMRX" and a format code at offset 0
  std::uint64_t offset = 0;  // armor: the byte offset where its "Begin TMRX" line starts
  std::uint64_t line = 0;    // armor: that line's number, the first line being 1
};

class ContainerSniffer {
 public:
  // What decides between a binary file and a text to search: the first read.
  static constexpr std::size_t kFirstBlock = 4096;
  // No more armor blocks are marked in one file than this (a text made of nothing but Begin
  // lines would otherwise cost one open each).
  static constexpr std::size_t kMaxMarks = 1000;

  // The next bytes of the file, in order; the first call should carry kFirstBlock bytes or the
  // whole file when it is shorter. Returns whether more bytes are wanted.
  bool Feed(std::span<const std::uint8_t> bytes);

  const std::vector<ContainerMark>& Marks() const { return m_marks; }
  // Armor blocks beyond kMaxMarks were left unmarked.
  bool MarksCut() const { return m_marksCut; }
  // The file was taken for a text and searched (as far as it was fed).
  bool Text() const { return m_text; }

 private:
  void Search(std::span<const std::uint8_t> bytes);

  bool m_started = false;
  bool m_done = false;
  bool m_text = false;
  bool m_marksCut = false;
  std::uint64_t m_offset = 0;     // of the next byte fed
  std::uint64_t m_line = 1;       // the line the next byte belongs to
  std::uint64_t m_lineStart = 0;  // where that line began
  std::size_t m_matched = 0;      // bytes of "Begin TMRX" matched at this line's start; npos: no match
  std::vector<ContainerMark> m_marks;
};

}  // namespace tamrel::container
