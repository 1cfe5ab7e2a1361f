// SPDX-License-Identifier: GPL-3.0-or-later
// File > Save All as Archive... in the real windows: enabled while a container is open; the
// file dialog, the password dialog, the decryption progress window and its Cancel, and the
// archive that appears only when complete.
#include <QAction>
#include <QFileDialog>
#include <cstdlib>

#include "forge/ContainerForge.h"
#include "gui/MainMenus.h"
#include "gui/PasswordDialog.h"
#include "gui/ProgressDialogs.h"
#include "support/ProgramFixture.h"

namespace tamrel::guitest {
namespace {

struct ArchiveSaveTest : ProgramFixture {
  std::filesystem::path out = dir / "out";

  // Runs before each test and creates the output directory, so the tests can check what it holds
  // afterwards.
  void SetUp() override { std::filesystem::create_directories(out); }

  // Finds the Save All as Archive action by its object name. The first test asserts it is not null
  // before anything calls through it.
  QAction* SaveArchive() { return form->Menus()->Find("FileSaveArchive"); }

  // Queues one answer for the next password dialog: it types "secret", the password the forged
  // containers are given, and presses OK.
  void AnswerArchivePassword() {
    WhenShown<gui::PasswordDialog>(
        [](gui::PasswordDialog& dialog) {
          TypeIn(dialog, "Password", QStringLiteral("secret"));
          PressIn(dialog, "OKBtn");
        },
        "password dialog");
  }

  // Forges the container into dir and starts the program with its path as the only argument. It
  // then waits until the decrypt list shows one row per forged file; a failed wait ends the test.
  void StartWith(const forge::ContainerOptions& options) {
    const std::filesystem::path container = dir / "box.tmr";
    forge::ForgeContainerToDisk(options, container);
    Start({QString::fromStdString(container.string())});
    ASSERT_TRUE(WaitFor([&] { return Rows("DecryptListBox") == static_cast<int>(options.files.size()); }));
  }
};

forge::ForgeFile ArchiveTextFile(const std::string& name, const std::string& text) {
  forge::ForgeFile file;
  file.longName = name;
  // Every file gets the same short name, so distinct entries in the archive can only come from the
  // long names.
  file.shortName = "X.TXT";
  file.content.assign(text.begin(), text.end());
  return file;
}

TEST_F(ArchiveSaveTest, EveryFileGoesIntoTheChosenZip) {
  Start();
  ASSERT_NE(SaveArchive(), nullptr);
  // This check runs before any container is open.
  EXPECT_FALSE(SaveArchive()->isEnabled()) << "nothing is open";

  forge::ContainerOptions options;
  options.formatCode = 7;
  options.password = "secret";
  options.files = {ArchiveTextFile("first.txt", "one\r\ntwo\r\n"), ArchiveTextFile("second.txt", "second file\r\n")};
  // The program started without a container is closed and destroyed before StartWith starts it
  // again with the container on its command line.
  form->close();
  form.reset();
  StartWith(options);
  EXPECT_TRUE(SaveArchive()->isEnabled());

  const std::filesystem::path archive = out / "all.zip";
  // The file, password and message answers are queued before the trigger, because the dialogs they
  // answer open while the trigger runs. The archive must exist as soon as it returns.
  ChooseFileNext(archive);
  AnswerArchivePassword();
  AnswerMessage("2 files decrypted.");
  SaveArchive()->trigger();
  ASSERT_TRUE(std::filesystem::exists(archive));
  EXPECT_TRUE(form->isEnabled());

  // Read back by another tool.
  const std::filesystem::path extracted = dir / "extracted";
  std::filesystem::create_directories(extracted);
  // Both paths are single-quoted for the shell; a non-zero exit status from bsdtar fails the test.
  const std::string command = "bsdtar -xf '" + archive.string() + "' -C '" + extracted.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(test::ReadFileBytes(extracted / "first.txt"), "one\r\ntwo\r\n");
  EXPECT_EQ(test::ReadFileBytes(extracted / "second.txt"), "second file\r\n");
  // The output directory holds the archive and nothing else.
  EXPECT_EQ(test::EntryNames(out), std::vector<std::string>{"all.zip"});
}

TEST_F(ArchiveSaveTest, CancelInTheProgressWindowLeavesNoArchive) {
  forge::ContainerOptions options;
  options.formatCode = 5;
  options.password = "secret";
  forge::ForgeFile big;
  big.longName = "big.bin";
  big.shortName = "BIG.BIN";
  big.method = 0;
  big.generator = forge::PseudoRandomContent(7);
  // 24u << 20 is 25165824 bytes, stored uncompressed (method 0), so the decryption is still
  // running when the progress window's Cancel is pressed.
  big.generatedSize = 24u << 20;
  options.files = {big};
  StartWith(options);

  ChooseFileNext(out / "big.tar");
  AnswerArchivePassword();
  WhenShown<gui::ByteProgressDialog>([](gui::ByteProgressDialog& byteWindow) { PressIn(byteWindow, "BitBtn1"); },
                                     "decryption progress window");
  AnswerMessage("0 files decrypted.\nDecryption was cancelled.");
  SaveArchive()->trigger();
  EXPECT_TRUE(form->isEnabled());
  // After the cancel no partial archive remains in the output directory.
  EXPECT_TRUE(std::filesystem::is_empty(out));
}

}  // namespace
}  // namespace tamrel::guitest
