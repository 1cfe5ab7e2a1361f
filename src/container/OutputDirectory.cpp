// SPDX-License-Identifier: GPL-3.0-or-later
// The destination directory, opened once, and the temporary files created in it.
#include "container/OutputDirectory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/AtomicFile.h"
#include "app/PendingFile.h"
#include "container/OutputFile.h"

namespace tamrel::container {

namespace {

app::Error IoError(int error) { return app::Error::Make(app::ErrorCode::Io, app::SystemErrorText(error), error); }

}  // namespace

app::Result<std::unique_ptr<OutputDirectory>> OutputDirectory::Open(const std::filesystem::path& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return IoError(errno);
  return std::unique_ptr<OutputDirectory>(new OutputDirectory(fd));
}

OutputDirectory::~OutputDirectory() { ::close(m_fd); }

bool OutputDirectory::Holds(const std::string& name) const {
  struct stat entry {};
  return ::fstatat(m_fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0;
}

app::Result<std::unique_ptr<OutputFile>> OutputDirectory::Create(const std::string& name) const {
  struct stat entry {};
  std::optional<mode_t> keptMode;
  if (::fstatat(m_fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(entry.st_mode)) return IoError(EISDIR);
    // A replaced file keeps its permissions; a link or device gets those of a new file.
    if (S_ISREG(entry.st_mode)) keptMode = entry.st_mode & 0777;
  }
  auto created = app::PendingFile::Create(m_fd, 0600);
  if (!created) return created.error();
  const mode_t mode = keptMode.value_or(app::DefaultFileMode());
  return std::unique_ptr<OutputFile>(new OutputFile(name, std::move(*created), mode));
}

}  // namespace tamrel::container
