// SPDX-License-Identifier: GPL-3.0-or-later
// The destination directory, opened once, and the temporary files created in it.
#include "container/OutputDirectory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "app/AtomicFile.h"
#include "container/OutputFile.h"

namespace tamrel::container {

namespace {

app::Error IoError(int error) { return app::Error::Make(app::ErrorCode::Io, app::SystemErrorText(error), error); }

// ".t3decrypt-XXXXXX.part": short whatever the target's name, and recognisable as ours when a
// killed run left it behind.
std::string TemporaryName() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string name = ".t3decrypt-";
  for (int i = 0; i < 6; ++i) name.push_back(kLetters[pick(random)]);
  return name + ".part";
}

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
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temporary = TemporaryName();
    const int fd = ::openat(m_fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      const mode_t mode = keptMode.value_or(app::DefaultFileMode());
      return std::unique_ptr<OutputFile>(new OutputFile(m_fd, name, std::move(temporary), fd, mode));
    }
    if (errno != EEXIST) return IoError(errno);
  }
  return IoError(EEXIST);
}

}  // namespace tamrel::container
