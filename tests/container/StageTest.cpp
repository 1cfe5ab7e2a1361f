// SPDX-License-Identifier: GPL-3.0-or-later
// The stages of one file's chain on their own: inflating fed in any pieces, the checksum tap
// against zlib's CRC-32 and OpenSSL's SHA-1, and a file sink that is dropped within a file.
#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "TempDir.h"
#include "container/ChecksumTap.h"
#include "container/DataStage.h"
#include "container/FileSink.h"
#include "container/Inflater.h"
#include "crypto/Sha.h"
#include "forge/LzssEncoder.h"

namespace tamrel::container {
namespace {

// Gives the data in the pieces the cut positions make (an empty piece where two cuts meet
// would end the data, so equal cuts are given once).
class CutSource : public PieceSource {
 public:
  CutSource(const std::vector<std::uint8_t>& data, std::vector<std::size_t> cuts) : m_data(data) {
    cuts.push_back(data.size());
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (const std::size_t cut : cuts)
      if (cut > 0) m_ends.push_back(cut);
  }
  std::span<const std::uint8_t> Next() override {
    if (m_next >= m_ends.size()) return {};
    const std::size_t begin = m_next == 0 ? 0 : m_ends[m_next - 1];
    const std::size_t end = m_ends[m_next++];
    return std::span<const std::uint8_t>(m_data).subspan(begin, end - begin);
  }

 private:
  const std::vector<std::uint8_t>& m_data;
  std::vector<std::size_t> m_ends;
  std::size_t m_next = 0;
};

class Collect : public PlainSink {
 public:
  void Write(std::span<const std::uint8_t> bytes) override { data.insert(data.end(), bytes.begin(), bytes.end()); }
  std::vector<std::uint8_t> data;
};

// Text with repeats near and far, so matches reach back across any cut of the packed data.
std::vector<std::uint8_t> RepetitiveText() {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i % 7) + " of the notes, again and again\r\n";
  text += std::string(300, 'x') + "tail";
  return {text.begin(), text.end()};
}

std::vector<std::uint8_t> Inflated(std::uint8_t method, const std::vector<std::uint8_t>& stored,
                                   std::vector<std::size_t> cuts) {
  CutSource in(stored, std::move(cuts));
  Collect out;
  Inflate(method, in, out);
  return out.data;
}

TEST(InflateStage, DataCutAtAnyPositionGivesTheBytesOfTheWhole) {
  const std::vector<std::uint8_t> plain = RepetitiveText();
  const std::vector<std::uint8_t> packed = forge::LzssEncode(plain);
  ASSERT_LT(packed.size(), plain.size() / 2) << "the sample must be made of matches";
  struct Case {
    std::uint8_t method;
    const std::vector<std::uint8_t>& stored;
  };
  for (const Case& c : {Case{0, plain}, Case{1, packed}}) {
    SCOPED_TRACE(static_cast<int>(c.method));
    ASSERT_EQ(Inflated(c.method, c.stored, {}), plain);
    for (std::size_t cut = 1; cut < c.stored.size(); ++cut) {
      const std::vector<std::uint8_t> got = Inflated(c.method, c.stored, {cut});
      if (got != plain) {
        ADD_FAILURE() << "cut at " << cut << " of " << c.stored.size();
        break;
      }
    }
    std::vector<std::size_t> everyByte(c.stored.size());
    for (std::size_t i = 0; i < everyByte.size(); ++i) everyByte[i] = i;
    EXPECT_EQ(Inflated(c.method, c.stored, everyByte), plain) << "a byte at a time";
  }
}

TEST(ChecksumTapStage, CrcAndDigestEqualZlibAndOpenSslOfTheWholeWhateverThePieces) {
  std::mt19937 random(7);
  std::vector<std::uint8_t> first(100'003);
  std::vector<std::uint8_t> second(4'099);
  for (auto* data : {&first, &second})
    for (std::uint8_t& b : *data) b = static_cast<std::uint8_t>(random());

  // Two files, as a run checks them: a CRC-32 each, one SHA-1 over both.
  crypto::Sha digest;
  std::vector<std::uint8_t> passed;
  for (auto* data : {&first, &second}) {
    Collect next;
    ChecksumTap tap(next, &digest);
    std::size_t at = 0;
    while (at < data->size()) {
      const std::size_t n = std::min<std::size_t>(random() % 9000, data->size() - at);  // empty pieces too
      tap.Write(std::span<const std::uint8_t>(*data).subspan(at, n));
      at += n;
    }
    EXPECT_EQ(next.data, *data) << "the bytes pass on unchanged";
    EXPECT_EQ(tap.Crc(), static_cast<std::uint32_t>(::crc32(0L, data->data(), static_cast<uInt>(data->size()))));
    passed.insert(passed.end(), data->begin(), data->end());
  }
  const crypto::ShaDigestBytes whole = digest.Final();
  std::uint8_t expected[SHA_DIGEST_LENGTH];
  ::SHA1(passed.data(), passed.size(), expected);
  // The digest is kept as the standard one reversed end to end.
  std::vector<std::uint8_t> ours(whole.begin(), whole.end());
  std::reverse(ours.begin(), ours.end());
  EXPECT_EQ(ours, std::vector<std::uint8_t>(expected, expected + SHA_DIGEST_LENGTH));
}

TEST(FileSinkStage, AFileDroppedOrLeftUnkeptLeavesNothingAndAKeptOneStays) {
  const std::vector<std::uint8_t> bytes(1 << 20, 0x5A);
  enum class End { Keep, Drop, Destroyed };
  for (const End end : {End::Keep, End::Drop, End::Destroyed}) {
    SCOPED_TRACE(static_cast<int>(end));
    test::TempDir dir;
    {
      FileSink sink(dir.path());
      ASSERT_TRUE(sink.Begin("secret.txt").ok());
      ASSERT_TRUE(sink.Write(bytes).ok());
      if (end == End::Keep) {
        ASSERT_TRUE(sink.Keep(0, false).ok());
      } else if (end == End::Drop) {
        sink.Drop();
      }
    }
    if (end == End::Keep) {
      EXPECT_EQ(test::EntryNames(dir.path()), std::vector<std::string>{"secret.txt"});
      EXPECT_EQ(std::filesystem::file_size(dir / "secret.txt"), bytes.size());
    } else {
      EXPECT_TRUE(test::EntryNames(dir.path()).empty());
    }
  }
}

}  // namespace
}  // namespace tamrel::container
