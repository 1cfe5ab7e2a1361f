// SPDX-License-Identifier: GPL-3.0-or-later
#include "container/ContainerFormat.h"

#include <gtest/gtest.h>

namespace tamrel::container {
namespace {

// Packs a date and time in the DOS layout: years since 1980 from bit 25, month from bit 21, day
// from bit 16, hour from bit 11, minute from bit 5, and seconds halved in the low five bits, so 58
// seconds are stored as 29.
std::uint32_t DosDate(int year, int month, int day, int hour, int minute, int second) {
  return static_cast<std::uint32_t>(((year - 1980) << 25) | (month << 21) | (day << 16) | (hour << 11) | (minute << 5) |
                                    (second / 2));
}

// Fills only the fields the display line reads and marks the magic as valid; every other
// LocalHeader field keeps its default.
LocalHeader Header(std::string longName, std::string shortName, std::int32_t size, std::int32_t stored,
                   std::uint32_t date, std::uint32_t crc) {
  LocalHeader h;
  h.magicOk = true;
  h.longName = std::move(longName);
  h.shortName = std::move(shortName);
  h.fileSize = size;
  h.storedSize = stored;
  h.fileDate = date;
  h.crc = crc;
  return h;
}

TEST(FileDisplayLine, Examples) {
  const std::uint32_t june = DosDate(1998, 6, 19, 22, 22, 0);
  struct Case {
    LocalHeader header;
    const char* expected;
  };
  // Traced from the expected texts: 678 of 1234 stored gives 45%, 108 of 100 gives -8%, 0 of 0
  // gives 0%, 1 of 12345678 gives 99% rather than 100%, and 0 of 10 gives 100%. An empty long name
  // falls back to the short name in lower case. Name and right-aligned size fill 28 columns, and a
  // 32-character name pushes the size on with no gap. Hours 22, 0 and 12 show as 10p, 12a and 12p.
  const Case cases[] = {
      {Header("readme.txt", "README.TXT", 1234, 678, june, 0x1A2B3C4D),
       "readme.txt              1234 45% 06-19-98 10:22p 1A2B3C4D"},
      {Header("", "README.TXT", 1234, 678, june, 0x1A2B3C4D),
       "readme.txt              1234 45% 06-19-98 10:22p 1A2B3C4D"},
      {Header("grew.bin", "", 100, 108, june, 0), "grew.bin                 100  -8% 06-19-98 10:22p 00000000"},
      {Header("empty", "", 0, 0, june, 0), "empty                      0  0% 06-19-98 10:22p 00000000"},
      {Header("a-very-long-file-name-indeed.txt", "", 12345678, 1, DosDate(2001, 1, 2, 0, 5, 0), 0xFFFFFFFF),
       "a-very-long-file-name-indeed.txt12345678 99% 01-02-01 12:05a FFFFFFFF"},
      {Header("noon", "", 10, 0, DosDate(2020, 12, 31, 12, 59, 58), 1),
       "noon                      10 100% 12-31-20 12:59p 00000001"},
  };
  for (const Case& c : cases) EXPECT_EQ(FileDisplayLine(c.header), c.expected);
}

// Month 13, hour 24 and minute 60 still fit their bit fields, so these zeros come from the date
// check, not from the packing; 2000 is a leap year and 1999 is not.
TEST(DosDateText, DatesThatCannotBeConvertedShowZeros) {
  EXPECT_EQ(DosDateText(0), "00-00-00 00:00a");                              // day 0, month 0
  EXPECT_EQ(DosDateText(DosDate(1999, 2, 29, 1, 1, 0)), "00-00-00 00:00a");  // no 29 February
  EXPECT_EQ(DosDateText(DosDate(2000, 2, 29, 1, 1, 0)), "02-29-00 01:01a");
  EXPECT_EQ(DosDateText(DosDate(2000, 13, 1, 1, 1, 0)), "00-00-00 00:00a");
  EXPECT_EQ(DosDateText(DosDate(2000, 1, 1, 24, 0, 0)), "00-00-00 00:00a");
  EXPECT_EQ(DosDateText(DosDate(2000, 1, 1, 1, 60, 0)), "00-00-00 00:00a");
}

TEST(ParseLocalHeader, FieldsAndNamesStayWithinTheGivenLength) {
  // Magic and method byte come first, then file size, stored size, date, CRC and next-entry offset
  // as four-byte little-endian values (0x10 0 0 0 reads as 16). One more byte follows, then the
  // 12-byte short name kept with its NUL padding, then the long-name length byte.
  std::vector<std::uint8_t> bytes = {'T', 'M', 'R', 1,    0x10, 0,    0,    0,    0x08, 0, 0, 0, 1,
                                     2,   3,   4,   0x4D, 0x3C, 0x2B, 0x1A, 0x00, 0x01, 0, 0, 12};
  const std::string shortName("README.TXT\0\0", 12);
  bytes.insert(bytes.end(), shortName.begin(), shortName.end());
  bytes.push_back(200);                        // long name claims 200 characters ...
  bytes.insert(bytes.end(), {'a', 'b', 'c'});  // ... but only three follow
  const LocalHeader h = ParseLocalHeader(bytes.data(), bytes.size());
  EXPECT_TRUE(h.magicOk);
  EXPECT_EQ(h.method, 1);
  EXPECT_EQ(h.fileSize, 16);
  EXPECT_EQ(h.storedSize, 8);
  EXPECT_EQ(h.fileDate, 0x04030201u);
  EXPECT_EQ(h.crc, 0x1A2B3C4Du);
  EXPECT_EQ(h.nextEntry, 0x100u);
  EXPECT_EQ(h.shortName, std::string("README.TXT\0\0", 12));
  EXPECT_EQ(h.longName, "abc");

  // 37 bytes end right after the short name, so the long-name length byte lies outside the given
  // length and the long name stays empty.
  const LocalHeader exact = ParseLocalHeader(bytes.data(), 37);
  EXPECT_EQ(exact.longName, "");
  // Two bytes cannot hold the magic, so magicOk is false and the sizes stay zero.
  const LocalHeader tiny = ParseLocalHeader(bytes.data(), 2);
  EXPECT_FALSE(tiny.magicOk);
  EXPECT_EQ(tiny.fileSize, 0);
}

TEST(LookupFormat, OnlyCodesThreeToTwelve) {
  for (int code : {0, 1, 2, 13, 255}) EXPECT_FALSE(LookupFormat(code)) << code;
  EXPECT_EQ(LookupFormat(3)->headerSize, 19u);
  EXPECT_EQ(LookupFormat(4)->blowfishVariant, 1);
  EXPECT_EQ(LookupFormat(7)->blowfishVariant, 0);
  EXPECT_STREQ(LookupFormat(12)->cipherName, "288-bit Cascade");
  EXPECT_EQ(LookupFormat(9)->form, HeaderForm::PublicKey);
  EXPECT_EQ(LookupFormat(10)->keyBytes, 16u);
}

}  // namespace
}  // namespace tamrel::container
