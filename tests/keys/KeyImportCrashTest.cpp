// SPDX-License-Identifier: GPL-3.0-or-later
// A process killed in the middle of importing key blocks leaves a key ring that reads, holds
// whole records only, and holds the keys imported so far exactly once each.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <set>
#include <thread>

#include "TempDir.h"
#include "forge/KeyForge.h"
#include "keys/KeyBlocks.h"
#include "keys/KeyRingFile.h"

namespace tamrel::keys {
namespace {

// Answers nothing and never cancels: the child runs unattended until it is killed.
class SilentInteraction : public app::Interaction {
 public:
  app::Button Message(const app::MessageRequest&) override { return app::Button::Ok; }
  app::FileDialogReply ChooseFile(const app::FileDialogRequest&) override { return {}; }
  std::unique_ptr<app::BigNumProgressWindow> ShowBigNumProgress(const std::string&, const std::string&) override {
    struct Window : app::BigNumProgressWindow {
      void SetMeter(int) override {}
      bool CancelRequested() override { return false; }
    };
    return std::make_unique<Window>();
  }
  std::unique_ptr<app::ByteProgressWindow> ShowByteProgress(const std::string&) override { return nullptr; }
  std::optional<std::string> ClipboardText() override { return std::nullopt; }
  bool SetClipboardText(const std::string&) override { return false; }
};

TEST(KeyImportCrash, KilledImportLeavesAReadableKeyRingWithoutDuplicates) {
  test::TempDir dir(/*preferRam=*/true);
  const auto path = dir / "ring.tpk";
  std::vector<TPubKeyRecord> initial;
  for (std::uint32_t i = 0; i < 500; ++i) initial.push_back(forge::SyntheticRecord("Held " + std::to_string(i), 0, i));
  std::set<std::vector<std::uint8_t>> initialImages;
  for (const auto& r : initial) initialImages.insert({r.bytes.begin(), r.bytes.end()});

  app::TextBuffer text;
  std::vector<TPubKeyRecord> imported;
  for (std::uint32_t i = 0; i < 24; ++i) {
    imported.push_back(forge::ForgeKey("Imported " + std::to_string(i), 0, 0x10000 + i, "pw", {2040, 1, 1}, i).record);
    text.AppendParagraph("");
    const auto lines = KeyBlockLines(imported.back());
    ASSERT_TRUE(lines.ok());
    for (const auto& line : *lines) text.AppendParagraph(line);
  }

  std::mt19937 random(77);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    forge::WriteKeyRingFile(path, initial);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SilentInteraction ui;
      std::size_t count = initial.size();
      ImportKeyBlocks(text, path, count, ui);
      _exit(0);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500 + random() % 30000));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    const std::string content = test::ReadFileBytes(path);
    ASSERT_EQ((content.size() - 7) % kRecordSize, 0u) << content.size();
    const auto read = ReadKeyRing(path);
    ASSERT_TRUE(read.ok()) << read.error().message;
    ASSERT_GE(read->size(), initial.size());
    // Every record is a held one or an imported one, each exactly once; the imported ones
    // form a prefix of the import order.
    std::set<std::vector<std::uint8_t>> seen;
    std::size_t importedCount = 0;
    for (const auto& r : *read) {
      const std::vector<std::uint8_t> image(r.bytes.begin(), r.bytes.end());
      ASSERT_TRUE(seen.insert(image).second) << "duplicated record " << r.UserName();
      if (!initialImages.count(image)) ++importedCount;
    }
    ASSERT_EQ(read->size(), initial.size() + importedCount);
    for (std::size_t i = 0; i < importedCount; ++i) {
      const std::vector<std::uint8_t> image(imported[i].bytes.begin(), imported[i].bytes.end());
      EXPECT_TRUE(seen.count(image)) << "key " << i << " missing while later keys were imported";
    }
  }
}

}  // namespace
}  // namespace tamrel::keys
