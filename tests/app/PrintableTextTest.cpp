// SPDX-License-Identifier: GPL-3.0-or-later
// Untrusted text made safe to show: a table of the cases that matter, and on many generated
// strings the properties every caller relies on, with glibc's iconv as the independent judge
// of what is valid UTF-8 (what it can turn into UTF-32).
#include <gtest/gtest.h>

#include <random>

#include "Utf8Reference.h"
#include "app/PrintableText.h"

namespace tamrel::app {
namespace {

bool IconvAcceptsUtf8(const std::string& text) { return test::CodePointsByIconv(text).has_value(); }

struct Case {
  std::string in;
  std::string escaped;    // EscapeControls: the input's own bytes, controls escaped
  std::string printable;  // Printable: UTF-8, controls escaped
  bool controls;
};

TEST(PrintableText, EscapesControlsAndReadsNonUtf8AsLatin1) {
  const std::string same = "\x01";  // escaped and printable forms are the same
  const std::vector<Case> cases = {
      {"readme.txt", same, "readme.txt", false},
      {"", same, "", false},
      {"C:\\DOCS\\a b.txt", same, "C:\\DOCS\\a b.txt", false},  // a backslash stays as stored
      {"evil\x1b[31mred", same, "evil\\x1b[31mred", true},
      {"two\nlines\r\tx", same, "two\\nlines\\r\\tx", true},
      {std::string("nul\0byte", 8), same, "nul\\x00byte", true},
      {"del\x7f", same, "del\\x7f", true},
      {"\x01\x1f", same, "\\x01\\x1f", true},
      {"caf\xc3\xa9", same, "caf\xc3\xa9", false},            // UTF-8 as it is
      {"\xe2\x82\xac 5", same, "\xe2\x82\xac 5", false},      // three bytes
      {"\xf0\x9f\x94\x91", same, "\xf0\x9f\x94\x91", false},  // four bytes
      {"csi\xc2\x9b"
       "2J",
       same, "csi\\x9b2J", true},  // C1 written in UTF-8
      {"\xc2\x80\xc2\x9f\xc2\xa0", same, "\\x80\\x9f\xc2\xa0", true},
      {"caf\xe9", "caf\xe9", "caf\xc3\xa9", false},                                  // 8-bit text: ISO 8859-1
      {"R\xe9sum\xe9\x9b", "R\xe9sum\xe9\\x9b", "R\xc3\xa9sum\xc3\xa9\\x9b", true},  // its C1 bytes too
      {"\xff\xa0", "\xff\xa0", "\xc3\xbf\xc2\xa0", false},
      {"\xc0\xaf", "\xc0\xaf", "\xc3\x80\xc2\xaf", false},                           // overlong: not UTF-8
      {"\xed\xa0\x80", "\xed\xa0\\x80", "\xc3\xad\xc2\xa0\\x80", true},              // a surrogate: not UTF-8
      {"\xf4\x90\x80\x80", "\xf4\\x90\\x80\\x80", "\xc3\xb4\\x90\\x80\\x80", true},  // beyond U+10FFFF
      {"cut\xe2\x82\x1b", "cut\xe2\\x82\\x1b", "cut\xc3\xa2\\x82\\x1b", true},       // a sequence cut short
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.in));
    EXPECT_EQ(EscapeControls(c.in), c.escaped == same ? c.printable : c.escaped);
    EXPECT_EQ(Printable(c.in), c.printable);
    EXPECT_EQ(HasControlCharacters(c.in), c.controls);
  }
  EXPECT_EQ(DecodedText("caf\xe9\x1b"), "caf\xc3\xa9\x1b");
  EXPECT_EQ(DecodedText("caf\xc3\xa9\x1b"), "caf\xc3\xa9\x1b");
}

// Pieces a hostile name is made of: valid and broken sequences, controls, plain text.
const std::vector<std::string> kPieces = {
    "a",
    "Z",
    " ",
    "\\",
    "\x1b",
    "\n",
    "\r",
    "\x7f",
    std::string("\0", 1),
    "\xc2\x85",
    "\xc2\xa9",
    "\xc3\xa9",
    "\xe2\x80\xae",
    "\xef\xbf\xbd",
    "\xf0\x9f\x98\x80",
    "\x80",
    "\x9b",
    "\xa0",
    "\xc0",
    "\xc1\xbf",
    "\xe0\x80\x80",
    "\xed\xbf\xbf",
    "\xf5\x80\x80\x80",
    "\xe2\x82",
    "\xff",
    "\xfe",
};

TEST(PrintableText, NoControlSurvivesAndTheDecodingFollowsIconv) {
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> piece(0, kPieces.size() - 1);
  std::uniform_int_distribution<int> count(0, 8);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (int n = count(random); n > 0; --n) text += kPieces[piece(random)];
    SCOPED_TRACE(::testing::PrintToString(text));
    const std::string shown = Printable(text);
    ASSERT_TRUE(IconvAcceptsUtf8(shown));
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const auto b = static_cast<unsigned char>(shown[i]);
      ASSERT_TRUE(b >= 0x20 && b != 0x7f) << "raw control at " << i;
      if (b == 0xc2 && i + 1 < shown.size()) {
        ASSERT_GE(static_cast<unsigned char>(shown[i + 1]), 0xa0u) << "raw C1";
      }
    }
    ASSERT_EQ(DecodedText(text) == text, IconvAcceptsUtf8(text));
    ASSERT_EQ(HasControlCharacters(text), shown != DecodedText(text));
    ASSERT_EQ(Printable(shown), shown) << "escaping twice changes nothing";
    // The escaped text in its own encoding: read as a display reads it, no control is left.
    const std::string escaped = EscapeControls(text);
    ASSERT_EQ(Printable(escaped), DecodedText(escaped));
    if (IconvAcceptsUtf8(text)) {
      ASSERT_EQ(escaped, shown);
    }
  }
}

}  // namespace
}  // namespace tamrel::app
