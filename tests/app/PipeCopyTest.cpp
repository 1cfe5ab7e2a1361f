// SPDX-License-Identifier: GPL-3.0-or-later
// Copies of pipes: a pipe named by a path is read once, and every later opening of it gets the
// same copy; an input that does not start as expected is copied no further than that start.
#include "app/PipeCopy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

#include "TempDir.h"

namespace tamrel::app {
namespace {

std::string Contents(int fd) {
  struct stat info {};
  EXPECT_EQ(::fstat(fd, &info), 0);
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  EXPECT_EQ(::pread(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  return bytes;
}

TEST(PipeCopy, APipeIsReadOnceAndEveryOpeningGetsItsCopy) {
  test::TempDir dir;
  const std::filesystem::path fifo = dir / "ring";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string content = "HEAD" + std::string(200000, 'r');
  // Written once: a second opening of the pipe itself would wait for a writer that never comes.
  std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << content; });
  const Result<std::optional<int>> first = CopyOfPipe(fifo, "HEAD");
  writer.join();
  ASSERT_TRUE(first.ok()) << first.error().message;
  ASSERT_TRUE(first->has_value());
  EXPECT_EQ(Contents(**first), content);
  const Result<std::optional<int>> again = CopyOfPipe(fifo, "HEAD");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, *first);

  test::WriteFileBytes(dir / "file", content);
  const Result<std::optional<int>> regular = CopyOfPipe(dir / "file", "HEAD");
  ASSERT_TRUE(regular.ok());
  EXPECT_FALSE(regular->has_value());
}

TEST(PipeCopy, AnEndlessInputOfSomethingElseIsCopiedNoFurtherThanItsStart) {
  const Result<std::optional<int>> zeros = CopyOfPipe("/dev/zero", "TMRKR30");
  ASSERT_TRUE(zeros.ok()) << zeros.error().message;
  ASSERT_TRUE(zeros->has_value());
  EXPECT_EQ(Contents(**zeros), std::string(7, '\0'));
}

}  // namespace
}  // namespace tamrel::app
