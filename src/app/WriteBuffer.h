// SPDX-License-Identifier: GPL-3.0-or-later
// Writing to a descriptor without losing bytes: whole writes that survive signals and short
// writes, and a buffer that gathers small writes into large ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tamrel::app {

// Writes every byte, again after a signal and after a short write. 0, or the errno of the
// failure (ENOSPC when the system wrote nothing and gave no reason).
int WriteAll(int fd, const void* data, std::size_t length);

// Gathers writes to one descriptor into writes of a whole buffer.
class WriteBuffer {
 public:
  explicit WriteBuffer(std::size_t capacity);

  // 0, or the errno of a failed write; what was buffered is dropped then.
  int Write(int fd, const void* data, std::size_t length);
  int Flush(int fd);

 private:
  std::unique_ptr<std::uint8_t[]> m_data;
  std::size_t m_capacity;
  std::size_t m_used = 0;
};

}  // namespace tamrel::app
