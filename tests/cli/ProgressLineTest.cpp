// SPDX-License-Identifier: GPL-3.0-or-later
// The progress bar's layout: it never outgrows the terminal, says what fits in order of use,
// and shortens names from the front so their ends stay readable.
#include "cli/ProgressLine.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace tamrel::cli {
namespace {

// Checks FormatProgressLine and FormatBytes from the CLI's progress display, measuring lines with
// TextColumns. Decrypting builds a reference state of 1 MiB done out of 4 MiB at 25% after two
// seconds, and the tests vary its detail, time, completion or the terminal width. They check exact
// lines at generous widths, which parts survive as the width shrinks, that a line never takes more
// than the width less one column, and that a name's width is counted in terminal columns, agreeing
// with wcswidth under a UTF-8 locale.
bool Has(const std::string& line, const std::string& part) { return line.find(part) != std::string::npos; }

ProgressState Decrypting(std::string detail) {
  ProgressState state;
  state.caption = "Decrypting from archive-of-1998.tmr";
  state.detail = std::move(detail);
  state.percent = 25;
  state.bytesKnown = true;
  state.done = 1u << 20;
  state.total = 4u << 20;
  state.seconds = 2.0;  // 512 KiB/s, so the remaining 3 MiB take six seconds
  return state;
}

// Cases sit on each side of the unit steps: 1023 stays in bytes, 1024 is 1.0 KiB, 1536 is 1.5 KiB,
// and 5 << 40 reaches TiB.
TEST(ProgressLine, BytesUseBinaryUnits) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0 B"},        {1023, "1023 B"},      {1024, "1.0 KiB"},
      {1536, "1.5 KiB"}, {3u << 20, "3.0 MiB"}, {5ULL << 40, "5.0 TiB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(FormatBytes(bytes), text) << bytes;
}

TEST(ProgressLine, AWideTerminalShowsEverything) {
  // The bar has 30 cells; 25% fills 7 of them, since 30 × 0.25 = 7.5 is cut down, just as 50%
  // fills 15 in the last test.
  const std::string line = FormatProgressLine(Decrypting("readme.txt"), 140);
  EXPECT_EQ(line,
            "Decrypting from archive-of-1998.tmr: readme.txt [#######                       ]  25%"
            "  1.0 MiB / 4.0 MiB   512.0 KiB/s  0:06 left");
}

TEST(ProgressLine, NarrowerTerminalsLeaveOutPartsAndNeverOverflow) {
  struct Case {
    int columns;
    std::vector<std::string> shown;
    std::vector<std::string> left;
  };
  // As the width shrinks, parts go in a fixed order: caption, rate, byte counts, time left, then
  // the bar, leaving only the percentage at 12 columns.
  const std::vector<Case> cases = {
      {80, {"readme.txt [", " 25%", "1.0 MiB / 4.0 MiB", "512.0 KiB/s", "0:06 left"}, {"Decrypting"}},
      {60, {"readme.txt [", " 25%", "1.0 MiB / 4.0 MiB", "0:06 left"}, {"Decrypting", "KiB/s"}},
      {40, {"readme.txt [", " 25%", "0:06 left"}, {"Decrypting", "KiB/s", "MiB"}},
      {30, {"readme.txt [", " 25%"}, {"left", "MiB"}},
      {12, {"25%"}, {"["}},
  };
  for (const Case& c : cases) {
    const std::string line = FormatProgressLine(Decrypting("readme.txt"), c.columns);
    SCOPED_TRACE(line);
    EXPECT_LE(TextColumns(line), static_cast<std::size_t>(c.columns - 1));
    for (const std::string& part : c.shown) EXPECT_TRUE(Has(line, part)) << part;
    for (const std::string& part : c.left) EXPECT_FALSE(Has(line, part)) << part;
  }
  // A 300-character name is laid out at every width from 1 to 200; at one column the line may
  // still take one column, hence max(columns - 1, 1).
  for (int columns = 1; columns <= 200; ++columns)
    EXPECT_LE(TextColumns(FormatProgressLine(Decrypting(std::string(300, 'n')), columns)),
              static_cast<std::size_t>(std::max(columns - 1, 1)))
        << columns;
}

TEST(ProgressLine, LongNamesKeepTheirEndAndCountCharactersNotBytes) {
  const std::string line =
      FormatProgressLine(Decrypting("reports/2026/\xc3\xa9t\xc3\xa9-summary-of-everything.txt"), 40);
  EXPECT_LE(TextColumns(line), 39U);
  // The name is cut from the front and marked with '...', keeping its end next to the bar.
  EXPECT_TRUE(line.starts_with("...")) << line;
  EXPECT_TRUE(Has(line, "everything.txt [")) << line;
  // A name of two-byte characters gets as many columns as one of ASCII.
  const std::string accented = FormatProgressLine(Decrypting(std::string(40, 'a')), 50);
  std::string wide;
  for (int i = 0; i < 40; ++i) wide += "\xc3\xa9";
  EXPECT_EQ(TextColumns(FormatProgressLine(Decrypting(wide), 50)), TextColumns(accented));
}

// The columns of a name agree with the C library's own account (wcswidth in a UTF-8 locale),
// and a line of wide characters still fits.
TEST(ProgressLine, WideAndCombiningCharactersTakeTheColumnsATerminalGivesThem) {
  // mbstowcs and wcswidth follow the LC_CTYPE locale, so the test stops if C.UTF-8 is not
  // available.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  const std::string names[] = {
      "plain.txt",
      "caf\xc3\xa9.txt",                           // precomposed
      "cafe\xcc\x81.txt",                          // e + combining acute
      "\xe5\xa0\xb1\xe5\x91\x8a\xe6\x9b\xb8.txt",  // CJK ideographs
      "\xed\x95\x9c\xea\xb8\x80.doc",              // Hangul syllables
      "\xef\xbc\xa1\xef\xbc\xa2.txt",              // fullwidth Latin
      "\xf0\x9f\x93\x81 folder",                   // emoji
  };
  for (const std::string& name : names) {
    // A multibyte string never yields more wide characters than it has bytes, so name.size() + 1
    // is room enough; mbstowcs returns (size_t)-1 on an invalid sequence.
    std::wstring wide(name.size() + 1, L'\0');
    const std::size_t count = std::mbstowcs(wide.data(), name.c_str(), wide.size());
    ASSERT_NE(count, static_cast<std::size_t>(-1)) << name;
    // Trimmed to the converted count so wcswidth sees only the name.
    wide.resize(count);
    EXPECT_EQ(static_cast<int>(TextColumns(name)), ::wcswidth(wide.c_str(), wide.size())) << name;
  }
  // Back in the C locale, the width bound below is checked as in the other tests.
  std::setlocale(LC_CTYPE, "C");
  std::string ideographs;
  for (int i = 0; i < 60; ++i) ideographs += "\xe6\x9b\xb8";
  for (int columns = 1; columns <= 120; ++columns)
    EXPECT_LE(TextColumns(FormatProgressLine(Decrypting(ideographs), columns)),
              static_cast<std::size_t>(std::max(columns - 1, 1)))
        << columns;
}

TEST(ProgressLine, NoRateOrTimeLeftBeforeASecondHasPassed) {
  ProgressState state = Decrypting("readme.txt");
  state.seconds = 0.5;
  const std::string line = FormatProgressLine(state, 120);
  EXPECT_TRUE(Has(line, "1.0 MiB / 4.0 MiB")) << line;
  EXPECT_FALSE(Has(line, "/s")) << line;
  EXPECT_FALSE(Has(line, "left")) << line;
  state.seconds = 2;
  // With done equal to total nothing remains, so no time left appears even after two seconds.
  state.done = state.total;
  state.percent = 100;
  EXPECT_FALSE(Has(FormatProgressLine(state, 120), "left"));
}

TEST(ProgressLine, WithoutBytesOnlyThePercentage) {
  ProgressState state;
  state.caption = "Computing";
  state.detail = "key 1 of 3";
  state.percent = 50;
  // bytesKnown is not set, so nothing follows the percentage; 50% fills 15 of the 30 cells.
  EXPECT_EQ(FormatProgressLine(state, 80), "Computing: key 1 of 3 [###############               ]  50%");
}

}  // namespace
}  // namespace tamrel::cli
