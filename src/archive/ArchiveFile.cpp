// SPDX-License-Identifier: GPL-3.0-or-later
// The archive's file, named once complete.
#include "archive/ArchiveFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/SystemText.h"

namespace tamrel::archive {

namespace {

app::Error ArchiveFileError(int error) {
  return app::Error::Make(app::ErrorCode::Io, app::SystemErrorText(error), error);
}

}  // namespace

app::Result<std::unique_ptr<ArchiveFile>> ArchiveFile::Create(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  // A path ending in a separator has an empty file name, so it names a directory, as do "." and
  // "..".
  if (name.empty() || name == "." || name == "..") return ArchiveFileError(EISDIR);
  // A bare name lives in the current directory; the directory is opened once, and the file is made
  // and named relative to that descriptor.
  const std::filesystem::path directory = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return ArchiveFileError(errno);
  // From here the object owns dirFd, so each early return closes it through the destructor.
  std::unique_ptr<ArchiveFile> file(new ArchiveFile(dirFd, name));
  struct stat entry {};
  // A link of that name is looked at, not followed, so only a real directory is refused.
  if (::fstatat(dirFd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(entry.st_mode))
    return ArchiveFileError(EISDIR);
  // Only its owner may read it until it is complete.
  auto created = app::PendingFile::Create(dirFd, 0600);
  if (!created) return created.error();
  file->m_file = std::move(*created);
  return file;
}

ArchiveFile::~ArchiveFile() {
  m_file.reset();
  ::close(m_dirFd);
}

app::Status ArchiveFile::Publish(bool replace) {
  const int fd = m_file->Descriptor();
  // Mode and sync come before the name, so the named file is already whole on disk.
  if (::fchmod(fd, app::DefaultFileMode()) != 0 || ::fsync(fd) != 0) {
    const int error = errno;
    m_file->Discard();
    return ArchiveFileError(error);
  }
  app::Status published = m_file->Publish(m_name, replace);
  // On EEXIST the pending file is kept rather than discarded.
  if (!published && published.error().systemError != EEXIST) m_file->Discard();
  return published;
}

}  // namespace tamrel::archive
