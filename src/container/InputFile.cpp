// SPDX-License-Identifier: GPL-3.0-or-later
// The buffered read-only file: positioned reads into one fixed buffer.
#include "container/InputFile.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamrel::container {

InputFile::~InputFile() { Close(); }

// Any file already open is closed first. The buffer, once allocated, is kept for later Opens,
// while the positions and the remembered read error start over.
int InputFile::Open(const std::filesystem::path& path) {
  Close();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    // Linux opens a directory read-only; its reads would only fail later.
    const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
    ::close(fd);
    return error;
  }
  if (!m_buffer) m_buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize);
  m_fd = fd;
  m_start = 0;
  m_length = 0;
  m_offset = 0;
  m_readError = 0;
  return 0;
}

void InputFile::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_length = 0;
}

std::size_t InputFile::ReadAt(std::uint8_t* out, std::size_t n, std::uint64_t offset) {
  if (m_fd < 0) return 0;
  constexpr auto kMaxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  // Offsets come from untrusted position fields; one beyond what the system can address is
  // simply past the end.
  if (offset >= kMaxOffset) return 0;
  // Clamps the length so that offset plus length stays addressable: at offset max-10, a request
  // for 100 bytes becomes 10.
  n = static_cast<std::size_t>(std::min<std::uint64_t>(n, kMaxOffset - offset));
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(m_fd, out + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      // Only the first failure is kept, and the bytes read before it are still returned.
      if (m_readError == 0) m_readError = errno;
      break;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void InputFile::Fill(std::size_t wanted) {
  while (m_length < wanted) {
    // Asks for all the free buffer space, not just what is wanted, so one call can fill the
    // buffer. A read of 0 bytes, at the end or on a failure, stops it short.
    const std::size_t got = ReadAt(m_buffer.get() + m_length, kBufferSize - m_length, m_start + m_length);
    if (got == 0) break;
    m_length += got;
  }
}

std::span<const std::uint8_t> InputFile::Peek(std::size_t n) {
  assert(n <= kBufferSize);
  if (m_fd < 0) return {};
  const std::uint64_t bufferEnd = m_start + m_length;
  // The offset lies inside the buffered range or right at its end. Example: the buffer holds
  // 0..65536, the offset is 65000 and n is 1000. Only 536 bytes are there, so they move to the
  // front, m_start becomes 65000 and Fill reads on from 65536.
  if (m_offset >= m_start && m_offset <= bufferEnd) {
    const auto have = static_cast<std::size_t>(bufferEnd - m_offset);
    const auto at = static_cast<std::size_t>(m_offset - m_start);
    if (have >= n) return {m_buffer.get() + at, n};
    // Keep the buffered tail and read on behind it.
    std::memmove(m_buffer.get(), m_buffer.get() + at, have);
    m_length = have;
  } else {
    // An offset outside the buffer, as after a Seek, discards what was buffered.
    m_length = 0;
  }
  m_start = m_offset;
  Fill(n);
  return {m_buffer.get(), std::min(n, m_length)};
}

std::size_t InputFile::Read(std::uint8_t* out, std::size_t n) {
  if (m_fd < 0) return 0;
  std::size_t done = 0;
  while (done < n) {
    const std::uint64_t bufferEnd = m_start + m_length;
    if (m_offset >= m_start && m_offset < bufferEnd) {
      const auto at = static_cast<std::size_t>(m_offset - m_start);
      const std::size_t take = std::min(n - done, m_length - at);
      std::memcpy(out + done, m_buffer.get() + at, take);
      done += take;
      m_offset += take;
      continue;
    }
    // The loop stops after a direct read: a short one means the end or a failure, and a full one
    // completes the request.
    if (n - done >= kBufferSize) {
      // A large piece goes straight into the caller's memory.
      const std::size_t got = ReadAt(out + done, n - done, m_offset);
      done += got;
      m_offset += got;
      break;
    }
    m_start = m_offset;
    m_length = 0;
    // Refills from the offset. Fill(1) still reads up to a whole buffer, and nothing read means
    // the end or a failure.
    Fill(1);
    if (m_length == 0) break;
  }
  return done;
}

}  // namespace tamrel::container
