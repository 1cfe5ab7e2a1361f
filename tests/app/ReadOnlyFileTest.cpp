// SPDX-License-Identifier: GPL-3.0-or-later
// The one read-only file type: regular files at any offset, and pipes read as streams, once or
// kept for rereading, with the same reads whatever the pieces asked for, never waiting on after
// a stop request.
#include "app/ReadOnlyFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "TempDir.h"
#include "app/StopRequest.h"

namespace tamrel::app {
namespace {

using test::TempDir;
using test::WriteFileBytes;

std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return s;
}

std::string ReadString(ReadOnlyFile& file, std::size_t n) {
  std::string out(n, '\0');
  out.resize(file.Read(reinterpret_cast<std::uint8_t*>(out.data()), n));
  return out;
}

std::string ReadStringAt(ReadOnlyFile& file, std::size_t n, std::uint64_t offset) {
  std::string out(n, '\0');
  out.resize(file.ReadAt(reinterpret_cast<std::uint8_t*>(out.data()), n, offset));
  return out;
}

// A pipe whose writer sends `bytes` from another thread, then closes its end.
class Pipe {
 public:
  explicit Pipe(std::string bytes) {
    if (::pipe(m_fds) != 0) std::abort();
    m_writer = std::thread([this, bytes = std::move(bytes)] {
      std::size_t done = 0;
      while (done < bytes.size()) {
        const ssize_t n = ::write(m_fds[1], bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      ::close(m_fds[1]);
    });
  }
  ~Pipe() {
    // Drained, so the writer never writes into a closed pipe.
    char sink[4096];
    while (::read(m_fds[0], sink, sizeof sink) > 0) {
    }
    ::close(m_fds[0]);
    m_writer.join();
  }
  int ReadEnd() const { return m_fds[0]; }

 private:
  int m_fds[2] = {-1, -1};
  std::thread m_writer;
};

TEST(ReadOnlyFile, RegularFileReadsTheSameInAnyPiecesAndAtAnyOffset) {
  TempDir dir;
  const std::string content = Pattern(3 * ReadOnlyFile::kBufferSize + 777);
  WriteFileBytes(dir / "f", content);
  for (const std::size_t piece :
       {std::size_t{1}, std::size_t{7}, std::size_t{8192}, ReadOnlyFile::kBufferSize, ReadOnlyFile::kBufferSize + 3}) {
    ReadOnlyFile file;
    ASSERT_TRUE(file.Open(dir / "f"));
    ASSERT_EQ(file.Size(), content.size());
    std::string all;
    for (std::string got = ReadString(file, piece); !got.empty(); got = ReadString(file, piece)) all += got;
    EXPECT_EQ(all, content) << piece;
    EXPECT_EQ(file.Tell(), content.size());
  }
  ReadOnlyFile file;
  ASSERT_TRUE(file.Open(dir / "f"));
  EXPECT_EQ(ReadStringAt(file, 100, 70000), content.substr(70000, 100));
  EXPECT_EQ(ReadStringAt(file, 100, content.size() - 10), content.substr(content.size() - 10));
  EXPECT_EQ(ReadStringAt(file, 100, ~std::uint64_t{0} - 5), "");  // beyond what a system can address
  file.Seek(content.size() - 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.Peek(82).data()), file.Peek(82).size()),
            content.substr(content.size() - 3));
}

TEST(ReadOnlyFile, MissingFilesAndDirectoriesAreRefusedWithTheSystemsReason) {
  TempDir dir;
  ReadOnlyFile file;
  const Status missing = file.Open(dir / "none");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ErrorCode::Io);
  EXPECT_EQ(missing.error().systemError, ENOENT);
  EXPECT_EQ(missing.error().message, "No such file or directory");
  const Status directory = file.Open(dir.path());
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error().systemError, EISDIR);
  EXPECT_FALSE(file.IsOpen());
}

TEST(ReadOnlyFile, AStreamIsReadOnceAndGoesBackOnlyWithinItsBuffer) {
  const std::string content = Pattern(5 * ReadOnlyFile::kBufferSize);
  Pipe pipe(content);
  ReadOnlyFile file;
  ASSERT_TRUE(file.Attach(pipe.ReadEnd(), false));
  EXPECT_FALSE(file.Size().has_value());
  EXPECT_EQ(ReadString(file, 5), content.substr(0, 5));
  file.Seek(0);  // still buffered: a format check may look at the start again
  EXPECT_EQ(ReadString(file, 100), content.substr(0, 100));
  file.Seek(3 * ReadOnlyFile::kBufferSize);  // forward: what lies between is passed over
  EXPECT_EQ(ReadString(file, 10), content.substr(3 * ReadOnlyFile::kBufferSize, 10));
  file.Seek(10);  // gone: reads as the end
  EXPECT_EQ(ReadString(file, 10), "");
}

