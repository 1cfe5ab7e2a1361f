// SPDX-License-Identifier: GPL-3.0-or-later
// ArmorWriter: cuts the logical stream of a container into its ASCII armor: the lines before
// "Begin TMRX", radix-64 lines of 48 bytes with every section on a fresh line, "End TMR", and
// the split into parts before chosen armor lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "forge/SectionSink.h"

namespace tamrel::forge {

struct ArmorOptions {
  std::vector<std::string> preamble;  // lines before "Begin TMRX"
  bool crlf = false;                  // line terminator CR LF instead of LF
  // Armor line offsets ("Begin TMRX" is 0, the first data line 1) before which a new part
  // starts: each must name a data line of the container.
  std::vector<std::size_t> splitBefore;
  // Lines of part 2, 3, ... before its "Begin TMR" line; missing entries mean none.
  std::vector<std::vector<std::string>> partPreambles;
};

// Receives the finished text lines (without terminators), part by part.
class ArmorLineSink {
 public:
  virtual ~ArmorLineSink() = default;
  virtual void StartPart(std::size_t part) = 0;  // 1-based; called before the part's first line
  virtual void Line(std::string_view line) = 0;
};

class ArmorWriter final : public SectionSink {
 public:
  // Writes the preamble and the "Begin TMRX" line at once.
  ArmorWriter(const ArmorOptions& options, std::uint8_t formatCode, ArmorLineSink& lines);

  void Write(const std::uint8_t* data, std::size_t length) override;
  void EndSection() override;
  // Ends the last section and writes the closing "End TMR".
  void Finish();

  // The offset of the line the next section starts on.
  std::size_t NextLine() const { return m_nextLine; }
  std::size_t Part() const { return m_part; }

  // Lines a section of the given length takes.
  static std::size_t LinesFor(std::size_t bytes);

 private:
  void EmitLine();

  const ArmorOptions& m_options;
  ArmorLineSink& m_lines;
  std::vector<std::size_t> m_splits;  // sorted
  std::size_t m_splitsUsed = 0;
  std::uint8_t m_pending[48] = {};
  std::size_t m_fill = 0;
  std::size_t m_nextLine = 1;
  std::size_t m_part = 1;
};

}  // namespace tamrel::forge
