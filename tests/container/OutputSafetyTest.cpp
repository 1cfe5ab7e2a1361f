// SPDX-License-Identifier: GPL-3.0-or-later
// Decrypted files go only into the chosen directory: never through a link, not even when the
// directory is swapped for one mid-run; temporaries are private, short and recognisable; a
// name at the file system's limit decrypts; every descriptor opened is close-on-exec.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <functional>
#include <thread>

#include "Descriptors.h"
#include "ScriptedContainerDialogs.h"
#include "ScriptedInteraction.h"
#include "TempDir.h"
#include "app/WriteBuffer.h"
#include "container/DecryptFlow.h"
#include "forge/ContainerForge.h"

namespace tamrel::container {
namespace {

namespace fs = std::filesystem;
using forge::ForgeFile;

// Copies the characters of `text` byte for byte, so each expected file content below can be
// written as a string literal.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Every file in these tests uses method 0, the stored method, so the run copies plaintext
// unchanged and only the handling of output files is under test.
ForgeFile File(std::string name, std::vector<std::uint8_t> content) {
  ForgeFile f;
  f.longName = std::move(name);
  f.shortName = "SHORT.TXT";
  f.content = std::move(content);
  f.method = 0;
  return f;
}

// The scripted user, who also runs `during` each time the meters move while data is written.
class WatchingInteraction : public test::ScriptedInteraction {
 public:
  // Called from SetMeters once the meters report progress above zero. It stays empty unless a test
  // sets it, and then nothing extra runs.
  std::function<void()> during;

  // Wraps the window the scripted base class would show, so its expectations still see every call
  // and the hook runs in addition to them.
  std::unique_ptr<app::ByteProgressWindow> ShowByteProgress(const std::string& caption) override {
    return std::make_unique<Watched>(test::ScriptedInteraction::ShowByteProgress(caption), *this);
  }

 private:
  class Watched : public app::ByteProgressWindow {
   public:
    Watched(std::unique_ptr<app::ByteProgressWindow> inner, WatchingInteraction& ui)
        : m_inner(std::move(inner)), m_ui(ui) {}
    void SetCaption(const std::string& caption) override { m_inner->SetCaption(caption); }
    void SetDetail(const std::string& detail) override { m_inner->SetDetail(detail); }
    // Forwards first, then runs the hook. The `current > 0` test skips the first report at zero,
    // so the hook only runs once data has started to be written and an output file exists.
    void SetMeters(int current, int all) override {
      m_inner->SetMeters(current, all);
      if (current > 0 && m_ui.during) m_ui.during();
    }
    bool CancelRequested() override { return m_inner->CancelRequested(); }

   private:
    // Owned here; each call above is forwarded to it unchanged.
    std::unique_ptr<app::ByteProgressWindow> m_inner;
    // A reference, so the WatchingInteraction must outlive every window it hands out. The fixture
    // member does.
    WatchingInteraction& m_ui;
  };
};

struct OutputSafety : ::testing::Test {
  test::TempDir dir;
  app::SettingsState settings;
  WatchingInteraction ui;
  test::ScriptedContainerDialogs dialogs;
  app::TextBuffer editor;
  // Members are initialised in declaration order, so settings, ui, dialogs and editor exist before
  // `page` takes references to them.
  DecryptFlow page{settings, ui, dialogs, editor};
  fs::path out;
  // Fixes the umask at construction, so a newly created file gets 0666 & ~022 = 0644, the mode the
  // tests expect for fresh outputs. TearDown restores the previous mask.
  mode_t savedMask = ::umask(022);

  void SetUp() override {
    out = dir / "out";
    fs::create_directory(out);
    // The scripted destination dialog answers with `out` whenever the run asks where to write.
    dialogs.destination = out.string();
  }
  void TearDown() override { ::umask(savedMask); }

  forge::ContainerOptions Box(std::vector<ForgeFile> files) {
    forge::ContainerOptions o;
    o.password = "pw";
    o.files = std::move(files);
    return o;
  }