TEST(ReadOnlyFile, AStreamKeptForRereadingGoesBackAnywhere) {
  const std::string content = Pattern(6 * ReadOnlyFile::kBufferSize + 5);
  Pipe pipe(content);
  ReadOnlyFile file;
  ASSERT_TRUE(file.Attach(pipe.ReadEnd(), true));
  file.Seek(4 * ReadOnlyFile::kBufferSize);
  EXPECT_EQ(ReadString(file, 3000), content.substr(4 * ReadOnlyFile::kBufferSize, 3000));
  EXPECT_EQ(ReadStringAt(file, 9000, 12345), content.substr(12345, 9000));
  file.Seek(1);
  std::string rest;
  for (std::string got = ReadString(file, 8192); !got.empty(); got = ReadString(file, 8192)) rest += got;
  EXPECT_EQ(rest, content.substr(1));
  EXPECT_EQ(file.ReadError(), 0);
}

TEST(ReadOnlyFile, AnAttachedRegularFileIsReadLikeAnOpenedOne) {
  TempDir dir;
  const std::string content = Pattern(100000);
  WriteFileBytes(dir / "f", content);
  // The descriptor stays the caller's: closing the reader leaves it open.
  ReadOnlyFile attached;
  FILE* f = std::fopen((dir / "f").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(attached.Attach(::fileno(f), false));
  EXPECT_EQ(attached.Size(), content.size());
  EXPECT_EQ(ReadStringAt(attached, 50, 99000), content.substr(99000, 50));
  attached.Close();
  EXPECT_EQ(std::fclose(f), 0);
}

// A stream that sends nothing keeps no stop waiting: a stop request ends the read, which fails
// with EINTR, and the reader tells it apart from the end of the data.
TEST(ReadOnlyFile, AStreamThatSendsNothingGivesUpOnAStopRequest) {
  int fds[2] = {-1, -1};
  ASSERT_EQ(::pipe(fds), 0);
  ReadOnlyFile file;
  ASSERT_TRUE(file.Attach(fds[0], false));
  std::thread stopper([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    RequestStop(SIGTERM);
  });
  std::uint8_t byte = 0;
  EXPECT_EQ(file.Read(&byte, 1), 0u);
  EXPECT_EQ(file.ReadError(), EINTR);
  EXPECT_EQ(StopSignal(), SIGTERM);
  stopper.join();
  ClearStopRequest();
  file.Close();
  ::close(fds[0]);
  ::close(fds[1]);
}

// A named pipe opened by its path is a stream like standard input, kept for rereading when
// asked; the temporary file it is kept in is named as the cause when it cannot be made.
TEST(ReadOnlyFile, ANamedPipeIsAStreamKeptInTheTemporaryDirectory) {
  TempDir dir;
  const std::filesystem::path fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string content = Pattern(3 * ReadOnlyFile::kBufferSize);
  std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << content; });
  ReadOnlyFile file;
  ASSERT_TRUE(file.Open(fifo, true));
  EXPECT_FALSE(file.Size().has_value());
  EXPECT_EQ(ReadStringAt(file, 100, 2 * ReadOnlyFile::kBufferSize), content.substr(2 * ReadOnlyFile::kBufferSize, 100));
  EXPECT_EQ(ReadStringAt(file, 100, 7), content.substr(7, 100));
  writer.join();
  file.Close();

  const char* saved = std::getenv("TMPDIR");
  const std::string kept = saved != nullptr ? saved : "";
  ::setenv("TMPDIR", (dir / "none").c_str(), 1);
  Pipe pipe("data");
  const Status attached = file.Attach(pipe.ReadEnd(), true);
  if (saved != nullptr)
    ::setenv("TMPDIR", kept.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  ASSERT_FALSE(attached);
  EXPECT_EQ(attached.error().id, MessageId::TemporaryFileFailed);
  EXPECT_EQ(attached.error().message,
            "Error writing a temporary file in " + (dir / "none").string() + ": No such file or directory");
}

}  // namespace
}  // namespace tamrel::app
