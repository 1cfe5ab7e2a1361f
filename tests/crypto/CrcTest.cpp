// SPDX-License-Identifier: GPL-3.0-or-later
// CRC-32: the lookup table, published check values, and the register against zlib's crc32 on
// random data fed in random pieces.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "crypto/CpuFeatures.h"
#include "crypto/Crc.h"
#include "crypto/CrcKernels.h"
#include "support/Hex.h"
#include "support/VectorFile.h"

namespace tamrel::crypto {
namespace {

using test::Bytes;
using test::RandomBytes;

// zlib's crc32 takes and returns a finished checksum, so it is the oracle for Crc::Value and
// Crc32; the complemented register that the kernels use is handled where they are tested.
std::uint32_t ZlibCrc32(std::uint32_t start, const std::uint8_t* data, std::size_t length) {
  return static_cast<std::uint32_t>(crc32(start, data, static_cast<uInt>(length)));
}

// Entries 0, 1 and 255 are pinned to literal values as well, so the check does not rest on zlib's
// table alone.
TEST(Crc, TableEqualsZlibTable) {
  EXPECT_EQ(CrcTable[0], 0u);
  EXPECT_EQ(CrcTable[1], 0x77073096u);
  EXPECT_EQ(CrcTable[255], 0x2D02EF8Du);
  const z_crc_t* zlibTable = get_crc_table();
  for (std::size_t n = 0; n < 256; ++n) EXPECT_EQ(CrcTable[n], zlibTable[n]) << "entry " << n;
}

TEST(Crc, PublishedCheckValues) {
  for (const auto& v : test::LoadVectors("crc32.vec")) {
    SCOPED_TRACE(v.source + ", line " + std::to_string(v.line));
    // A vector gives its message either as text or as hex under "Msg"; Text wins when a vector has
    // both.
    const Bytes message = v.Has("Text") ? test::FromText(v.Text("Text")) : v.HexBytes("Msg");
    // The expected checksum is written in hex, without a 0x prefix being required.
    const std::uint32_t expected = static_cast<std::uint32_t>(std::stoul(v.Text("Crc"), nullptr, 16));
    EXPECT_EQ(Crc32(message), expected);
  }
}

// An empty update must not change any start value, and a default Crc starts at 0, so the start is
// a finished checksum rather than the inverted register.
TEST(Crc, EmptyDataLeavesTheChecksumAndGivesZeroFromTheStart) {
  Crc crc(0x12345678u);
  crc.Update({});
  EXPECT_EQ(crc.Value(), 0x12345678u);
  EXPECT_EQ(Crc{}.Value(), 0u);
  EXPECT_EQ(Crc32({}), 0u);
}

// Going on from an earlier checksum is zlib's crc32(start, ...).
TEST(Crc, ChecksumGoingOnFromAnyStartMatchesZlibForEveryShortLengthAndAlignment) {
  std::mt19937 rng(5202);
  const Bytes data = RandomBytes(rng, 64);
  // Offsets 0..7 and lengths 0..40 give every start alignment and every short tail; the length
  // condition also keeps offset plus length inside the 64 bytes.
  for (std::size_t offset = 0; offset < 8; ++offset) {
    for (std::size_t length = 0; offset + length <= data.size() && length <= 40; ++length) {
      // A fresh random start for each case means no register value is special.
      const std::uint32_t start = static_cast<std::uint32_t>(rng());
      Crc crc(start);
      crc.Update({data.data() + offset, length});
      EXPECT_EQ(crc.Value(), ZlibCrc32(start, data.data() + offset, length))
          << "offset " << offset << ", length " << length;
    }
  }
}

TEST(Crc, RandomDataInRandomPiecesMatchesZlib) {
  std::mt19937 rng(5203);
  for (int trial = 0; trial < 30; ++trial) {
    // Lengths run 0..30000, so an empty buffer can occur and the loop below then never runs.
    const Bytes data = RandomBytes(rng, std::uniform_int_distribution<std::size_t>(0, 30000)(rng));
    Crc crc;
    for (std::size_t at = 0; at < data.size();) {
      // Pieces of 0..9000 bytes are clamped to what is left; a zero-length piece is passed to
      // Update and does not advance, and the loop simply draws again.
      const std::size_t piece = std::min(data.size() - at, std::uniform_int_distribution<std::size_t>(0, 9000)(rng));
      crc.Update({data.data() + at, piece});
      at += piece;
    }
    const std::uint32_t expected = ZlibCrc32(0, data.data(), data.size());
    EXPECT_EQ(crc.Value(), expected) << "trial " << trial;
    EXPECT_EQ(Crc32(data), expected) << "trial " << trial;
  }
}

// Lengths up to a few hundred bytes cross every boundary of the folding code (64-byte start,
// 64-byte steps, 16-byte steps, byte tail); offsets make the loads unaligned.
TEST(Crc, EveryLengthAtEveryAlignmentMatchesZlibOnBothKernels) {
  std::mt19937 rng(5204);
  const Bytes data = RandomBytes(rng, 400 + 16);
  // The folding kernel is tried only when the processor reports carry-less multiplication.
  const bool folding = DetectedCpuFeatures().pclmul;
  for (std::size_t offset = 0; offset < 16; ++offset) {
    for (std::size_t length = 0; length <= 400; ++length) {
      const std::uint32_t start = static_cast<std::uint32_t>(rng());
      // The kernels take and return the complemented register: CrcUpdatePortable gets ~start, and
      // its result is the complement of zlib's finished value, which is why Crc::Value must equal
      // ~expected.
      const std::uint32_t expected = ~ZlibCrc32(start, data.data() + offset, length);
      ASSERT_EQ(CrcUpdatePortable(~start, data.data() + offset, length), expected)
          << "portable, offset " << offset << ", length " << length;
      Crc crc(start);
      crc.Update({data.data() + offset, length});
      // ASSERT ends the test at the first mismatch, so one wrong boundary gives one message, not
      // thousands.
      ASSERT_EQ(crc.Value(), ~expected) << "offset " << offset << ", length " << length;
#ifdef TAMREL_HAVE_CRC_FOLDING
      // Skipped on processors without pclmul; the portable kernel and Crc are still checked on
      // every case.
      if (folding) {
        ASSERT_EQ(CrcUpdateFolding(~start, data.data() + offset, length), expected)
            << "folding, offset " << offset << ", length " << length;
      }
#endif
    }
  }
  (void)folding;
}

#ifdef TAMREL_HAVE_CRC_FOLDING
TEST(Crc, FoldingMatchesPortableOnLongRandomBuffers) {
  // On processors without carry-less multiplication the folding kernel cannot run, so the test is
  // skipped.
  if (!DetectedCpuFeatures().pclmul) GTEST_SKIP() << "no carry-less multiplication on this processor";
  std::mt19937 rng(5205);
  for (int trial = 0; trial < 50; ++trial) {
    // Lengths up to 70000 run the 64-byte folding loop many times; the same start goes to both
    // kernels, since only their agreement is checked.
    const Bytes data = RandomBytes(rng, std::uniform_int_distribution<std::size_t>(0, 70000)(rng));
    const std::uint32_t start = static_cast<std::uint32_t>(rng());
    EXPECT_EQ(CrcUpdateFolding(start, data.data(), data.size()), CrcUpdatePortable(start, data.data(), data.size()))
        << "trial " << trial << ", length " << data.size();
  }
}
#endif

}  // namespace
}  // namespace tamrel::crypto
