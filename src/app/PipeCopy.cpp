// SPDX-License-Identifier: GPL-3.0-or-later
// Copies of pipes, one per pipe for the life of the process.
#include "app/PipeCopy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "app/AtomicFile.h"
#include "app/ReadOnlyFile.h"
#include "app/StopRequest.h"

namespace tamrel::app {

namespace {

// The copies made so far, by the pipe's device and inode: <(...) names the same pipe under
// the same path each time, and a named pipe keeps its inode.
struct Copies {
  std::mutex lock;
  std::map<std::pair<dev_t, ino_t>, int> byPipe;
};

Copies& TheCopies() {
  static Copies copies;
  return copies;
}

// Writes the whole piece at offset; 0 or errno.
int WriteAt(int fd, const std::uint8_t* data, std::size_t n, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t w = ::pwrite(fd, data + done, n - done, static_cast<off_t>(offset + done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return w < 0 ? errno : EIO;
    done += static_cast<std::size_t>(w);
  }
  return 0;
}

// Reads the pipe into the file with pwrite, so the file's offset stays at 0.
Status Copy(const std::filesystem::path& path, int copy, std::string_view head) {
  ReadOnlyFile in;
  if (Status opened = in.Open(path); !opened) return opened;
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(ReadOnlyFile::kBufferSize);
  std::uint64_t copied = 0;
  for (;;) {
    // The head alone first: an input that does not start with it is copied no further.
    const std::size_t wanted = copied < head.size() ? head.size() - copied : ReadOnlyFile::kBufferSize;
    const std::size_t got = in.Read(buffer.get(), wanted);
    if (in.ReadError() != 0)
      return Error::Make(ReadFailureCode(in.ReadError()), SystemErrorText(in.ReadError()), in.ReadError());
    if (got == 0) return Ok();
    if (const int error = WriteAt(copy, buffer.get(), got, copied); error != 0)
      return ReadOnlyFile::TemporaryFileError(error);
    if (copied < head.size() &&
        std::memcmp(buffer.get(), head.data() + copied, std::min(got, head.size() - copied)) != 0)
      return Ok();
    copied += got;
  }
}

}  // namespace

Result<std::optional<int>> CopyOfPipe(const std::filesystem::path& path, std::string_view head) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) return std::optional<int>();
  Copies& copies = TheCopies();
  const std::scoped_lock held(copies.lock);
  const auto key = std::make_pair(info.st_dev, info.st_ino);
  if (const auto found = copies.byPipe.find(key); found != copies.byPipe.end())
    return std::optional<int>(found->second);
  const int copy = ReadOnlyFile::CreateTemporaryFile();
  if (copy < 0) return ReadOnlyFile::TemporaryFileError(errno);
  if (Status copied = Copy(path, copy, head); !copied) {
    ::close(copy);
    return copied.error();
  }
  copies.byPipe.emplace(key, copy);
  return std::optional<int>(copy);
}

}  // namespace tamrel::app
