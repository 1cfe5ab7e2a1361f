// SPDX-License-Identifier: GPL-3.0-or-later
// Every descriptor the file types open is close-on-exec, so a program started meanwhile
// inherits none of them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "Descriptors.h"
#include "TempDir.h"
#include "app/AtomicFile.h"
#include "app/ReadOnlyFile.h"

namespace tamrel::app {
namespace {

TEST(CloseOnExec, FilesReadWrittenAndSpooledAreNotInherited) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "plain.txt", "plain");
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  ASSERT_EQ(::write(fds[1], "piped", 5), 5);
  ::close(fds[1]);
  const std::set<int> before = test::OpenDescriptors();

  ReadOnlyFile file;
  ASSERT_TRUE(file.Open(dir / "plain.txt"));
  ReadOnlyFile spooled;
  ASSERT_TRUE(spooled.Attach(fds[0], true));
  std::uint8_t byte = 0;
  ASSERT_EQ(spooled.ReadAt(&byte, 1, 3), 1u);  // the spool is in use
  auto replacement = AtomicFile::Create(dir / "settings.ini");
  ASSERT_TRUE(replacement);
  ASSERT_TRUE((*replacement)->Write("x", 1));

  EXPECT_EQ(test::OpenDescriptors().size(), before.size() + 4) << "file, spool, directory, new content";
  const std::vector<std::string> inheritable = test::NewInheritableDescriptors(before);
  EXPECT_TRUE(inheritable.empty()) << ::testing::PrintToString(inheritable);
  ::close(fds[0]);
}

}  // namespace
}  // namespace tamrel::app
