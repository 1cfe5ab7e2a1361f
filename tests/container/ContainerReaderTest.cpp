// SPDX-License-Identifier: GPL-3.0-or-later
// ContainerReader: armor search, line reading rules, sections, split parts, positions, the
// binary form, failures, constant memory on a large armor file and hostile input.
#include "container/ContainerReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "TempDir.h"
#include "app/TextBuffer.h"
#include "crypto/Radix64.h"

namespace tamrel::container {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;
using test::TempDir;
using test::WriteFileBytes;

// Compared verbatim with Failure()->message wherever armor or a part runs out of lines.
constexpr const char* kUnexpectedEnd = "Unexpected end of file reached.";

// The same seed and length give the same bytes, so expected data is regenerated instead of stored;
// different seeds give unrelated bytes, so a read from the wrong line shows up as a mismatch.
Bytes Pattern(std::size_t n, std::uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(gen());
  return bytes;
}

Lines EncodeLines(const Bytes& bytes) { return crypto::Radix64EncodeLines(bytes.data(), bytes.size()); }

// What an armor line delivers: its first 64 characters decoded, missing bytes zero.
Bytes DecodeLine(std::string_view line) {
  // 64 characters of six bits make 384 bits, exactly the 48 bytes one full armor line carries.
  Bytes bytes(48);
  crypto::Radix64Decode(line, bytes.data(), bytes.size());
  return bytes;
}

// Every line gets the terminator, the last one included, so the text always ends with eol.
std::string Join(const Lines& lines, std::string_view eol = "\n") {
  std::string text;
  for (const auto& line : lines) {
    text += line;
    text += eol;
  }
  return text;
}

// Two upper-case hex digits, so code 11 gives "Begin TMRX0B".
std::string BeginLine(int code) {
  char line[32];
  std::snprintf(line, sizeof line, "Begin TMRX%02X", code);
  return line;
}

Bytes Take(ContainerReader& reader, std::size_t n) {
  // The 0x5C fill shows which bytes a read left unwritten. The count check holds even when an
  // armor read fails, since the reader still reports the full count there.
  Bytes out(n, 0x5C);
  EXPECT_EQ(reader.ReadBytes(out.data(), n), n);
  return out;
}

// The data lines of an armored stream cut into sections, each from a fresh line, with the
// line offset (from the Begin line) where each section starts.
struct Armor {
  Lines lines;
  std::vector<std::uint32_t> offsets;

  void Add(const Bytes& section) {
    // Offsets count from the Begin line, so the first section starts at offset 1. Encoding each
    // section on its own makes every section begin on a fresh line; a 49-byte section takes two
    // lines, of 48 and 1 bytes.
    offsets.push_back(static_cast<std::uint32_t>(lines.size() + 1));
    for (auto& line : EncodeLines(section)) lines.push_back(line);
  }
  // A whole container text: lines before, the Begin line, the data, the End line.
  Lines Text(const Lines& before = {}, int code = 0x0B) const {
    Lines text = before;
    text.push_back(BeginLine(code));
    text.insert(text.end(), lines.begin(), lines.end());
    text.push_back("End TMR");
    return text;
  }
};

// A container with a header section and, per file, a local header and a data section.
struct Layout {
  Bytes header;
  std::vector<std::pair<Bytes, Bytes>> files;

