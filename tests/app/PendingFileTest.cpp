// SPDX-License-Identifier: GPL-3.0-or-later
// Files named only once complete, in both namings: unnamed until published (nothing in the
// directory meanwhile) and under a hidden temporary name. Publishing without replacing keeps a
// file that appeared meanwhile and leaves the new one pending; replacing takes its place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "TempDir.h"
#include "app/PendingFile.h"

namespace tamrel::app {
namespace {

struct PendingFileTest : ::testing::TestWithParam<PendingFile::Naming> {
  test::TempDir dir;
  int dirFd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ~PendingFileTest() override { ::close(dirFd); }

  std::unique_ptr<PendingFile> Make(const std::string& content) const {
    auto file = PendingFile::Create(dirFd, 0600, GetParam());
    EXPECT_TRUE(file);
    if (!file) return nullptr;
    EXPECT_EQ(::write((*file)->Descriptor(), content.data(), content.size()), static_cast<ssize_t>(content.size()));
    return std::move(*file);
  }
  // The entries besides the ones a test made on purpose: nothing, or the pending file's name.
  std::vector<std::string> Entries() const { return test::EntryNames(dir.path()); }
  bool Unnamed() const { return GetParam() == PendingFile::Naming::UnnamedWherePossible; }
};

TEST_P(PendingFileTest, PendingFilesShowNoNameOrOnlyAHiddenTemporaryOne) {
  auto file = Make("data");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Unnamed(), Unnamed());
  const std::vector<std::string> entries = Entries();
  if (Unnamed()) {
    EXPECT_TRUE(entries.empty()) << ::testing::PrintToString(entries);
  } else {
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0], file->TemporaryName());
    EXPECT_EQ(entries[0].rfind(".t3decrypt-", 0), 0u);
  }
  file->Discard();
  EXPECT_TRUE(Entries().empty());
}

TEST_P(PendingFileTest, PublishingGivesTheNameAndLeavesNothingElse) {
  auto file = Make("complete");
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->Publish("out.txt", false));
  EXPECT_EQ(Entries(), std::vector<std::string>{"out.txt"});
  EXPECT_EQ(test::ReadFileBytes(dir / "out.txt"), "complete");
}

TEST_P(PendingFileTest, AFileThatAppearedIsKeptUnlessReplacingWasAllowed) {
  auto file = Make("new");
  ASSERT_TRUE(file);
  test::WriteFileBytes(dir / "out.txt", "appeared meanwhile");
  const Status refused = file->Publish("out.txt", false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().systemError, EEXIST);
  EXPECT_EQ(test::ReadFileBytes(dir / "out.txt"), "appeared meanwhile");
  // Still pending: asked again, the user lets it replace the file.
  ASSERT_TRUE(file->Publish("out.txt", true));
  EXPECT_EQ(test::ReadFileBytes(dir / "out.txt"), "new");
  EXPECT_EQ(Entries(), std::vector<std::string>{"out.txt"});
}

TEST_P(PendingFileTest, ADiscardedFileLeavesTheExistingOneAlone) {
  test::WriteFileBytes(dir / "out.txt", "old");
  auto file = Make("partial");
  ASSERT_TRUE(file);
  file.reset();
  EXPECT_EQ(Entries(), std::vector<std::string>{"out.txt"});
  EXPECT_EQ(test::ReadFileBytes(dir / "out.txt"), "old");
}

INSTANTIATE_TEST_SUITE_P(Namings, PendingFileTest,
                         ::testing::Values(PendingFile::Naming::UnnamedWherePossible, PendingFile::Naming::Temporary),
                         [](const ::testing::TestParamInfo<PendingFile::Naming>& naming) {
                           return naming.param == PendingFile::Naming::Temporary ? std::string("Temporary")
                                                                                 : std::string("Unnamed");
                         });

}  // namespace
}  // namespace tamrel::app
