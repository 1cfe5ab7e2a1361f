// SPDX-License-Identifier: GPL-3.0-or-later
// The stored CRC-32 set into zip records: only where the record is what it should be and holds
// the found value, and never beyond the bytes given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/ZipCrcRecords.h"

namespace tamrel::archive {
namespace {

void PutLe32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t GetLe32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | bytes[at + i];
  return value;
}

// A central directory record: 46 fixed bytes, then the name and an extra field.
std::vector<std::uint8_t> DirectoryRecord(const std::string& name, std::uint32_t crc, std::size_t extra) {
  std::vector<std::uint8_t> record(46 + name.size() + extra, 0);
  PutLe32(record, 0, 0x02014B50);
  PutLe32(record, 16, crc);
  record[28] = static_cast<std::uint8_t>(name.size());
  record[30] = static_cast<std::uint8_t>(extra);
  std::copy(name.begin(), name.end(), record.begin() + 46);
  return record;
}

TEST(ZipCrcRecords, DescriptorTakesTheStoredCrcOnlyWhereItHoldsTheFoundOne) {
  struct Case {
    const char* name;
    std::uint32_t signature;
    std::uint32_t crc;
    std::size_t size;
    bool corrected;
  };
  const Case cases[] = {
      {"descriptor with the found CRC-32", 0x08074B50, 0x11111111, 16, true},
      {"zip64 descriptor", 0x08074B50, 0x11111111, 24, true},
      {"another CRC-32", 0x08074B50, 0x22222222, 16, false},
      {"no descriptor", 0x04034B50, 0x11111111, 16, false},
      {"cut before the CRC-32 ends", 0x08074B50, 0x11111111, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> record(16, 0);
    PutLe32(record, 0, c.signature);
    PutLe32(record, 4, c.crc);
    record.resize(c.size);
    const std::vector<std::uint8_t> before = record;
    EXPECT_EQ(CorrectDescriptor(record, 0x11111111, 0xABCDEF01), c.corrected);
    if (c.corrected) {
      EXPECT_EQ(GetLe32(record, 4), 0xABCDEF01u);
      EXPECT_EQ(std::vector<std::uint8_t>(record.begin() + 8, record.end()),
                std::vector<std::uint8_t>(before.begin() + 8, before.end()));
    } else {
      EXPECT_EQ(record, before);
    }
  }
}

TEST(ZipCrcRecords, DirectoryRecordOfEachCorrectedEntryTakesItsStoredCrc) {
  std::vector<std::uint8_t> directory;
  for (const auto& record :
       {DirectoryRecord("a.txt", 0xA, 9), DirectoryRecord("bb.txt", 0xB, 24), DirectoryRecord("c.txt", 0xC, 0)})
    directory.insert(directory.end(), record.begin(), record.end());
  const std::size_t second = 46 + 5 + 9;
  const std::size_t third = second + 46 + 6 + 24;
  // The end record after the directory is left alone.
  directory.insert(directory.end(), {0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0});

  // Entry 2 holds another value than the one found: it is not touched.
  const std::vector<CrcCorrection> corrections = {{1, 0xB, 0xBBBB}, {2, 0x5, 0xCCCC}};
  EXPECT_EQ(CorrectDirectory(directory, corrections), 1u);
  EXPECT_EQ(GetLe32(directory, 16), 0xAu);
  EXPECT_EQ(GetLe32(directory, second + 16), 0xBBBBu);
  EXPECT_EQ(GetLe32(directory, third + 16), 0xCu);
}

TEST(ZipCrcRecords, DirectoryCutShortIsWalkedNoFurtherThanItsBytes) {
  std::vector<std::uint8_t> directory = DirectoryRecord("a.txt", 0xA, 0);
  const std::vector<std::uint8_t> second = DirectoryRecord("long-name.txt", 0xB, 0);
  directory.insert(directory.end(), second.begin(), second.begin() + 50);  // its name cut off
  for (std::size_t size = 0; size <= directory.size(); ++size) {
    std::vector<std::uint8_t> cut(directory.begin(), directory.begin() + static_cast<std::ptrdiff_t>(size));
    // A record is corrected once its fixed part is there; the walk goes on only past a whole one.
    const std::size_t expected = (size >= 46 ? 1u : 0u) + (size >= 51 + 46 ? 1u : 0u);
    EXPECT_EQ(CorrectDirectory(cut, {{0, 0xA, 0xAAAA}, {1, 0xB, 0xBBBB}}), expected) << size;
  }
}

}  // namespace
}  // namespace tamrel::archive
