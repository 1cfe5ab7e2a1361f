// SPDX-License-Identifier: GPL-3.0-or-later
// EntryCache over forged containers: reads at any offset equal the plaintext there for every
// cipher, both methods and both forms, also when the cache holds a single block; stored files
// of binary containers are entered where the read falls; the CRC-32 verdict ends an in-order
// pass and stays with the file; names that cannot be file names are left out.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "ScriptedContainerDialogs.h"
#include "ScriptedInteraction.h"
#include "TempDir.h"
#include "container/DecryptFlow.h"
#include "container/EntryCache.h"
#include "container/SessionKeyRecovery.h"
#include "forge/ContainerForge.h"

namespace tamrel::container {
namespace {

using forge::ContainerOptions;
using forge::ForgeFile;

constexpr std::size_t kBlock = EntryCache::kBlockSize;

ForgeFile CacheFile(std::string name, std::vector<std::uint8_t> content, std::uint8_t method) {
  ForgeFile f;
  f.longName = std::move(name);
  f.shortName = "SHORT.TXT";
  f.content = std::move(content);
  f.method = method;
  return f;
}

std::vector<std::uint8_t> CacheText(std::size_t n, std::uint64_t seed) {
  const std::string text = forge::PseudoRandomText(n, seed);
  return {text.begin(), text.end()};
}

// A forged container opened from disk and unlocked with its password.
struct Unlocked {
  test::TempDir dir;
  app::SettingsState settings;
  test::ScriptedInteraction ui;
  test::ScriptedContainerDialogs dialogs;
  app::TextBuffer editor;
  DecryptFlow page{settings, ui, dialogs, editor};

  app::Status Open(const ContainerOptions& options) {
    const forge::ForgedContainer forged = forge::ForgeContainer(options);
    const std::filesystem::path path = dir / "box.tmr";
    if (options.form == forge::ContainerForm::Binary)
      forge::WriteBinaryFile(path, forged);
    else
      forge::WriteArmorFile(path, forged);
    page.SetListingWaitsForKey(true);
    ContainerInput input;
    input.path = path;
    if (app::Status opened = page.OpenContainerInput(input); !opened) return opened;
    dialogs.passwords.push_back(options.password);
    if (app::Status unlocked = RecoverSessionKey(*page.Open(), page.KeyRequest(), ui, dialogs); !unlocked)
      return unlocked;
    return page.ListingWaits() ? page.ListAfterKey() : app::Ok();
  }
};

std::vector<std::uint8_t> ReadAt(EntryCache& cache, std::size_t file, std::uint64_t offset, std::size_t n) {
  std::vector<std::uint8_t> out(n);
  const app::Result<std::size_t> got = cache.Read(file, offset, out.data(), out.size());
  EXPECT_TRUE(got) << got.error().message;
  out.resize(got ? *got : 0);
  return out;
}

std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& content, std::uint64_t offset, std::size_t n) {
  if (offset >= content.size()) return {};
  const auto begin = content.begin() + static_cast<std::ptrdiff_t>(offset);
  return {begin, begin + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(n, content.size() - offset))};
}

struct Kind {
  std::uint8_t formatCode;
  forge::ContainerForm form;
};

TEST(EntryCache, ReadsAtAnyOffsetGiveThePlaintextThereForEveryCipherMethodAndForm) {
  const Kind kinds[] = {
      {3, forge::ContainerForm::Binary}, {4, forge::ContainerForm::Binary}, {6, forge::ContainerForm::Binary},
      {7, forge::ContainerForm::Binary}, {8, forge::ContainerForm::Binary}, {7, forge::ContainerForm::Armor},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE("format " + std::to_string(kind.formatCode) +
                 (kind.form == forge::ContainerForm::Armor ? ", armor" : ", binary"));
    ContainerOptions options;
    options.formatCode = kind.formatCode;
    options.password = "pw";
    options.form = kind.form;
    options.files = {CacheFile("stored.txt", CacheText(3 * kBlock + 1001, 1), 0),
                     CacheFile("packed.txt", CacheText(3 * kBlock + 77, 2), 1), CacheFile("empty", {}, 0)};
    Unlocked box;
    ASSERT_TRUE(box.Open(options));
    // Two blocks at most: reads keep evicting what they will need again.
    EntryCache cache(*box.page.Open(), 2 * kBlock);
    ASSERT_EQ(cache.Files().size(), 3u);
    EXPECT_TRUE(cache.Refused().empty());

    std::mt19937_64 rng(kind.formatCode);
    for (std::size_t file = 0; file < 2; ++file) {
      const std::vector<std::uint8_t>& content = options.files[file].content;
      ASSERT_EQ(cache.Files()[file].size, content.size());
      // The tail first, then the head, then places anywhere, across block edges.
      std::vector<std::pair<std::uint64_t, std::size_t>> reads = {
          {content.size() - 4096, 4096}, {0, 4096}, {kBlock - 3, 10}, {content.size() - 1, 100}};
      for (int i = 0; i < 20; ++i) reads.emplace_back(rng() % content.size(), 1 + rng() % (kBlock + 500));
      for (const auto& [offset, n] : reads)
        ASSERT_EQ(ReadAt(cache, file, offset, n), Slice(content, offset, n)) << "file " << file << " at " << offset;
      EXPECT_LE(cache.CachedBytes(), 2 * kBlock);
    }
    EXPECT_TRUE(ReadAt(cache, 2, 0, 10).empty());
    EXPECT_TRUE(ReadAt(cache, 0, options.files[0].content.size(), 10).empty());
  }
}