  // Writes and opens the container, selects every file, and queues the one password the decrypt
  // run will ask for. The dialogs fail the test if that password is never used.
  void Open(const forge::ContainerOptions& options) {
    forge::WriteBinaryFile(dir / "box.tmr", forge::ForgeContainer(options));
    page.pendingContainer = (dir / "box.tmr").string();
    page.OpenContainer(Source::TmrFile);
    page.SelectAllFiles();
    dialogs.passwords.push_back("pw");
  }
};

// Uses lstat, so a path that is still a link reports the link's own mode and S_ISREG fails for it.
mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode;
}

TEST_F(OutputSafety, ALinkNamedLikeAnOutputIsReplacedItselfAndNeverFollowed) {
  test::WriteFileBytes(dir / "victim.txt", "the user's own file");
  fs::create_symlink(dir / "victim.txt", out / "letter.txt");
  // A dangling link. If the run followed it, it would create made-through-a-link.txt beside `out`,
  // which the check on symlink_status rules out.
  fs::create_symlink(dir / "made-through-a-link.txt", out / "new.txt");  // dangling
  ForgeFile letter = File("letter.txt", Bytes("plaintext"));
  letter.fileDate = forge::DosDate(2001, 3, 9, 14, 30, 20);
  Open(Box({letter, File("new.txt", Bytes("more plaintext"))}));
  ui.ExpectByteProgress("Decrypting from box.tmr");
  // Both links count as existing names, so each asks before it is replaced.
  ui.ExpectMessage(app::MessageKind::Confirmation, "letter.txt already exists.  Overwrite?", app::Button::Yes);
  ui.ExpectMessage(app::MessageKind::Confirmation, "new.txt already exists.  Overwrite?", app::Button::Yes);
  ui.ExpectInformation("2 files decrypted.");
  page.DecryptSelected(Target::DiskFiles);

  EXPECT_EQ(test::ReadFileBytes(dir / "victim.txt"), "the user's own file");
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "made-through-a-link.txt")));
  EXPECT_EQ(test::EntryNames(out), (std::vector<std::string>{"letter.txt", "new.txt"}));
  for (const char* name : {"letter.txt", "new.txt"}) {
    EXPECT_TRUE(S_ISREG(ModeOf(out / name))) << name << " is still a link";
    EXPECT_EQ(ModeOf(out / name) & 07777, 0644u) << name << ": a new file's mode, not the link's";
  }
  EXPECT_EQ(test::ReadFileBytes(out / "letter.txt"), "plaintext");
  EXPECT_EQ(test::ReadFileBytes(out / "new.txt"), "more plaintext");
  std::tm local{};
  // tm_year counts from 1900 and tm_mon from 0: 101 and 2 stand for 2001 and March, matching the
  // DosDate given above.
  local.tm_year = 101, local.tm_mon = 2, local.tm_mday = 9, local.tm_hour = 14, local.tm_min = 30, local.tm_sec = 20;
  // -1 lets mktime decide whether daylight saving applies, so the expected time is the stored date
  // read as local time.
  local.tm_isdst = -1;
  struct stat info {};
  ASSERT_EQ(::lstat((out / "letter.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtime, std::mktime(&local)) << "the output carries the stored date";
}

TEST_F(OutputSafety, ADestinationSwappedForALinkMidRunKeepsReceivingTheFiles) {
  const fs::path moved = dir / "moved";
  const fs::path elsewhere = dir / "elsewhere";
  fs::create_directory(elsewhere);
  std::vector<std::uint8_t> big(200000, 'b');
  Open(Box({File("first.bin", big), File("second.txt", Bytes("second"))}));
  bool swapped = false;
  // Runs once, at the first move of the meters while the 200000-byte first.bin is being written.
  // It moves the real directory aside and puts a link to `elsewhere` under its old name.
  ui.during = [&] {
    if (swapped) return;
    swapped = true;
    fs::rename(out, moved);
    fs::create_directory_symlink(elsewhere, out);
  };
  ui.ExpectByteProgress("Decrypting from box.tmr");
  ui.ExpectInformation("2 files decrypted.");
  const DecryptOutcome outcome = page.DecryptSelected(Target::DiskFiles);

  ASSERT_TRUE(swapped);
  EXPECT_EQ(outcome.decrypted, 2u);
  // The run must keep writing into the directory it started with, which now lives at `moved`, and
  // not resolve `out` again through the new link.
  EXPECT_TRUE(test::EntryNames(elsewhere).empty()) << "a file was written through the link";
  EXPECT_EQ(test::EntryNames(moved), (std::vector<std::string>{"first.bin", "second.txt"}));
  EXPECT_EQ(test::ReadFileBytes(moved / "second.txt"), "second");
  EXPECT_EQ(fs::file_size(moved / "first.bin"), big.size());
}

// While a file is decrypted it has no name in the destination: a killed run leaves nothing
// there. It is private until complete and gets its final mode before its name.
TEST_F(OutputSafety, OutputsAreUnnamedAndPrivateUntilCompleteAndFinalModesAreSetBeforeTheirName) {
  // An existing file with a non-default mode, to show that a replacement keeps 0640 instead of
  // getting 0644 from the umask.
  test::WriteFileBytes(out / "kept-mode.bin", "old");
  fs::permissions(out / "kept-mode.bin", fs::perms(0640));
  std::vector<std::uint8_t> big(100000, 'k');
  Open(Box({File("kept-mode.bin", big), File("fresh.bin", big)}));
  std::size_t pendingSeen = 0;
  ui.during = [&] {
    for (const std::string& name : test::EntryNames(out))
      EXPECT_TRUE(name == "kept-mode.bin" || name == "fresh.bin") << name << " appeared during the run";
    // Every pending output the helper finds must be 0600 while it is being written.
    for (const fs::path& pending : test::UnnamedFilesIn(0, out)) {
      ++pendingSeen;
      struct stat info {};
      ASSERT_EQ(::stat(pending.c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, 0600u);
    }
  };
  ui.ExpectByteProgress("Decrypting from box.tmr");
  ui.ExpectMessage(app::MessageKind::Confirmation, "kept-mode.bin already exists.  Overwrite?", app::Button::Yes);
  ui.ExpectInformation("2 files decrypted.");
  page.DecryptSelected(Target::DiskFiles);

  // Proves the hook saw at least one pending file; otherwise the 0600 check above would pass
  // without having checked anything.
  EXPECT_GT(pendingSeen, 0u);
  EXPECT_EQ(test::EntryNames(out), (std::vector<std::string>{"fresh.bin", "kept-mode.bin"}));
  EXPECT_EQ(ModeOf(out / "kept-mode.bin") & 07777, 0640u);
  EXPECT_EQ(ModeOf(out / "fresh.bin") & 07777, 0644u);
}

TEST_F(OutputSafety, ANameOfTwoHundredFiftyFiveBytesDecryptsAndReplacesItsOlderCopy) {
  // 251 + 4 = 255 bytes, the usual longest name a single path component may have. Any temporary
  // formed by lengthening this name would not fit.
  const std::string longest = std::string(251, 'n') + ".txt";
  ASSERT_EQ(longest.size(), 255u);
  test::WriteFileBytes(out / longest, "old");
  Open(Box({File(longest, Bytes("a name at the limit"))}));
  ui.ExpectByteProgress("Decrypting from box.tmr");
  ui.ExpectMessage(app::MessageKind::Confirmation, longest + " already exists.  Overwrite?", app::Button::Yes);
  ui.ExpectInformation("1 file decrypted.");
  page.DecryptSelected(Target::DiskFiles);
  EXPECT_EQ(test::ReadFileBytes(out / longest), "a name at the limit");
  // A single entry, so no temporary was left behind after the replacement.
  EXPECT_EQ(test::EntryNames(out), std::vector<std::string>{longest});
}

// A program started while a run is under way (a viewer opened from the desktop, say) must not
// inherit the container, its spool, the directory or the plaintext being written.
TEST_F(OutputSafety, EveryDescriptorOpenedForARunIsCloseOnExec) {
  // Snapshot taken before the run; only descriptors opened after it are examined.
  const std::set<int> before = test::OpenDescriptors();
  std::vector<std::uint8_t> big(100000, 'c');
  const forge::ForgedContainer forged = forge::ForgeContainer(Box({File("from-a-pipe.bin", big)}));
  int fds[2];
  // The test's own pipe is close-on-exec too, so it is not counted as a leak.
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  // Fed from another thread because the container is larger than a pipe commonly buffers. A write
  // from this thread would block before anything starts reading.
  std::thread writer([&] {
    EXPECT_EQ(app::WriteAll(fds[1], forged.binary.data(), forged.binary.size()), 0);
    ::close(fds[1]);
  });
  ContainerInput input;
  input.descriptor = fds[0];
  input.displayName = "standard input";
  // Opened by descriptor; the display name is what the progress caption shows.
  page.OpenContainerInput(input);
  page.SelectAllFiles();
  dialogs.passwords.push_back("pw");
  std::vector<std::string> inheritable;
  int looks = 0;
  // Each time the meters move, the container, spool, directory and output are all open, so any new
  // inheritable descriptor is recorded then.
  ui.during = [&] {
    ++looks;
    for (const std::string& fd : test::NewInheritableDescriptors(before)) inheritable.push_back(fd);
  };
  ui.ExpectByteProgress("Decrypting from standard input");
  ui.ExpectInformation("1 file decrypted.");
  page.DecryptSelected(Target::DiskFiles);
  // The writer closes the write end itself, which lets the reader see end of file. Joining first
  // ensures it has finished before the read end is closed.
  writer.join();
  ::close(fds[0]);
  // Shows the descriptor check actually ran during the run.
  EXPECT_GT(looks, 0);
  EXPECT_TRUE(inheritable.empty()) << ::testing::PrintToString(inheritable);
  EXPECT_EQ(fs::file_size(out / "from-a-pipe.bin"), big.size());
}

}  // namespace
}  // namespace tamrel::container
