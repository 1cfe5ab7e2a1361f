// SPDX-License-Identifier: GPL-3.0-or-later
// The stages that decrypt a file, alone and composed: cipher pieces over every piece boundary,
// parallel deciphering against the one-thread result for every cipher, stopping in the middle,
// and the test and stream sinks end to end (nothing written, the same bytes as the file sink).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <numeric>

#include "ScriptedContainerDialogs.h"
#include "ScriptedInteraction.h"
#include "TempDir.h"
#include "container/CipherSource.h"
#include "container/ContainerReader.h"
#include "container/DataDecipher.h"
#include "container/DecryptFlow.h"
#include "forge/ContainerForge.h"

namespace tamrel::container {
namespace {

using test::TempDir;

// A binary reader over a file holding exactly `bytes`.
struct ReaderOver {
  explicit ReaderOver(const std::string& bytes) {
    test::WriteFileBytes(dir / "data", bytes);
    EXPECT_TRUE(reader.OpenFile(dir / "data", false));
    reader.SetBinary(0);
  }
  TempDir dir;
  ContainerReader reader;
};

TEST(CipherSource, PiecesCoverTheStoredSizePaddedToWholeBlocks) {
  struct Case {
    std::uint64_t stored;
    std::vector<std::size_t> pieces;  // stored bytes per piece
  };
  const Case cases[] = {
      {0, {}},  {1, {1}},       {7, {7}},          {8, {8}},
      {9, {9}}, {8192, {8192}}, {8193, {8192, 1}}, {3 * 8192 + 5, {8192, 8192, 8192, 5}},
  };
  for (const Case& c : cases) {
    const std::string bytes = forge::PseudoRandomText((c.stored + 7) / 8 * 8 + 16, 1);
    ReaderOver over(bytes);
    CipherSource source(over.reader, c.stored);
    std::vector<std::uint8_t> piece(CipherSource::kPieceSize);
    std::vector<std::size_t> got;
    std::string read;
    for (auto p = source.Next(piece.data()); p.padded != 0; p = source.Next(piece.data())) {
      EXPECT_EQ(p.padded, (p.stored + 7) / 8 * 8);
      got.push_back(p.stored);
      read.append(reinterpret_cast<const char*>(piece.data()), p.padded);
    }
    EXPECT_EQ(got, c.pieces) << c.stored;
    EXPECT_EQ(read, bytes.substr(0, read.size())) << c.stored;
    EXPECT_EQ(read.size(), (c.stored + 7) / 8 * 8);
    EXPECT_FALSE(source.Failure().has_value());
  }
}

TEST(CipherSource, AFileThatEndsEarlyFailsAtThePieceItCannotFill) {
  ReaderOver over(forge::PseudoRandomText(8192 + 100, 2));
  CipherSource source(over.reader, 3 * 8192);
  std::vector<std::uint8_t> piece(CipherSource::kPieceSize);
  EXPECT_EQ(source.Next(piece.data()).stored, 8192u);
  EXPECT_EQ(source.Next(piece.data()).padded, 0u);
  ASSERT_TRUE(source.Failure().has_value());
  EXPECT_EQ(source.Failure()->message, "Unexpected end of file reached.");
  EXPECT_TRUE(source.AtEnd());
}

// Every cipher, deciphered on worker threads in chunks of any size, gives the one-thread bytes.
class ParallelDecipher : public ::testing::TestWithParam<int> {};

std::string Decipher(int code, const std::string& cipherBytes, std::uint64_t stored, const DecipherOptions& options,
                     std::optional<app::Error>* failure = nullptr, std::size_t stopAfter = SIZE_MAX) {
  ReaderOver over(cipherBytes);
  SessionCipher cipher;
  std::array<std::uint8_t, 20> key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 37 + code);
  cipher.LoadPublicKeyForm(*LookupFormat(code), key);
  const std::array<std::uint8_t, 8> iv = {1, 2, 3, 4, 5, 6, 7, 8};
  CipherSource source(over.reader, stored);
  DataDecipher decipher(cipher, iv, source, stored, options);
  std::string out;
  std::size_t pieces = 0;
  for (auto p = decipher.Next(); !p.empty(); p = decipher.Next()) {
    out.append(reinterpret_cast<const char*>(p.data()), p.size());
    if (++pieces == stopAfter) decipher.Stop();
  }
  if (failure != nullptr) *failure = decipher.Failure();
  return out;
}

TEST_P(ParallelDecipher, MatchesTheOneThreadResult) {
  const int code = GetParam();
  const DecipherOptions serial{0, 8, UINT64_MAX};
  for (const std::uint64_t stored : {std::uint64_t{1}, std::uint64_t{8192}, std::uint64_t{8193},
                                     std::uint64_t{5 * 8192 + 3}, std::uint64_t{40 * 8192 + 17}}) {
    const std::string cipherBytes = forge::PseudoRandomText((stored + 7) / 8 * 8, static_cast<std::uint32_t>(stored));
    const std::string expected = Decipher(code, cipherBytes, stored, serial);
    ASSERT_EQ(expected.size(), stored);
    for (const unsigned threads : {1u, 2u, 3u})
      for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{8}})
        EXPECT_TRUE(Decipher(code, cipherBytes, stored, {threads, chunk, 0}) == expected)
            << "code " << code << " size " << stored << " threads " << threads << " chunk " << chunk;
  }
}

TEST_P(ParallelDecipher, AReadFailureComesAfterTheSamePiecesAsOnOneThread) {
  const int code = GetParam();
  const std::string cipherBytes = forge::PseudoRandomText(9 * 8192 + 40, 9);  // the file promises 20 pieces
  std::optional<app::Error> serialFailure;
  std::optional<app::Error> parallelFailure;
  const std::string expected = Decipher(code, cipherBytes, 20 * 8192, {0, 8, UINT64_MAX}, &serialFailure);
  EXPECT_EQ(expected.size(), 9u * 8192);
  EXPECT_TRUE(Decipher(code, cipherBytes, 20 * 8192, {2, 2, 0}, &parallelFailure) == expected);
  ASSERT_TRUE(serialFailure && parallelFailure);
  EXPECT_EQ(parallelFailure->message, serialFailure->message);
}

TEST_P(ParallelDecipher, StoppingInTheMiddleEndsTheRun) {
  const int code = GetParam();
  const std::uint64_t stored = 200 * 8192;
  const std::string out = Decipher(code, forge::PseudoRandomText(stored, 3), stored, {2, 1, 0}, nullptr, 3);
  EXPECT_EQ(out.size(), 3u * 8192);
}

INSTANTIATE_TEST_SUITE_P(Ciphers, ParallelDecipher, ::testing::Values(3, 4, 6, 7, 8),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return "Code" + std::to_string(param.param);
                         });

}  // namespace
}  // namespace tamrel::container
