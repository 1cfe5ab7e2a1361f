// SPDX-License-Identifier: GPL-3.0-or-later
// Key IDs as typed and as stored: what parses, what a typed ID matches, how they are written.
#include <gtest/gtest.h>

#include "keys/KeyId.h"

namespace tamrel::keys {
namespace {

// The mark is optional ('-' 0, '+' 1, '*' 2, none gives no size class). Hex digits may be either
// case and there must be exactly eight. "?" is refused even though ToString writes it, and so is
// leading whitespace.
TEST(KeyId, TypedIdsParseWithOrWithoutTheirSizeMark) {
  struct Case {
    const char* typed;
    bool valid;
    std::optional<std::uint8_t> sizeClass;
    std::uint32_t value;
  };
  const Case cases[] = {
      {"-0A11CE00", true, 0, 0x0A11CE00u},
      {"+0000002f", true, 1, 0x2Fu},
      {"*FFFFFFFF", true, 2, 0xFFFFFFFFu},
      {"0a11ce00", true, std::nullopt, 0x0A11CE00u},
      {"?0A11CE00", false, {}, 0},
      {"-0A11CE0", false, {}, 0},
      {"-0A11CE000", false, {}, 0},
      {"0A11CE0G", false, {}, 0},
      {"", false, {}, 0},
      {"--0A11CE0", false, {}, 0},
      {" 0A11CE00", false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::optional<KeyIdPattern> parsed = KeyIdPattern::Parse(c.typed);
    ASSERT_EQ(parsed.has_value(), c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(parsed->sizeClass, c.sizeClass);
    EXPECT_EQ(parsed->value, c.value);
  }
}

// A pattern without a mark matches a key of any size class with the same value. A mark also has to
// equal the key's size class.
TEST(KeyId, DigitsAloneMatchEverySizeAndAMarkOnlyItsOwn) {
  const KeyId small{0, 0x0A11CE00u};
  const KeyId large{2, 0x0A11CE00u};
  EXPECT_TRUE(KeyIdPattern::Parse("0A11CE00")->Matches(small));
  EXPECT_TRUE(KeyIdPattern::Parse("0A11CE00")->Matches(large));
  EXPECT_TRUE(KeyIdPattern::Parse("-0a11ce00")->Matches(small));
  EXPECT_FALSE(KeyIdPattern::Parse("-0A11CE00")->Matches(large));
  EXPECT_FALSE(KeyIdPattern::Parse("0A11CE01")->Matches(small));
}

// Digits are written in upper case whatever case was typed. Size class 7, which has no mark, is
// written with "?", and a pattern parsed without a mark is written with no mark at all.
TEST(KeyId, WrittenAsTheKeyIdString) {
  EXPECT_EQ((KeyId{0, 0x0A11CE00u}.ToString()), "-0A11CE00");
  EXPECT_EQ((KeyId{1, 0x2Fu}.ToString()), "+0000002F");
  EXPECT_EQ((KeyId{2, 1u}.ToString()), "*00000001");
  EXPECT_EQ((KeyId{7, 1u}.ToString()), "?00000001");
  EXPECT_EQ(KeyIdPattern::Parse("0a11ce00")->ToString(), "0A11CE00");
  EXPECT_EQ(KeyIdPattern::Parse("+0000002f")->ToString(), "+0000002F");
}

}  // namespace
}  // namespace tamrel::keys