  Armor MakeArmor() const {
    // Section order gives offsets[0] for the header, offsets[2i+1] for the local header of file i
    // and offsets[2i+2] for its data.
    Armor armor;
    armor.Add(header);
    for (const auto& [local, data] : files) {
      armor.Add(local);
      armor.Add(data);
    }
    return armor;
  }
};

Layout ThreeFiles() {
  // Sections of 60, 20, 96, 30, 100, 25 and 40 bytes take 2, 1, 2, 1, 3, 1 and 1 lines. That makes
  // eleven lines, with sections starting at offsets 1, 3, 4, 6, 7, 10 and 11.
  return Layout{
      Pattern(60, 1),
      {{Pattern(20, 2), Pattern(96, 3)}, {Pattern(30, 4), Pattern(100, 5)}, {Pattern(25, 6), Pattern(40, 7)}}};
}

// Lists like the opening flow (header, then each local header recorded by position and
// reached through its next-entry line offset), then reads every file back from its position
// like the decrypting flow, last file first. Returns the recorded positions.
std::vector<ReaderPosition> ExpectListsAndReads(ContainerReader& reader, const Layout& layout) {
  const Armor armor = layout.MakeArmor();
  std::vector<ReaderPosition> positions;
  EXPECT_EQ(Take(reader, layout.header.size()), layout.header);
  // Drops the rest of the header's last line so the first local header is read from the next line.
  reader.StartSection();
  for (std::size_t i = 0; i < layout.files.size(); ++i) {
    // Recorded after StartSection, so the position points at the start of the local header's line.
    positions.push_back(reader.Position());
    EXPECT_EQ(Take(reader, layout.files[i].first.size()), layout.files[i].first) << "file " << i;
    reader.StartSection();
    // offsets[2*(i+1)+1] is the local header of the next file, so the data section of file i is
    // skipped unread; for three files this jumps to offsets 6 and 10.
    if (i + 1 < layout.files.size()) reader.SkipToNextEntry(armor.offsets[2 * (i + 1) + 1]);
  }
  // The read-back phase starts from a closed reader, so SetPosition alone must restore source,
  // part and line.
  reader.Close();
  // k-- > 0 counts down from the last index to 0 without the unsigned index wrapping in the loop
  // test.
  for (std::size_t k = layout.files.size(); k-- > 0;) {
    reader.SetPosition(positions[k]);
    reader.StartSection();
    EXPECT_EQ(Take(reader, layout.files[k].first.size()), layout.files[k].first) << "file " << k;
    // The fresh-line rule also holds between local header and data, so the data read begins on the
    // data section's first line.
    reader.StartSection();
    EXPECT_EQ(Take(reader, layout.files[k].second.size()), layout.files[k].second) << "file " << k;
    reader.StartSection();
  }
  EXPECT_FALSE(reader.Failed());
  return positions;
}

TEST(ContainerReader, ArmorLineOfTheWholeAlphabetDecodesToKnownBytes) {
  // The 64 characters in alphabet order carry the values 0..63, whose bytes are the
  // well-known run below (the same as for any base-64 alphabet in order).
  const Bytes expected = {0x00, 0x10, 0x83, 0x10, 0x51, 0x87, 0x20, 0x92, 0x8b, 0x30, 0xd3, 0x8f,
                          0x41, 0x14, 0x93, 0x51, 0x55, 0x97, 0x61, 0x96, 0x9b, 0x71, 0xd7, 0x9f,
                          0x82, 0x18, 0xa3, 0x92, 0x59, 0xa7, 0xa2, 0x9a, 0xab, 0xb2, 0xdb, 0xaf,
                          0xc3, 0x1c, 0xb3, 0xd3, 0x5d, 0xb7, 0xe3, 0x9e, 0xbb, 0xf3, 0xdf, 0xbf};
  // CR LF line ends are used here; the same text serves both the file and the text buffer.
  const std::string text = "Begin TMRX0B\r\n" + std::string(crypto::kRadix64Alphabet) + "\r\nEnd TMR\r\n";
  TempDir dir;
  WriteFileBytes(dir / "a.tmr", text);
  ContainerReader reader;
  ASSERT_TRUE(reader.OpenFile(dir / "a.tmr", false).ok());
  ASSERT_TRUE(reader.FindArmor().found);
  EXPECT_EQ(reader.Form(), ReaderForm::Armor);
  EXPECT_EQ(Take(reader, 48), expected);

  app::TextBuffer buffer;
  buffer.SetText(text);
  // The same reader switches from the file to the buffer, and FindArmor then searches the new
  // source from its start.
  reader.UseText(buffer);
  ASSERT_TRUE(reader.FindArmor().found);
  EXPECT_EQ(Take(reader, 48), expected);
  EXPECT_FALSE(reader.Failed());
}

struct SearchCase {
  const char* name;
  int linesBefore;
  std::string beginLine;  // empty: none
  bool found;
  // The value of the two hex digits after "TMRX"; 0 where they are absent or not hex.
  int formatCode;
};

void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.name; }

class ContainerReaderSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(ContainerReaderSearch, FindsTheBeginLineWithinTheFirst100Lines) {
  const SearchCase& c = GetParam();
  Lines lines;
  // Lines are numbered from 1, so the Begin line becomes line linesBefore + 1.
  for (int i = 1; i <= c.linesBefore; ++i) lines.push_back("line " + std::to_string(i) + " of the mail");
  if (!c.beginLine.empty()) lines.push_back(c.beginLine);
  for (auto& line : EncodeLines(Pattern(30, 9))) lines.push_back(line);
  lines.push_back("End TMR");
  const std::string text = Join(lines);

  TempDir dir;
  WriteFileBytes(dir / "s.tmr", text);
  app::TextBuffer buffer;
  buffer.SetText(text);
  // Each source gets its own reader; the file and the buffer hold the same text.
  for (const bool fromFile : {true, false}) {
    SCOPED_TRACE(fromFile ? "file" : "text");
    ContainerReader reader;
    if (fromFile) {
      ASSERT_TRUE(reader.OpenFile(dir / "s.tmr", false).ok());
    } else {
      reader.UseText(buffer);
    }
    const ContainerReader::ArmorStart start = reader.FindArmor();
    EXPECT_EQ(start.found, c.found);
    EXPECT_FALSE(reader.Failed());
    if (!c.found) continue;
    EXPECT_EQ(start.formatCode, c.formatCode);
    EXPECT_EQ(reader.BeginLine(), static_cast<std::uint64_t>(c.linesBefore + 1));
    // LineCounter names the next line to read, so right after the search it is one past the Begin
    // line.
    EXPECT_EQ(reader.LineCounter(), static_cast<std::uint64_t>(c.linesBefore + 2));
    EXPECT_EQ(Take(reader, 30), Pattern(30, 9));
  }
}

