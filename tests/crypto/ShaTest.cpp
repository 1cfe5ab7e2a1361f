// SPDX-License-Identifier: GPL-3.0-or-later
// SHA-1: published vectors, the reversed digest layout, padding boundaries and piecewise
// feeding, with OpenSSL as the oracle on random messages.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "crypto/CpuFeatures.h"
#include "crypto/Sha.h"
#include "crypto/ShaCompress.h"
#include "support/Hex.h"
#include "support/VectorFile.h"

namespace tamrel::crypto {
namespace {

using test::Bytes;
using test::RandomBytes;

std::string Hex(const ShaDigestBytes& digest) { return test::ToHex(digest.data(), digest.size()); }

// OpenSSL's standard digest, reversed end to end into the ShaDigest layout.
std::string OpenSslShaDigest(const Bytes& message) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int mdLength = 0;
  EXPECT_EQ(EVP_Digest(message.data(), message.size(), md, &mdLength, EVP_sha1(), nullptr), 1);
  EXPECT_EQ(mdLength, 20u);
  std::reverse(md, md + 20);
  return test::ToHex(md, 20);
}

std::string FeedPieces(const Bytes& message, const std::vector<std::size_t>& pieces) {
  Sha sha;
  std::size_t at = 0;
  for (std::size_t piece : pieces) {
    sha.Update({message.data() + at, piece});
    at += piece;
  }
  EXPECT_EQ(at, message.size());
  return Hex(sha.Final());
}

TEST(Sha, PublishedVectorsGiveTheReversedStandardDigest) {
  for (const auto& v : test::LoadVectors("sha1.vec")) {
    SCOPED_TRACE(v.source + ", line " + std::to_string(v.line));
    const Bytes unit = v.Has("Text") ? test::FromText(v.Text("Text")) : v.HexBytes("Msg");
    const std::size_t repeat = v.Has("Repeat") ? std::stoul(v.Text("Repeat")) : 1;
    Bytes expected = v.HexBytes("Digest");
    std::reverse(expected.begin(), expected.end());

    Bytes message(unit.size() * repeat);
    for (std::size_t i = 0; i < message.size(); ++i) message[i] = unit[i % unit.size()];

    // Fed in pieces that straddle block boundaries (short messages go in at once).
    Sha sha;
    for (std::size_t at = 0; at < message.size(); at += 997)
      sha.Update({message.data() + at, std::min<std::size_t>(997, message.size() - at)});
    EXPECT_EQ(Hex(sha.Final()), test::ToHex(expected));
  }
}

TEST(Sha, AbcDigestHoldsH4FirstAndReadsAsLittleEndianNumber) {
  const Bytes abc = test::FromText("abc");
  const ShaDigestBytes digest = Sha::Digest(abc);
  EXPECT_EQ(Hex(digest), "9dd8d09c6cc2507871253eba6a810647363e99a9");
  // H0 of the standard digest a9993e36... is the most significant word.
  EXPECT_EQ(digest[19], 0xA9);
  EXPECT_EQ(digest[0], 0x9D);
}

TEST(Sha, PaddingBoundariesMatchOpenSsl) {
  std::mt19937 rng(1801);
  for (std::size_t length : {0, 1, 54, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000}) {
    SCOPED_TRACE("length " + std::to_string(length));
    const Bytes message = RandomBytes(rng, length);
    EXPECT_EQ(Hex(Sha::Digest(message)), OpenSslShaDigest(message));
  }
}

TEST(Sha, ListedSplitsMatchOpenSslOnTheWholeMessage) {
  const std::vector<std::vector<std::size_t>> splits = {
      {20, 36},           // 56 bytes in two calls
      {0, 56, 0},         // empty calls change nothing
      {63, 1, 64},        // a block completed by one byte, then a whole block
      {1, 63, 1, 63},     // buffer filled exactly twice
      {65535, 1},         // largest 16-bit call, then one more byte
      {100, 8192, 8192},  // file pieces after an unaligned start
  };
  std::mt19937 rng(1802);
  for (const auto& pieces : splits) {
    std::size_t total = 0;
    for (std::size_t p : pieces) total += p;
    SCOPED_TRACE("total " + std::to_string(total) + ", first piece " + std::to_string(pieces[0]));
    const Bytes message = RandomBytes(rng, total);
    EXPECT_EQ(FeedPieces(message, pieces), OpenSslShaDigest(message));
  }
}

TEST(Sha, RandomSplitsMatchOpenSslOnTheWholeMessage) {
  std::mt19937 rng(1803);
  for (int trial = 0; trial < 40; ++trial) {
    const Bytes message = RandomBytes(rng, std::uniform_int_distribution<std::size_t>(0, 20000)(rng));
    std::vector<std::size_t> pieces;
    for (std::size_t left = message.size(); left > 0;) {
      // Mostly small pieces around the block size, now and then a large one.
      const std::size_t limit = trial % 4 == 0 ? 5000 : 150;
      const std::size_t piece = std::min(left, std::uniform_int_distribution<std::size_t>(0, limit)(rng));
      pieces.push_back(piece);
      left -= piece;
    }
    SCOPED_TRACE("trial " + std::to_string(trial));
    EXPECT_EQ(FeedPieces(message, pieces), OpenSslShaDigest(message));
  }
}

TEST(Sha, FinalAndClearEachStartANewDigest) {
  Sha sha;
  const Bytes earlier(100, 0x5A);  // leaves a partly filled block behind
  const Bytes abc = test::FromText("abc");

  sha.Update(earlier);
  EXPECT_EQ(Hex(sha.Final()), OpenSslShaDigest(earlier));
  sha.Update(abc);
  EXPECT_EQ(Hex(sha.Final()), OpenSslShaDigest(abc));

  sha.Update(earlier);
  sha.Clear();
  sha.Update(abc);
  EXPECT_EQ(Hex(sha.Final()), OpenSslShaDigest(abc));
}

TEST(Sha, EveryShortLengthAtEveryAlignmentMatchesOpenSsl) {
  std::mt19937 rng(1804);
  const Bytes data = RandomBytes(rng, 300 + 8);
  for (std::size_t offset = 0; offset < 8; ++offset) {
    for (std::size_t length = 0; length <= 300; ++length) {
      const Bytes message(data.begin() + static_cast<std::ptrdiff_t>(offset),
                          data.begin() + static_cast<std::ptrdiff_t>(offset + length));
      ASSERT_EQ(Hex(Sha::Digest({data.data() + offset, length})), OpenSslShaDigest(message))
          << "offset " << offset << ", length " << length;
    }
  }
}

#ifdef TAMREL_HAVE_SHA_EXTENSIONS
TEST(Sha, ExtensionsCompressLikeThePortableCode) {
  if (!DetectedCpuFeatures().sha) GTEST_SKIP() << "no SHA extensions on this processor";
  std::mt19937 rng(1805);
  for (int trial = 0; trial < 200; ++trial) {
    const std::size_t count = static_cast<std::size_t>(trial % 9);
    const std::size_t offset = static_cast<std::size_t>(trial % 7);  // unaligned blocks too
    const Bytes data = RandomBytes(rng, offset + 64 * count);
    std::uint32_t portable[5];
    for (auto& word : portable) word = static_cast<std::uint32_t>(rng());
    std::uint32_t extensions[5];
    std::copy(portable, portable + 5, extensions);
    ShaCompressPortable(portable, data.data() + offset, count);
    ShaCompressShaExtensions(extensions, data.data() + offset, count);
    ASSERT_TRUE(std::equal(portable, portable + 5, extensions)) << "trial " << trial;
  }
}
#endif

}  // namespace
}  // namespace tamrel::crypto