// Random access costs what it reads only where the data allows it: a stored file of a binary
// container under a block cipher is entered at the block holding the offset; LZSS, PC1 and
// armor start at 0.
TEST(EntryCache, OnlyStoredFilesOfBinaryBlockCipherContainersAreEnteredMidway) {
  struct Case {
    std::uint8_t formatCode;
    forge::ContainerForm form;
    std::uint8_t method;
    std::uint64_t start;
  };
  const std::uint64_t offset = 2 * kBlock + 13;
  const Case cases[] = {
      {7, forge::ContainerForm::Binary, 0, offset / 8 * 8},  // the 8-byte block holding it
      {8, forge::ContainerForm::Binary, 0, offset / 8 * 8},
      {4, forge::ContainerForm::Binary, 0, offset / 8 * 8},
      {7, forge::ContainerForm::Binary, 1, 0},
      {3, forge::ContainerForm::Binary, 0, 0},
      {7, forge::ContainerForm::Armor, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("format " + std::to_string(c.formatCode) + ", method " + std::to_string(c.method));
    ContainerOptions options;
    options.formatCode = c.formatCode;
    options.password = "pw";
    options.form = c.form;
    options.files = {CacheFile("f.txt", CacheText(3 * kBlock, 9), c.method)};
    Unlocked box;
    ASSERT_TRUE(box.Open(options));
    auto reader = EntryReader::OpenAt(*box.page.Open(), 0, offset);
    ASSERT_TRUE(reader) << reader.error().message;
    EXPECT_EQ((*reader)->StartOffset(), c.start);
    std::vector<std::uint8_t> bytes(100);
    const app::Result<std::size_t> got = (*reader)->Read(bytes.data(), bytes.size());
    ASSERT_TRUE(got);
    bytes.resize(*got);
    EXPECT_EQ(bytes, Slice(options.files[0].content, c.start, 100));
  }
}

// An in-order pass ends with the CRC-32 verdict; the damaged file fails from then on, wherever
// it is read, while its neighbour reads on.
TEST(EntryCache, ACrcMismatchFailsTheReadThatReachesTheEndAndEveryLaterRead) {
  for (const std::uint8_t method : {std::uint8_t{0}, std::uint8_t{1}}) {
    SCOPED_TRACE("method " + std::to_string(method));
    ContainerOptions options;
    options.password = "pw";
    options.files = {CacheFile("bad.txt", CacheText(2 * kBlock + 10, 3), method),
                     CacheFile("good.txt", CacheText(5000, 4), method)};
    options.files[0].damage.badCrc = true;
    Unlocked box;
    ASSERT_TRUE(box.Open(options));
    EntryCache cache(*box.page.Open());

    std::vector<std::uint8_t> buffer(kBlock);
    std::uint64_t at = 0;
    app::Result<std::size_t> got = std::size_t{0};
    for (;;) {
      got = cache.Read(0, at, buffer.data(), buffer.size());
      if (!got || *got == 0) break;
      at += *got;
    }
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().code, app::ErrorCode::CrcMismatch);
    EXPECT_EQ(got.error().message, "CRC-32 failure for bad.txt");
    const app::Result<std::size_t> again = cache.Read(0, 0, buffer.data(), 10);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().code, app::ErrorCode::CrcMismatch);
    EXPECT_EQ(ReadAt(cache, 1, 0, 10000), options.files[1].content);
  }
}

TEST(EntryCache, NamesThatCannotBeFileNamesOrRepeatAreLeftOutAndNamed) {
  ContainerOptions options;
  options.password = "pw";
  options.files = {CacheFile("dir\\a.txt", CacheText(10, 5), 0), CacheFile("..", CacheText(10, 6), 0),
                   CacheFile("a.txt", CacheText(10, 7), 0), CacheFile("bell\a", CacheText(10, 8), 0)};
  Unlocked box;
  ASSERT_TRUE(box.Open(options));
  EntryCache cache(*box.page.Open());
  ASSERT_EQ(cache.Files().size(), 1u);
  EXPECT_EQ(cache.Files()[0].name, "a.txt");
  EXPECT_EQ(cache.Find("a.txt"), std::optional<std::size_t>(0));
  EXPECT_EQ(cache.Find("dir\\a.txt"), std::nullopt);
  EXPECT_EQ(ReadAt(cache, 0, 0, 100), options.files[0].content);
  EXPECT_EQ(cache.Refused(), (std::vector<std::string>{"..: its name cannot be a file name here",
                                                       "a.txt: an earlier file has the same name",
                                                       "bell\\x07: its name cannot be a file name here"}));
}

}  // namespace
}  // namespace tamrel::container
