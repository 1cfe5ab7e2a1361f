// SPDX-License-Identifier: GPL-3.0-or-later
// Files that are named only once complete: unnamed where possible, otherwise under a
// temporary name, renamed with or without replacing.
#include "app/PendingFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "app/SystemText.h"

namespace tamrel::app {

namespace {

Error IoError(int error) { return Error::Make(ErrorCode::Io, SystemErrorText(error), error); }

// An unnamed file can be given a name only through its descriptor: AT_EMPTY_PATH (privileged)
// or its /proc link. Without /proc it would be lost at the end, so it is not used then.
bool CanLinkUnnamed() {
  static const bool canLink = ::access("/proc/self/fd", X_OK) == 0;
  return canLink;
}

}  // namespace

std::string TemporaryFileName() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string name = ".t3decrypt-";
  for (int i = 0; i < 6; ++i) name.push_back(kLetters[pick(random)]);
  return name + ".part";
}

Result<std::unique_ptr<PendingFile>> PendingFile::Create(int dirFd, mode_t mode, Naming naming) {
#ifdef O_TMPFILE
  if (naming == Naming::UnnamedWherePossible && CanLinkUnnamed()) {
    const int fd = ::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0) return std::unique_ptr<PendingFile>(new PendingFile(dirFd, fd, std::string()));
    // File systems without unnamed files say so in several ways; they get a temporary name.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) return IoError(errno);
  }
#endif
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temporary = TemporaryFileName();
    const int fd = ::openat(dirFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) return std::unique_ptr<PendingFile>(new PendingFile(dirFd, fd, std::move(temporary)));
    if (errno != EEXIST) return IoError(errno);
  }
  return IoError(EEXIST);
}

PendingFile::~PendingFile() { Discard(); }

int PendingFile::LinkAs(const std::string& name) const {
  if (::linkat(m_fd, "", m_dirFd, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  if (errno != ENOENT && errno != EPERM) return errno;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", m_fd);
  if (::linkat(AT_FDCWD, link, m_dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  return errno;
}

Result<std::string> PendingFile::LinkUnderTemporaryName() const {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temporary = TemporaryFileName();
    const int error = LinkAs(temporary);
    if (error == 0) return temporary;
    if (error != EEXIST) return IoError(error);
  }
  return IoError(EEXIST);
}

Status PendingFile::Publish(const std::string& name, bool replace) {
  if (m_fd < 0) return IoError(EBADF);
  if (Unnamed()) {
    if (!replace) {
      if (const int error = LinkAs(name); error != 0) return IoError(error);
    } else {
      // A link cannot replace: the file gets a temporary name for the instant of the rename.
      Result<std::string> temporary = LinkUnderTemporaryName();
      if (!temporary) return temporary.error();
      if (::renameat(m_dirFd, temporary->c_str(), m_dirFd, name.c_str()) != 0) {
        const int error = errno;
        ::unlinkat(m_dirFd, temporary->c_str(), 0);
        return IoError(error);
      }
    }
  } else if (replace) {
    if (::renameat(m_dirFd, m_temporary.c_str(), m_dirFd, name.c_str()) != 0) return IoError(errno);
  } else if (::renameat2(m_dirFd, m_temporary.c_str(), m_dirFd, name.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return IoError(errno);
    // Without the flag: a second link fails for an existing name as the flag would.
    if (::linkat(m_dirFd, m_temporary.c_str(), m_dirFd, name.c_str(), 0) != 0) return IoError(errno);
    ::unlinkat(m_dirFd, m_temporary.c_str(), 0);
  }
  m_temporary.clear();
  Close();
  return Ok();
}

void PendingFile::Close() noexcept {
  if (m_fd < 0) return;
  // The data was flushed to disk before it got its name: a late close error changes nothing.
  ::close(m_fd);
  m_fd = -1;
}

void PendingFile::Discard() noexcept {
  if (m_fd < 0) return;
  Close();
  if (!m_temporary.empty()) ::unlinkat(m_dirFd, m_temporary.c_str(), 0);
  m_temporary.clear();
}

}  // namespace tamrel::app
