// SPDX-License-Identifier: GPL-3.0-or-later
// Recognising containers by their bytes: binary by its first five bytes, armor blocks by their
// "Begin TMRX" lines anywhere in a text, other files given up after their first block.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "container/ContainerSniffer.h"

namespace tamrel::container {
namespace {

struct SniffCase {
  const char* name;
  std::string bytes;
  bool wantsMoreAfterFirst;                 // after the first block, whole here
  std::vector<std::uint64_t> armorLines;    // the lines of the marked Begin lines
  std::vector<std::uint64_t> armorOffsets;  // and where they start
  bool binary;
};

std::vector<SniffCase> SniffCases() {
  using namespace std::string_literals;
  return {
      {"binary magic", "TMRX\x07rest\0of it"s, false, {}, {}, true},
      {"binary magic, a bad code too", "TMRX\xff"s, false, {}, {}, true},
      {"four bytes are not binary, and no armor", "TMRX"s, true, {}, {}, false},
      {"a zero byte ends it", "hello\0Begin TMRX07\n"s, false, {}, {}, false},
      {"other control bytes end it", "abc\x01\nBegin TMRX07\n"s, false, {}, {}, false},
      {"armor on the first line", "Begin TMRX07\nabc\n"s, true, {1}, {0}, false},
      {"armor after mail headers, CR LF", "From: a\r\nSubject: b\r\n\r\nBegin TMRX0B\r\n"s, true, {4}, {23}, false},
      {"two blocks, Ctrl-Z at the end", "x\nBegin TMRX07\nEnd TMR\nBegin TMRX08\n\x1a"s, true, {2, 4}, {2, 23}, false},
      {"indented or shortened Begin lines are none",
       " Begin TMRX07\nBegin TMR\nBegin TMRx07\nxBegin TMRX\n"s,
       true,
       {},
       {},
       false},
      {"a Begin line cut off at the end", "a\nBegin TMR"s, true, {}, {}, false},
  };
}

TEST(ContainerSniffer, TableOfFirstBlocks) {
  for (const SniffCase& c : SniffCases()) {
    SCOPED_TRACE(c.name);
    ContainerSniffer sniffer;
    const auto* data = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
    EXPECT_EQ(sniffer.Feed({data, c.bytes.size()}), c.wantsMoreAfterFirst);
    std::vector<std::uint64_t> lines;
    std::vector<std::uint64_t> offsets;
    bool binary = false;
    for (const ContainerMark& m : sniffer.Marks()) {
      if (m.binary) {
        binary = true;
        continue;
      }
      lines.push_back(m.line);
      offsets.push_back(m.offset);
    }
    EXPECT_EQ(binary, c.binary);
    EXPECT_EQ(lines, c.armorLines);
    EXPECT_EQ(offsets, c.armorOffsets);
  }
}

TEST(ContainerSniffer, PiecesFindWhatTheWholeFinds) {
  // Begin lines cut anywhere between two feeds, and far beyond the first block.
  std::string text(ContainerSniffer::kFirstBlock + 100, 'm');
  text[50] = '\n';
  text += "\nBegin TMRX0C\nabc\r\nBegin TMRX05\n";
  for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7}, text.size()}) {
    SCOPED_TRACE(piece);
    ContainerSniffer sniffer;
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    // The first block whole, then the rest in pieces.
    std::size_t at = std::min(text.size(), ContainerSniffer::kFirstBlock);
    ASSERT_TRUE(sniffer.Feed({data, at}));
    for (; at < text.size(); at += piece) sniffer.Feed({data + at, std::min(piece, text.size() - at)});
    ASSERT_EQ(sniffer.Marks().size(), 2U);
    EXPECT_EQ(sniffer.Marks()[0].line, 3U);
    EXPECT_EQ(sniffer.Marks()[0].offset, ContainerSniffer::kFirstBlock + 101);
    EXPECT_EQ(sniffer.Marks()[1].line, 5U);
    EXPECT_EQ(sniffer.Marks()[1].offset, ContainerSniffer::kFirstBlock + 101 + 13 + 5);
  }
}

TEST(ContainerSniffer, MarksStopAtTheirLimit) {
  std::string text;
  for (std::size_t i = 0; i < ContainerSniffer::kMaxMarks + 5; ++i) text += "Begin TMRX07\n";
  ContainerSniffer sniffer;
  const bool more = sniffer.Feed({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  EXPECT_FALSE(more);
  EXPECT_EQ(sniffer.Marks().size(), ContainerSniffer::kMaxMarks);
  EXPECT_TRUE(sniffer.MarksCut());
}

}  // namespace
}  // namespace tamrel::container
