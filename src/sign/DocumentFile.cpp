// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the signed document of a detached signature.
#include "sign/DocumentFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamrel::sign {

bool DocumentFile::Open(const std::string& path) {
  Close();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  // Linux opens a directory read-only; its reads would fail only once hashing began.
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return false;
  }
  m_fd = fd;
  m_size = static_cast<std::uint64_t>(info.st_size);
  return true;
}

void DocumentFile::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

std::size_t DocumentFile::Read(std::uint8_t* out, std::size_t n) {
  std::size_t got = 0;
  while (got < n && m_fd >= 0) {
    const ssize_t r = ::read(m_fd, out + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

}  // namespace tamrel::sign
