// SPDX-License-Identifier: GPL-3.0-or-later
// Whole writes to a descriptor, direct and buffered.
#include "app/WriteBuffer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tamrel::app {

int WriteAll(int fd, const void* data, std::size_t length) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::size_t done = 0;
  // Loops until every byte is out: a short write moves done forward and asks again for the rest,
  // and a write cut by a signal before any byte went out is simply retried.
  while (done < length) {
    const ssize_t n = ::write(fd, bytes + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

WriteBuffer::WriteBuffer(std::size_t capacity)
    : m_data(std::make_unique_for_overwrite<std::uint8_t[]>(capacity)), m_capacity(capacity) {}

int WriteBuffer::Write(int fd, const void* data, std::size_t length) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (length > 0) {
    // Fills the buffer as far as it has room and flushes it whenever it is full; e.g. capacity 4,
    // 3 used, 6 bytes: 1 byte fills it and it is flushed, 4 more fill it and it is flushed again,
    // and 1 stays buffered.
    const std::size_t piece = std::min(length, m_capacity - m_used);
    std::memcpy(m_data.get() + m_used, bytes, piece);
    m_used += piece;
    bytes += piece;
    length -= piece;
    if (m_used == m_capacity)
      if (const int error = Flush(fd); error != 0) return error;
  }
  return 0;
}

int WriteBuffer::Flush(int fd) {
  const int error = WriteAll(fd, m_data.get(), m_used);
  m_used = 0;
  return error;
}

}  // namespace tamrel::app
