// SPDX-License-Identifier: GPL-3.0-or-later
// Crash-safe replacement of a file through a temporary file and rename.
#include "app/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace tamrel::app {

namespace {

// Builds an Io error whose message is the subject, a colon and the system's reason for `error`;
// the number itself is kept as the error's systemError.
Error IoError(const std::string& what, int error) {
  return Error::Make(ErrorCode::Io, what + ": " + SystemErrorText(error), error);
}

}  // namespace

// Capacity of the write buffer each AtomicFile allocates; Write collects data up to this size
// before it reaches the pending file.
constexpr std::size_t kBufferSize = 8192;

Result<std::unique_ptr<AtomicFile>> AtomicFile::Create(const std::filesystem::path& requested) {
  std::filesystem::path target = requested;
  std::error_code ec;
  // Only a symbolic link is resolved; if resolving fails, ec is set and the link path itself stays
  // the target.
  if (std::filesystem::is_symlink(target, ec)) {
    std::filesystem::path resolved = std::filesystem::weakly_canonical(target, ec);
    if (!ec) target = std::move(resolved);
  }
  // A directory target is refused with EISDIR before any temporary file or descriptor exists.
  if (std::filesystem::is_directory(target, ec)) return IoError(requested.string(), EISDIR);
  std::filesystem::path directory = target.parent_path();
  // A bare file name has an empty parent path, so the current directory is used instead.
  if (directory.empty()) directory = ".";
  // The directory stays open for the object's lifetime: the pending file is made relative to it,
  // and it is fsynced after the rename.
  const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return IoError(target.string(), errno);
  // The pending file starts as 0600 so no one else can read half-written content; the final
  // permissions are set only in Commit.
  Result<std::unique_ptr<PendingFile>> file = PendingFile::Create(dirFd, 0600);
  // No object owns dirFd yet, so it must be closed here on failure.
  if (!file) {
    ::close(dirFd);
    return IoError(target.string(), file.error().systemError);
  }
  return std::unique_ptr<AtomicFile>(new AtomicFile(target, dirFd, std::move(*file)));
}

AtomicFile::AtomicFile(std::filesystem::path target, int directoryFd, std::unique_ptr<PendingFile> file)
    : m_target(std::move(target)), m_directoryFd(directoryFd), m_file(std::move(file)), m_buffer(kBufferSize) {}

// The pending file is dropped before its directory descriptor is closed.
AtomicFile::~AtomicFile() {
  Discard();
  ::close(m_directoryFd);
}

Status AtomicFile::Write(const void* data, std::size_t length) {
  // After Commit or Discard m_file is null, so further writes are refused.
  if (!m_file) return Error::Make(ErrorCode::Io, m_target.string() + ": file already closed");
  if (const int error = m_buffer.Write(m_file->Descriptor(), data, length); error != 0)
    return IoError(m_target.string(), error);
  return Ok();
}

Status AtomicFile::Flush() {
  if (const int error = m_buffer.Flush(m_file->Descriptor()); error != 0) return IoError(m_target.string(), error);
  return Ok();
}

Status AtomicFile::Commit(bool replace) {
  if (!m_file) return Error::Make(ErrorCode::Io, m_target.string() + ": file already closed");
  // A buffered write failure surfaces here, and the pending file is dropped so no partial content
  // is published.
  if (Status flushed = Flush(); !flushed) {
    Discard();
    return flushed;
  }
  struct stat existing {};
  // An existing target keeps its permission bits (07777 includes setuid, setgid and sticky), so a
  // 0644 file is replaced by a 0644 file; when stat fails, as for a new target, the default mode
  // is used.
  const mode_t mode = ::stat(m_target.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : DefaultFileMode();
  // fsync comes before publishing so the data is on disk before the name points to it.
  if (::fchmod(m_file->Descriptor(), mode) != 0 || ::fsync(m_file->Descriptor()) != 0) {
    // errno is read before Discard, which could overwrite it.
    const int error = errno;
    Discard();
    return IoError(m_target.string(), error);
  }
  // Only the file name is passed, since the pending file works relative to the open directory
  // descriptor.
  if (Status published = m_file->Publish(m_target.filename().string(), replace); !published) {
    Discard();
    return IoError(m_target.string(), published.error().systemError);
  }
  // Clearing m_file after a successful publish makes later Write and Commit calls report "already
  // closed".
  m_file.reset();
  ::fsync(m_directoryFd);  // make the rename itself durable
  return Ok();
}

void AtomicFile::Discard() noexcept { m_file.reset(); }

}  // namespace tamrel::app