// The 100th line is still searched and the 101st is not. Lower-case hex and text after the digits
// are accepted, and missing or non-hex digits still find the armor but give code 0. The marker is
// case-sensitive and must start the line.
INSTANTIATE_TEST_SUITE_P(Cases, ContainerReaderSearch,
                         ::testing::Values(SearchCase{"OnTheFirstLine", 0, "Begin TMRX0B", true, 11},
                                           SearchCase{"OnThe100thLine", 99, "Begin TMRX0C", true, 12},
                                           SearchCase{"NotOnThe101stLine", 100, "Begin TMRX0C", false, 0},
                                           SearchCase{"LowerCaseHexDigits", 3, "Begin TMRX0a", true, 10},
                                           SearchCase{"TextAfterTheDigits", 0, "Begin TMRX07 armored", true, 7},
                                           SearchCase{"NonHexDigitsGiveCode0", 2, "Begin TMRXZZ", true, 0},
                                           SearchCase{"OneHexDigitThenNonHexGivesCode0", 0, "Begin TMRX7G", true, 0},
                                           SearchCase{"OneDigitOnlyGivesCode0", 0, "Begin TMRX7", true, 0},
                                           SearchCase{"NoDigitsGiveCode0", 0, "Begin TMRX", true, 0},
                                           SearchCase{"CaseMatters", 0, "BEGIN TMRX0B", false, 0},
                                           SearchCase{"MustStartTheLine", 0, " Begin TMRX0B", false, 0},
                                           SearchCase{"ShortTextWithoutArmor", 5, "", false, 0}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(ContainerReader, ReadsTheSameStreamFromLfCrLfFilesAndFromATextBuffer) {
  const Layout layout = ThreeFiles();
  const Lines text = layout.MakeArmor().Text({"From: someone", "", "Subject: files"});
  TempDir dir;
  WriteFileBytes(dir / "lf.tmr", Join(text, "\n"));
  WriteFileBytes(dir / "crlf.tmr", Join(text, "\r\n"));
  app::TextBuffer buffer;
  buffer.SetText(Join(text, "\r\n"));

  for (const char* source : {"lf.tmr", "crlf.tmr", "text"}) {
    SCOPED_TRACE(source);
    ContainerReader reader;
    if (std::string_view(source) == "text") {
      reader.UseText(buffer);
    } else {
      ASSERT_TRUE(reader.OpenFile(dir / source, false).ok());
    }
    const auto start = reader.FindArmor();
    ASSERT_TRUE(start.found);
    EXPECT_EQ(start.formatCode, 11);
    EXPECT_EQ(reader.BeginLine(), 4u);
    const auto positions = ExpectListsAndReads(reader, layout);
    // Local headers at line offsets 3, 6 and 10 from the Begin line (line 4).
    std::vector<std::uint64_t> lines;
    for (const auto& p : positions) lines.push_back(p.line);
    EXPECT_EQ(lines, (std::vector<std::uint64_t>{7, 10, 14}));
    // A text source is addressed by line number.
    if (std::string_view(source) == "text") {
      EXPECT_EQ(positions[2].value, 14u);
    }
  }
}

TEST(ContainerReader, SectionOf49BytesTakesTwoLinesAndTheNextSectionStartsOnAThird) {
  const Bytes first = Pattern(49, 11);
  const Bytes second = Pattern(10, 12);
  Armor armor;
  armor.Add(first);
  armor.Add(second);
  ASSERT_EQ(armor.lines.size(), 3u);
  const std::string text = Join(armor.Text());
  TempDir dir;
  WriteFileBytes(dir / "a.tmr", text);
  app::TextBuffer buffer;
  buffer.SetText(text);
  for (const bool fromFile : {true, false}) {
    SCOPED_TRACE(fromFile ? "file" : "text");
    ContainerReader reader;
    if (fromFile) {
      ASSERT_TRUE(reader.OpenFile(dir / "a.tmr", false).ok());
    } else {
      reader.UseText(buffer);
    }
    ASSERT_TRUE(reader.FindArmor().found);
    EXPECT_EQ(Take(reader, 49), first);
    EXPECT_EQ(reader.LineCounter(), 4u);
    reader.StartSection();
    EXPECT_EQ(Take(reader, 10), second);
    EXPECT_EQ(reader.LineCounter(), 5u);
    EXPECT_FALSE(reader.Failed());
  }
}

struct PiecesCase {
  const char* name;
  std::string data;                 // what follows the Begin line
  std::vector<std::string> pieces;  // the lines delivered, in order
};

void PrintTo(const PiecesCase& c, std::ostream* out) { *out << c.name; }

class ContainerReaderPieces : public ::testing::TestWithParam<PiecesCase> {};

TEST_P(ContainerReaderPieces, DeliversLinesAsTheLineRulesCutThem) {
  const PiecesCase& c = GetParam();
  TempDir dir;
  // An LF follows the Begin line; each case chooses how the data lines end.
  WriteFileBytes(dir / "p.tmr", "Begin TMRX0B\n" + c.data);
  ContainerReader reader;
  ASSERT_TRUE(reader.OpenFile(dir / "p.tmr", false).ok());
  ASSERT_TRUE(reader.FindArmor().found);
  for (std::size_t i = 0; i < c.pieces.size(); ++i) {
    reader.StartSection();
    // StartSection before each read makes every delivered piece its own line; DecodeLine gives
    // what that piece decodes to, with zeros where it is short.
    EXPECT_EQ(Take(reader, 48), DecodeLine(c.pieces[i])) << "piece " << i;
    EXPECT_EQ(reader.LineCounter(), i + 3);
  }
  ASSERT_FALSE(reader.Failed());
  // One more read must fail, which shows the reader delivered no line beyond the listed pieces.
  reader.StartSection();
  Take(reader, 1);
  EXPECT_TRUE(reader.Failed()) << "more lines than expected";
}

// The 64 characters of a full line, 18 plus signs, then the 8 characters of a 6-byte line: 90 in
// all. Cut after 82, the tail starts exactly with the 8-character group.
const std::string kLine90 = EncodeLines(Pattern(48, 20))[0] + std::string(18, '+') + EncodeLines(Pattern(6, 21))[0];
// 64 characters plus 18 filler characters make exactly 82, the longest line delivered whole.
const std::string kLine82 = EncodeLines(Pattern(48, 22))[0] + std::string(18, 'x');

// A line ends at LF or after 82 characters. A CR right before an LF inside the limit is dropped,
// but a CR that is the 82nd character stays, and the LF then ends an empty line. A lone CR stays
// in the line, and a last line without a terminator still counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContainerReaderPieces,
    ::testing::Values(
        PiecesCase{"Line90IsDeliveredAs82Then8", kLine90 + "\n", {kLine90.substr(0, 82), kLine90.substr(82)}},
        PiecesCase{"Line90WithCrLfAlike", kLine90 + "\r\n", {kLine90.substr(0, 82), kLine90.substr(82)}},
        PiecesCase{"Line82ThenLfLeavesAnEmptyLine", kLine82 + "\n", {kLine82, ""}},
        PiecesCase{
            "Line81KeepsItsCrWhenTheLfIsBeyond82", kLine82.substr(0, 81) + "\r\n", {kLine82.substr(0, 81) + "\r", ""}},
        PiecesCase{"LoneCrStaysInTheLine", "abc\rdef\n", {"abc\rdef"}},
        PiecesCase{"LastLineWithoutTerminator", "AbCd", {"AbCd"}}, PiecesCase{"EmptyLines", "\n\r\n", {"", ""}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(ContainerReader, Line90DeliversItsTailAsTheNextLine) {
  // The 8 characters after the first 82 carry 6 bytes of their own.
  TempDir dir;
  WriteFileBytes(dir / "p.tmr", "Begin TMRX0B\n" + kLine90 + "\n" + EncodeLines(Pattern(48, 23))[0] + "\n");
  ContainerReader reader;
  ASSERT_TRUE(reader.OpenFile(dir / "p.tmr", false).ok());
  ASSERT_TRUE(reader.FindArmor().found);
  // The 18 plus signs after the first 64 characters leave the 48 bytes of this line unchanged.
  EXPECT_EQ(Take(reader, 48), Pattern(48, 20));
  reader.StartSection();
  EXPECT_EQ(Take(reader, 6), Pattern(6, 21));
  reader.StartSection();
  EXPECT_EQ(Take(reader, 48), Pattern(48, 23));
  EXPECT_FALSE(reader.Failed());
}

// Writes data lines over parts: part 1 has the lines before and the Begin line, later parts
// a line of their own before "Begin TMR"; every part ends with "End TMR".
void WriteParts(const std::filesystem::path& dir, const std::string& stem, const Lines& data,
                const std::vector<std::size_t>& partSizes, std::string_view eol = "\n") {
  // Lines are taken from data in order, partSizes[k-1] of them for part k; each file name is stem
  // plus a two-digit part number, so part 1 is stem + "01".
  std::size_t next = 0;
  for (std::size_t k = 1; k <= partSizes.size(); ++k) {
    Lines lines;
    if (k == 1) {
      lines = {"Tamrel armor follows", BeginLine(0x0B)};
    } else {
      lines = {"Part " + std::to_string(k), "Begin TMR"};
    }
    for (std::size_t i = 0; i < partSizes[k - 1]; ++i) lines.push_back(data[next++]);
    lines.push_back("End TMR");
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02zu", k);
    // The last part uses CR LF: forms may differ between parts.
    WriteFileBytes(dir / (stem + digits), Join(lines, k == partSizes.size() ? "\r\n" : eol));
  }
}

TEST(ContainerReader, SplitContainerCountsLinesAsOneTextAndReturnsToEveryPart) {
  // Lines: header 1-2, local header 1 on 3, data 4-5 | local header 2 on 6 (the first data
  // line of part 2), data 7-8 | data 9, local header 3 on 10, data 11.
  const Layout layout = ThreeFiles();
  const Armor armor = layout.MakeArmor();
  ASSERT_EQ(armor.lines.size(), 11u);
  ASSERT_EQ(armor.offsets, (std::vector<std::uint32_t>{1, 3, 4, 6, 7, 10, 11}));
  TempDir dir;
  WriteParts(dir.path(), "box.P", armor.lines, {5, 3, 3});

  ContainerReader reader;
  ASSERT_TRUE(reader.OpenFile(dir / "box.P01", true).ok());
  EXPECT_TRUE(reader.Split());
  ASSERT_TRUE(reader.FindArmor().found);
  EXPECT_EQ(reader.BeginLine(), 2u);
  const auto positions = ExpectListsAndReads(reader, layout);
  // The second local header is recorded in part 1, at its "End TMR" line; the third after
  // skipping over the end of part 2.
  EXPECT_EQ(positions[0].part, 1);
  EXPECT_EQ(positions[1].part, 1);
  EXPECT_EQ(positions[2].part, 3);
  EXPECT_EQ(reader.PartNumber(), 1);  // the first file, read last, lies in part 1
  EXPECT_EQ(reader.Failure(), std::nullopt);
}

TEST(ContainerReader, SetPositionGoesBackIntoPart1AfterReadingPart3) {
  Armor armor;
  for (std::uint32_t i = 0; i < 6; ++i) armor.Add(Pattern(48, 30 + i));
  TempDir dir;
  WriteParts(dir.path(), "box.P", armor.lines, {2, 2, 2});
  ContainerReader reader;
  ASSERT_TRUE(reader.OpenFile(dir / "box.P01", true).ok());
  ASSERT_TRUE(reader.FindArmor().found);
  const ReaderPosition second = [&] {
    Take(reader, 48);
    reader.StartSection();
    return reader.Position();
  }();
  Take(reader, 48 * 4);
  EXPECT_EQ(reader.PartNumber(), 3);
  reader.SetPosition(second);
  EXPECT_EQ(reader.PartNumber(), 1);
  EXPECT_EQ(Take(reader, 48), Pattern(48, 31));
  // The second read after going back crosses from part 1 into part 2.
  EXPECT_EQ(Take(reader, 48), Pattern(48, 32));
  EXPECT_EQ(reader.PartNumber(), 2);
  EXPECT_FALSE(reader.Failed());
}

class ContainerReaderTenParts : public ::testing::TestWithParam<const char*> {};

TEST_P(ContainerReaderTenParts, Part09IsFollowedByPart10) {
  const std::string stem = GetParam();
  Armor armor;
  // 480 bytes fill ten lines, one per part, so each line after the first is read from a new part.
  armor.Add(Pattern(480, 40));
  TempDir dir;
  WriteParts(dir.path(), stem, armor.lines, std::vector<std::size_t>(10, 1));
  const std::filesystem::path first = dir / (stem + "01");
  EXPECT_TRUE(ContainerReader::IsSplitName(first));
  ContainerReader reader;
  ASSERT_TRUE(reader.OpenFile(first, ContainerReader::IsSplitName(first)).ok());
  ASSERT_TRUE(reader.FindArmor().found);
  EXPECT_EQ(Take(reader, 480), Pattern(480, 40));
  EXPECT_EQ(reader.PartNumber(), 10);
  EXPECT_EQ(reader.LineCounter(), 13u);  // Begin on line 2, ten data lines
  EXPECT_FALSE(reader.Failed());
}

INSTANTIATE_TEST_SUITE_P(Names, ContainerReaderTenParts, ::testing::Values("box.P", "box.p"), [](const auto& caseInfo) {
  return std::string(caseInfo.param) == "box.P" ? "UpperCase" : "LowerCase";
});

TEST(ContainerReader, PartNamesReplaceTheLastTwoCharacters) {
  struct Case {
    const char* first;
    int part;
    const char* expected;
  };
  // PartPath puts in the two-digit number, so 9 gives 09 and 10 gives 10. It keeps the case of the
  // letter before the digits, any directories and spaces in the name.
  for (const Case& c : {Case{"/tmp/dir/x.P01", 2, "/tmp/dir/x.P02"}, Case{"x.P01", 10, "x.P10"},
                        Case{"x.p01", 9, "x.p09"}, Case{"My Files.P01", 99, "My Files.P99"}}) {
    EXPECT_EQ(ContainerReader::PartPath(c.first, c.part), std::filesystem::path(c.expected)) << c.first;
  }
  struct NameCase {
    const char* name;
    bool split;
  };
  // A name counts only when its last component ends in a dot, P or p, and 01. Part 02, a third
  // digit, a missing dot, or a component after it rules a name out, while ".P01" alone is
  // accepted.
  for (const NameCase& c :
       {NameCase{"a.P01", true}, NameCase{"dir/a.p01", true}, NameCase{"A.p01", true}, NameCase{"a.P02", false},
        NameCase{"a.P011", false}, NameCase{"a.tmr", false}, NameCase{"aP01", false}, NameCase{"P01", false},
        NameCase{".P01", true}, NameCase{"a.P01/b", false}}) {
    EXPECT_EQ(ContainerReader::IsSplitName(c.name), c.split) << c.name;
  }
}

struct EndLineCase {
  const char* name;
  bool split;
  std::string endLine;
  std::string_view eol;
  bool switches;
};

void PrintTo(const EndLineCase& c, std::ostream* out) { *out << c.name; }

class ContainerReaderEndLine : public ::testing::TestWithParam<EndLineCase> {};

TEST_P(ContainerReaderEndLine, OnlyAnExactEndLineOfASplitContainerSwitchesParts) {
  const EndLineCase& c = GetParam();
  const Bytes a = Pattern(48, 50), b = Pattern(48, 51), next = Pattern(48, 52);
  TempDir dir;
  // Part 1 holds a, the tested end line, b and a real End line; part 2 holds next.
  WriteFileBytes(dir / "e.P01",
                 Join({BeginLine(11), EncodeLines(a)[0], c.endLine, EncodeLines(b)[0], "End TMR"}, c.eol));
  WriteFileBytes(dir / "e.P02", Join({"Begin TMR", EncodeLines(next)[0], "End TMR"}, c.eol));
  ContainerReader reader;
  ASSERT_TRUE(reader.OpenFile(dir / "e.P01", c.split).ok());
  ASSERT_TRUE(reader.FindArmor().found);
  EXPECT_EQ(Take(reader, 48), a);
  reader.StartSection();
  // A switch skips b and the rest of part 1 and reads next from part 2; without one, the tested
  // line is decoded as data and b follows it.
  if (c.switches) {
    EXPECT_EQ(Take(reader, 48), next);
    EXPECT_EQ(reader.PartNumber(), 2);
  } else {
    EXPECT_EQ(Take(reader, 48), DecodeLine(c.endLine));
    reader.StartSection();
    EXPECT_EQ(Take(reader, 48), b);
    EXPECT_EQ(reader.PartNumber(), 1);
  }
  EXPECT_EQ(reader.LineCounter(), c.switches ? 4u : 5u);
  EXPECT_FALSE(reader.Failed());
}

// CR LF still matches, since the CR is not part of the line; a trailing space or lower case does
// not. Without split mode, even the exact line is data.
INSTANTIATE_TEST_SUITE_P(Cases, ContainerReaderEndLine,
                         ::testing::Values(EndLineCase{"ExactEndLineSwitches", true, "End TMR", "\n", true},
                                           EndLineCase{"EndLineWithCrLfSwitches", true, "End TMR", "\r\n", true},
                                           EndLineCase{"TrailingSpaceIsNoEndLine", true, "End TMR ", "\n", false},
                                           EndLineCase{"LowerCaseIsNoEndLine", true, "End tmr", "\n", false},
                                           EndLineCase{"NotSplitDecodesTheEndLineAsData", false, "End TMR", "\n",
                                                       false}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(ContainerReader, BinaryP01IsReadAsOneFile) {
  std::string bytes = "TMRX\x0B";
  const Bytes tail = Pattern(300, 60);
  std::string body = "\nEnd TMR\n";
  body.append(tail.begin(), tail.end());
  bytes += body;
  TempDir dir;
  WriteFileBytes(dir / "b.P01", bytes);
  ContainerReader reader;
  ASSERT_TRUE(reader.OpenFile(dir / "b.P01", true).ok());
  std::uint8_t head[5] = {};
  ASSERT_EQ(*reader.ReadHead(head, 5), 5u);
  // SetBinary(5) continues right after the five head bytes, so the read returns exactly the bytes
  // after them.
  reader.SetBinary(5);
  Bytes all(body.size() + 10, 0xEE);
  // Asking for 10 bytes past the end returns only what the file holds. The "End TMR" line inside
  // comes back as data rather than switching parts, although the reader was opened as split.
  EXPECT_EQ(reader.ReadBytes(all.data(), all.size()), body.size());
  EXPECT_EQ(std::string(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(body.size())), body);
  EXPECT_TRUE(reader.Split());
  EXPECT_EQ(reader.PartNumber(), 1);
  EXPECT_FALSE(reader.Failed());
}

TEST(ContainerReader, BinaryReadsFollowPositionsAcrossBufferBoundaries) {
  const Bytes file = Pattern(200'000, 61);
  TempDir dir;
  WriteFileBytes(dir / "big.tmr", std::string(file.begin(), file.end()));
  ContainerReader reader;
  ASSERT_TRUE(reader.OpenFile(dir / "big.tmr", false).ok());
  std::uint8_t head[5];
  ASSERT_EQ(*reader.ReadHead(head, 5), 5u);
  reader.SetBinary(5);
  EXPECT_EQ(reader.Form(), ReaderForm::Binary);
  EXPECT_EQ(reader.Position().value, 5u);

  std::mt19937 gen(62);
  std::uint64_t at = 5;
  for (int i = 0; i < 300; ++i) {
    if (gen() % 4 == 0) {
      // Targets reach up to 100 bytes past the end, where reads return nothing.
      at = gen() % (file.size() + 100);
      if (gen() % 2 == 0) {
        // In binary form both SetPosition and SkipToNextEntry move to the absolute byte offset, as
        // the Position check below requires.
        reader.SetPosition(ReaderPosition{at, 1, 1});
      } else {
        reader.SkipToNextEntry(static_cast<std::uint32_t>(at));
      }
    }
    ASSERT_EQ(reader.Position().value, at);
    // Sizes up to past the buffer size, so large pieces go around the buffer.
    const std::size_t n = gen() % 3 == 0 ? gen() % 70'000 : gen() % 9000;
    Bytes out(n + 8, 0xA5);
    // Whatever is left from at, capped at n, and 0 at or past the end.
    const std::size_t expected = at >= file.size() ? 0 : std::min<std::size_t>(n, file.size() - at);
    ASSERT_EQ(reader.ReadBytes(out.data(), n), expected);
    ASSERT_TRUE(std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(expected),
                           file.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(at, file.size()))));
    // Bytes not read keep what the buffer held.
    for (std::size_t k = expected; k < out.size(); ++k) ASSERT_EQ(out[k], 0xA5);
    at += expected;
  }
  EXPECT_FALSE(reader.Failed());
}

TEST(ContainerReader, FilesShorterThan5BytesGiveAShortHeadAndNoArmor) {
  // Empty, one-byte and four-byte files give a head shorter than 5 without an error.
  for (const std::string& content : {std::string(), std::string("T"), std::string("TMRX")}) {
    TempDir dir;
    WriteFileBytes(dir / "short.tmr", content);
    ContainerReader reader;
    ASSERT_TRUE(reader.OpenFile(dir / "short.tmr", false).ok());
    std::uint8_t head[5] = {};
    const auto got = reader.ReadHead(head, 5);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(*got, content.size());
    EXPECT_EQ(std::string(head, head + *got), content);
    // FindArmor fails quietly: no armor is found and no failure is recorded.
    EXPECT_FALSE(reader.FindArmor().found);
    EXPECT_FALSE(reader.Failed());
  }
}

TEST(ContainerReader, MissingOrUnreadableFileGivesErrorOpening) {
  TempDir dir;
  // A directory with a container name must fail to open just like a missing file.
  std::filesystem::create_directory(dir / "folder.tmr");
  ContainerReader reader;
  for (const char* name : {"missing.tmr", "folder.tmr"}) {
    const app::Status status = reader.OpenFile(dir / name, false);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().code, app::ErrorCode::Io);
    // The message carries only the file name, not the full path that was opened.
    EXPECT_EQ(status.error().message, std::string("Error opening ") + name);
  }
  // Open errors come back as a status and are not recorded as a reader failure.
  EXPECT_FALSE(reader.Failed());
}

TEST(ContainerReader, ArmorEndingEarlyAbortsWithUnexpectedEnd) {
  // One data line and no End line, so the armor ends after 48 bytes.
  const std::string text = Join({BeginLine(11), EncodeLines(Pattern(48, 70))[0]});
  TempDir dir;
  WriteFileBytes(dir / "cut.tmr", text);
  app::TextBuffer buffer;
  buffer.SetText(text.substr(0, text.size() - 1));  // a final line break is an empty line there
  for (const bool fromFile : {true, false}) {
    SCOPED_TRACE(fromFile ? "file" : "text");
    ContainerReader reader;
    if (fromFile) {
      ASSERT_TRUE(reader.OpenFile(dir / "cut.tmr", false).ok());
    } else {
      reader.UseText(buffer);
    }
    ASSERT_TRUE(reader.FindArmor().found);
    // The count asked for is reported; the bytes no line carried keep the buffer's contents.
    const Bytes got = Take(reader, 60);
    EXPECT_TRUE(reader.Failed());
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 48), Pattern(48, 70));
    EXPECT_EQ(Bytes(got.begin() + 48, got.end()), Bytes(12, 0x5C));
    ASSERT_TRUE(reader.Failure().has_value());
    EXPECT_EQ(reader.Failure()->message, kUnexpectedEnd);
    EXPECT_EQ(reader.Failure()->code, app::ErrorCode::Truncated);

    // Once the caller clears the flag, the old failure is gone; skipping past the end fails
    // the same way.
    reader.ClearFailure();
    EXPECT_EQ(reader.Failure(), std::nullopt);
    reader.SetPosition(ReaderPosition{fromFile ? 0u : 1u, 1, 1});
    EXPECT_EQ(reader.Failure(), std::nullopt);
    reader.SkipLines(2);
    EXPECT_FALSE(reader.Failed());
    reader.SkipLines(1);
    EXPECT_TRUE(reader.Failed());
    ASSERT_TRUE(reader.Failure().has_value());
    EXPECT_EQ(reader.Failure()->message, kUnexpectedEnd);
  }
}

TEST(ContainerReader, MissingPartGivesErrorOpeningSplitFile) {
  TempDir dir;
  // Part 1 alone: reading 50 bytes needs a second line, reaches the End line and tries to open
  // m.P02.
  WriteFileBytes(dir / "m.P01", Join({BeginLine(11), EncodeLines(Pattern(48, 80))[0], "End TMR"}));
  ContainerReader reader;
  ASSERT_TRUE(reader.OpenFile(dir / "m.P01", true).ok());
  ASSERT_TRUE(reader.FindArmor().found);
  Take(reader, 50);
  EXPECT_TRUE(reader.Failed());
  ASSERT_TRUE(reader.Failure().has_value());
  // A CR separates the message from the full path of the missing part.
  EXPECT_EQ(reader.Failure()->message, "Error opening split file:\r" + (dir / "m.P02").string());
  EXPECT_EQ(reader.Failure()->code, app::ErrorCode::Io);
}

TEST(ContainerReader, PartWithoutItsBeginLineEndsUnexpectedly) {
  // Part 2 has no Begin line, a bare Begin line with nothing after it, or one with a trailing
  // space; in each case no data line follows, so the read runs out.
  for (const Lines& part2 : {Lines{"no armor here"}, Lines{"Begin TMR"}, Lines{"Begin TMR "}}) {
    TempDir dir;
    WriteFileBytes(dir / "m.P01", Join({BeginLine(11), EncodeLines(Pattern(48, 81))[0], "End TMR"}));
    WriteFileBytes(dir / "m.P02", Join(part2));
    ContainerReader reader;
    ASSERT_TRUE(reader.OpenFile(dir / "m.P01", true).ok());
    ASSERT_TRUE(reader.FindArmor().found);
    Take(reader, 50);
    EXPECT_TRUE(reader.Failed());
    ASSERT_TRUE(reader.Failure().has_value());
    EXPECT_EQ(reader.Failure()->message, kUnexpectedEnd);
  }
}

// A memory figure of this process ("VmRSS:", "VmHWM:" for the peak) in KiB.
std::optional<long> ReadStatusKib(const char* key) {
  // This reads a Linux-only file; without it or without the key the result is empty, and the
  // memory check is skipped.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // std::stol skips the spaces after the key and stops before the " kB" unit.
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
  }
  return std::nullopt;
}

// Starts a new peak (VmHWM) from the current resident size, where the system allows it.
bool ResetPeakMemory() {
  // Writing 5 to clear_refs resets the peak resident size to the current one. The result is false
  // when the file cannot be opened or the write fails.
  std::ofstream clear("/proc/self/clear_refs");
  if (!clear) return false;
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

TEST(ContainerReader, LargeArmorFileIsReadWithConstantMemory) {
  // 5 MiB of data makes 109,226 full lines of 48 bytes and a last line of 32.
  constexpr std::size_t kSize = 5 * 1024 * 1024;
  TempDir dir;
  {
    std::ofstream out(dir / "big.tmr", std::ios::binary);
    out << "Begin TMRX0B\r\n";
    std::mt19937 gen(100);
    std::uint8_t line[48];
    for (std::size_t done = 0; done < kSize; done += 48) {
      const std::size_t n = std::min<std::size_t>(48, kSize - done);
      for (std::size_t i = 0; i < n; ++i) line[i] = static_cast<std::uint8_t>(gen());
      out << crypto::Radix64Encode(line, n) << "\r\n";
    }
    out << "End TMR\r\n";
  }
  // Radix-64 turns 3 bytes into 4 characters and line ends add more, so the file must exceed 4/3
  // of the data.
  ASSERT_GT(std::filesystem::file_size(dir / "big.tmr"), kSize * 4 / 3);

  // The peak then measures this read alone; without the reset, only its growth counts.
  const std::optional<long> before = ReadStatusKib(ResetPeakMemory() ? "VmRSS:" : "VmHWM:");

  ContainerReader reader;
  ASSERT_TRUE(reader.OpenFile(dir / "big.tmr", false).ok());
  ASSERT_TRUE(reader.FindArmor().found);
  // The same seed as the writer regenerates the stream byte by byte while reading.
  std::mt19937 gen(100);
  std::uint8_t piece[8192];
  std::size_t mismatches = 0;
  for (std::size_t done = 0; done < kSize; done += sizeof piece) {
    const std::size_t n = std::min(sizeof piece, kSize - done);
    reader.ReadBytes(piece, n);
    // Mismatches are counted rather than asserted per byte, so a bad read gives one failure
    // instead of millions.
    for (std::size_t i = 0; i < n; ++i) mismatches += piece[i] != static_cast<std::uint8_t>(gen());
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_FALSE(reader.Failed());
  const std::optional<long> peak = ReadStatusKib("VmHWM:");
  if (before && peak) {
    // Growth under 3 MiB for an armor text of about 7 MiB shows the reader does not keep the whole
    // file in memory.
    EXPECT_LT(*peak - *before, 3 * 1024) << "the armor text is about 7 MiB";
  }
}

// Lines that stress the reader: markers, binary junk, over-long lines, partial groups.
std::string GarbageLine(std::mt19937& gen) {
  std::string line;
  // Eight cases of equal weight; cases 5 to 7 fall to the default, so printable lines are the most
  // common.
  switch (gen() % 8) {
    case 0:
      line = "Begin TMRX";
      // Up to three arbitrary bytes follow TMRX, so the format digits may be missing, non-hex or
      // control characters.
      for (auto i = gen() % 4; i > 0; --i) line += static_cast<char>(gen());
      return line;
    case 1:
      return "End TMR";
    case 2:
      return "Begin TMR";
    case 3:
      // Up to 299 arbitrary bytes, which may hold NUL, CR or LF and can exceed 82 characters.
      for (auto i = gen() % 300; i > 0; --i) line += static_cast<char>(gen());
      return line;
    case 4:
      return EncodeLines(Pattern(48, static_cast<std::uint32_t>(gen())))[0];
    default:
      for (auto i = gen() % 100; i > 0; --i) line += static_cast<char>(32 + gen() % 95);
      return line;
  }
}

std::string GarbageText(std::mt19937& gen) {
  // The empty terminator runs lines together, and a lone CR does not end a line.
  static const char* const kEnds[] = {"\n", "\r\n", "\r", ""};
  std::string text;
  for (auto i = gen() % 60; i > 0; --i) text += GarbageLine(gen) + kEnds[gen() % 4];
  return text;
}

TEST(ContainerReader, HostileInputNeverReadsOutOfBounds) {
  TempDir dir;
  std::mt19937 gen(110);
  for (int round = 0; round < 150; ++round) {
    for (int k = 1; k <= 3; ++k) {
      const std::filesystem::path part = dir / ("g.P0" + std::to_string(k));
      // Parts from the previous round are removed first, so parts 2 and 3 are each missing half
      // the time while part 1 always exists.
      std::filesystem::remove(part);
      if (k == 1 || gen() % 2 == 0) WriteFileBytes(part, GarbageText(gen));
    }
    app::TextBuffer buffer;
    buffer.SetText(GarbageText(gen));
    ContainerReader reader;
    const bool fromFile = gen() % 3 != 0;
    if (fromFile) {
      // Split mode is chosen at random, so the same parts are read both with and without part
      // switching.
      ASSERT_TRUE(reader.OpenFile(dir / "g.P01", gen() % 2 == 0).ok());
    } else {
      reader.UseText(buffer);
    }
    // Starting with the initial position keeps positions non-empty, so the modulo in case 6 never
    // divides by zero.
    std::vector<ReaderPosition> positions{reader.Position()};
    for (int op = 0; op < 60; ++op) {
      switch (gen() % 12) {
        case 0:
          reader.FindArmor();
          break;
        case 1:
        case 2:
        case 3: {
          const std::size_t n = gen() % 200;
          Bytes out(n + 16, 0x5C);
          // ReadBytes must never report more than asked. In armor form it reports the full count
          // even on failure; other forms leave the bytes past the count unwritten. The 16 guard
          // bytes past n must stay untouched in every form.
          const std::size_t got = reader.ReadBytes(out.data(), n);
          ASSERT_LE(got, n);
          if (reader.Form() == ReaderForm::Armor) {
            ASSERT_EQ(got, n);
          } else {
            for (std::size_t i = got; i < n; ++i) ASSERT_EQ(out[i], 0x5C);
          }
          for (std::size_t i = n; i < out.size(); ++i) ASSERT_EQ(out[i], 0x5C);
          break;
        }
        case 4:
          reader.StartSection();
          break;
        case 5:
          positions.push_back(reader.Position());
          break;
        case 6:
          if (gen() % 2 == 0) {
            reader.SetPosition(positions[gen() % positions.size()]);
          } else {
            // Arbitrary values, parts 1 to 4 and lines, most of them beyond what the source holds.
            reader.SetPosition(ReaderPosition{gen() % 5000, static_cast<int>(1 + gen() % 4), gen() % 200});
          }
          break;
        case 7:
          reader.SkipLines(gen() % 40);
          break;
        case 8:
          reader.SkipToNextEntry(static_cast<std::uint32_t>(gen() % 2 == 0 ? gen() : gen() % 50));
          break;
        case 9:
          reader.ClearFailure();
          break;
        case 10:
          // ReadHead is exercised only on a file source; the head count it returns sometimes
          // becomes the binary start.
          if (fromFile) {
            std::uint8_t head[5];
            const auto got = reader.ReadHead(head, 5);
            if (got.ok() && gen() % 2 == 0) reader.SetBinary(*got);
          }
          break;
        default:
          reader.Close();
          break;
      }
      // Any failure must be one of two known kinds: an unexpected end or a failed open.
      if (reader.Failed() && reader.Failure()) {
        const std::string& message = reader.Failure()->message;
        ASSERT_TRUE(message == kUnexpectedEnd || message.rfind("Error opening", 0) == 0) << message;
      }
    }
  }
}

}  // namespace
}  // namespace tamrel::container
