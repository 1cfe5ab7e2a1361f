// SPDX-License-Identifier: GPL-3.0-or-later
// Buffered writes arrive whole and in order across the buffer's edges, and a failing
// descriptor is reported with its reason.
#include "app/WriteBuffer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "TempDir.h"

namespace tamrel::app {
namespace {

TEST(WriteBuffer, PiecesOfEverySizeArriveWholeAndInOrder) {
  test::TempDir dir;
  const std::string path = (dir / "out.bin").string();
  for (const std::size_t piece : {1U, 7U, 16U, 17U, 100U}) {
    SCOPED_TRACE(piece);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    WriteBuffer buffer(16);
    std::string expected;
    for (int i = 0; expected.size() < 333; ++i) {
      const std::string bytes(piece, static_cast<char>('a' + i % 26));
      ASSERT_EQ(buffer.Write(fd, bytes.data(), bytes.size()), 0);
      expected += bytes;
    }
    ASSERT_EQ(buffer.Flush(fd), 0);
    ::close(fd);
    EXPECT_EQ(test::ReadFileBytes(path), expected);
  }
}

TEST(WriteBuffer, AFailedWriteGivesTheSystemsReason) {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  WriteBuffer buffer(16);
  EXPECT_EQ(buffer.Write(full, "0123456789", 10), 0);  // still in the buffer
  EXPECT_EQ(buffer.Write(full, "0123456789", 10), ENOSPC);
  EXPECT_EQ(buffer.Flush(full), 0);  // what failed was dropped
  ::close(full);
  EXPECT_EQ(WriteAll(-1, "x", 1), EBADF);
  EXPECT_EQ(WriteAll(-1, "", 0), 0);
}

}  // namespace
}  // namespace tamrel::app
