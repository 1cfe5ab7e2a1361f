// SPDX-License-Identifier: GPL-3.0-or-later
// ArchiveSink on its own: an entry whose data is not the size its header gave is refused and
// the archive given up (a crafted container must not yield an entry padded or cut to pass for
// its file); a given-up archive writes nothing more and cannot be finished.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TempDir.h"
#include "archive/ArchiveSink.h"

namespace tamrel::archive {
namespace {

struct SizeCase {
  const char* name;
  ArchiveFormat format;
  std::size_t written;  // of an entry whose header says 10 bytes
};

// bsdtar's verdict on the archive file: 0 when it reads as complete.
int ListingStatus(const std::filesystem::path& archive) {
  const std::string command = "bsdtar -tf '" + archive.string() + "' >/dev/null 2>&1";
  return std::system(command.c_str());
}

TEST(ArchiveSink, DataOfAnotherSizeThanTheHeaderGivesUpTheArchive) {
  const SizeCase cases[] = {
      {"tar, short", ArchiveFormat::Tar, 4},  {"tar, long", ArchiveFormat::Tar, 16},
      {"zip, short", ArchiveFormat::Zip, 4},  {"zip, long", ArchiveFormat::Zip, 16},
      {"tar, exact", ArchiveFormat::Tar, 10}, {"zip, exact", ArchiveFormat::Zip, 10},
  };
  const test::TempDir dir;
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = dir / "out";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    {
      ArchiveSink sink(c.format, fd);
      ASSERT_TRUE(sink.BeginEntry("ten.bin", {10, 0, 0}));
      const std::vector<std::uint8_t> bytes(c.written, 'x');
      ASSERT_TRUE(sink.Write(bytes));
      const app::Status kept = sink.Keep(0, false);
      const bool exact = c.written == 10;
      EXPECT_EQ(static_cast<bool>(kept), exact);
      if (!exact) {
        EXPECT_EQ(kept.error().code, app::ErrorCode::Corrupt);
        EXPECT_EQ(kept.error().message,
                  "Error writing ten.bin into the archive: its data is not the size its header gives.");
        EXPECT_TRUE(sink.Abandoned());
        EXPECT_FALSE(sink.Write(bytes));
        EXPECT_FALSE(sink.Finish());
      } else {
        EXPECT_TRUE(sink.Finish());
      }
    }
    ::close(fd);
    if (c.written == 10)
      EXPECT_EQ(ListingStatus(path), 0);
    else
      EXPECT_NE(ListingStatus(path), 0) << "a given-up archive does not read as complete";
  }
}

TEST(ArchiveSink, DroppedEntryLeavesTheArchiveVisiblyIncomplete) {
  const test::TempDir dir;
  for (const ArchiveFormat format : {ArchiveFormat::Tar, ArchiveFormat::Zip}) {
    const std::filesystem::path path = dir / "out";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    {
      ArchiveSink sink(format, fd);
      ASSERT_TRUE(sink.BeginEntry("whole.bin", {3, 0, 0}));
      ASSERT_TRUE(sink.Write(std::vector<std::uint8_t>(3, 'w')));
      ASSERT_TRUE(sink.Keep(0, false));
      ASSERT_TRUE(sink.BeginEntry("cut.bin", {20000, 0, 0}));
      ASSERT_TRUE(sink.Write(std::vector<std::uint8_t>(15000, 'c')));
      sink.Drop();
    }
    ::close(fd);
    EXPECT_NE(ListingStatus(path), 0);
  }
}

}  // namespace
}  // namespace tamrel::archive
