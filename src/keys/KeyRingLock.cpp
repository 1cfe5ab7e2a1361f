// SPDX-License-Identifier: GPL-3.0-or-later
// flock on the key ring file, checked against the file the name holds once it is taken.
#include "keys/KeyRingLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace tamrel::keys {

namespace {

constexpr std::chrono::milliseconds kPoll{20};

// The descriptor still names the file at path: not replaced while the lock was awaited.
bool StillThere(int fd, const std::filesystem::path& path) {
  struct stat held {};
  struct stat named {};
  return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

}  // namespace

app::Result<std::unique_ptr<KeyRingLock>> KeyRingLock::Acquire(const std::filesystem::path& path,
                                                               const LockWait& wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait.limit;
  bool told = false;
  for (;;) {
    // Never waits for a pipe's writer: only a regular file can be changed in place.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
      return app::Error::Make(app::ErrorCode::Io, app::MessageId::KeyRingOpenFailed, "Error opening " + path.string(),
                              errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      ::close(fd);
      return app::Error::Make(app::ErrorCode::Io, app::MessageId::KeyRingIoFailed,
                              "Error writing " + path.string() + ": it is not a regular file");
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) {
        // A file system without locks: the change goes ahead as it did before locks.
        return std::unique_ptr<KeyRingLock>(new KeyRingLock(fd));
      }
      if (!told && wait.waiting) wait.waiting();
      told = true;
      if (wait.cancelled && wait.cancelled()) {
        ::close(fd);
        return app::Error::Cancel();
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        ::close(fd);
        return app::Error::Make(app::ErrorCode::Io, app::MessageId::KeyRingIoFailed,
                                "Error writing " + path.string() + ": another program is changing it");
      }
      std::this_thread::sleep_for(kPoll);
    }
    if (StillThere(fd, path)) return std::unique_ptr<KeyRingLock>(new KeyRingLock(fd));
    ::close(fd);  // replaced meanwhile: lock the new file
  }
}

KeyRingLock::~KeyRingLock() { ::close(m_fd); }

}  // namespace tamrel::keys
