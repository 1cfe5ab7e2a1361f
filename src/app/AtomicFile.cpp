// SPDX-License-Identifier: GPL-3.0-or-later
// Crash-safe replacement of a file through a temporary file and rename.
#include "app/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace tamrel::app {

namespace {

Error IoError(const std::string& what, int error) {
  return Error::Make(ErrorCode::Io, what + ": " + SystemErrorText(error), error);
}

}  // namespace

mode_t DefaultFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

std::string SystemErrorText(int error) { return std::strerror(error); }

constexpr std::size_t kBufferSize = 8192;

Result<std::unique_ptr<AtomicFile>> AtomicFile::Create(const std::filesystem::path& requested) {
  std::filesystem::path target = requested;
  std::error_code ec;
  if (std::filesystem::is_symlink(target, ec)) {
    std::filesystem::path resolved = std::filesystem::weakly_canonical(target, ec);
    if (!ec) target = std::move(resolved);
  }
  if (std::filesystem::is_directory(target, ec)) return IoError(requested.string(), EISDIR);
  std::filesystem::path directory = target.parent_path();
  if (directory.empty()) directory = ".";
  // A short name of fixed length, whatever the target's: a name at the file system's limit works.
  const std::string pattern = (directory / ".t3decrypt-XXXXXX.part").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemps(name.data(), 5, O_CLOEXEC);
  if (fd < 0) return IoError(target.string(), errno);
  return std::unique_ptr<AtomicFile>(new AtomicFile(target, std::filesystem::path(name.data()), fd));
}

AtomicFile::AtomicFile(std::filesystem::path target, std::filesystem::path temporary, int fd)
    : m_target(std::move(target)), m_temporary(std::move(temporary)), m_fd(fd), m_buffer(kBufferSize) {}

AtomicFile::~AtomicFile() { Discard(); }

Status AtomicFile::Write(const void* data, std::size_t length) {
  if (m_fd < 0) return Error::Make(ErrorCode::Io, m_target.string() + ": file already closed");
  if (const int error = m_buffer.Write(m_fd, data, length); error != 0) return IoError(m_target.string(), error);
  return Ok();
}

Status AtomicFile::Flush() {
  if (const int error = m_buffer.Flush(m_fd); error != 0) return IoError(m_target.string(), error);
  return Ok();
}

Status AtomicFile::Commit() {
  if (m_fd < 0) return Error::Make(ErrorCode::Io, m_target.string() + ": file already closed");
  if (Status flushed = Flush(); !flushed) {
    Discard();
    return flushed;
  }
  struct stat existing {};
  const mode_t mode = ::stat(m_target.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : DefaultFileMode();
  if (::fchmod(m_fd, mode) != 0 || ::fsync(m_fd) != 0) {
    const int error = errno;
    Discard();
    return IoError(m_target.string(), error);
  }
  const int fd = m_fd;
  m_fd = -1;
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(m_temporary.c_str());
    return IoError(m_target.string(), error);
  }
  if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
    const int error = errno;
    ::unlink(m_temporary.c_str());
    return IoError(m_target.string(), error);
  }
  // Make the rename itself durable.
  std::filesystem::path directory = m_target.parent_path();
  if (directory.empty()) directory = ".";
  const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return Ok();
}

void AtomicFile::Discard() noexcept {
  if (m_fd < 0) return;
  ::close(m_fd);
  m_fd = -1;
  ::unlink(m_temporary.c_str());
}

}  // namespace tamrel::app
