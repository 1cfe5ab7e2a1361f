// SPDX-License-Identifier: GPL-3.0-or-later
// The signed document of a detached signature: a read-only file whose size is taken when it
// is opened and whose bytes are read straight into the caller's hashing buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tamrel::sign {

class DocumentFile {
 public:
  DocumentFile() = default;
  ~DocumentFile() { Close(); }
  DocumentFile(const DocumentFile&) = delete;
  DocumentFile& operator=(const DocumentFile&) = delete;

  // False when the file cannot be opened for reading; a directory is such a file.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return m_fd >= 0; }
  // The size when it was opened.
  std::uint64_t Size() const { return m_size; }

  // Up to n bytes; fewer only at the end of the file or after a failed read.
  std::size_t Read(std::uint8_t* out, std::size_t n);

 private:
  int m_fd = -1;
  std::uint64_t m_size = 0;
};

}  // namespace tamrel::sign
