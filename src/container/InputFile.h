// SPDX-License-Identifier: GPL-3.0-or-later
// A read-only file read through one fixed 64 KiB buffer: sequential reads, seeks, and a
// look-ahead window for line scanning, with one system call per buffer fill whatever the
// size of the pieces asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace tamrel::container {

class InputFile {
 public:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens read-only at offset 0. A directory counts as a file that cannot be opened.
  // Returns 0 or the errno of the failure.
  int Open(const std::filesystem::path& path);
  void Close();
  bool IsOpen() const { return m_fd >= 0; }

  // The offset of the next byte to read. Any offset may be set; past the end reads give nothing.
  std::uint64_t Tell() const { return m_offset; }
  void Seek(std::uint64_t offset) { m_offset = offset; }

  // Copies up to n bytes from the current offset and moves past them. Fewer than n only at
  // the end of the file or after a failed read; out[count..n) is left untouched.
  std::size_t Read(std::uint8_t* out, std::size_t n);

  // Up to n (at most kBufferSize) bytes from the current offset in one contiguous piece,
  // fewer only at the end of the file or after a failed read. Does not move the offset; the
  // view lasts until the next call on this object.
  std::span<const std::uint8_t> Peek(std::size_t n);
  void Skip(std::size_t n) { m_offset += n; }

  // errno of the first failed read since Open, 0 when none failed.
  int ReadError() const { return m_readError; }

 private:
  // Reads into m_buffer[m_length..] from the file position just after the buffered bytes,
  // until at least `wanted` bytes are buffered or the file ends.
  void Fill(std::size_t wanted);
  // Reads at an absolute offset, retrying interrupted calls; fewer bytes only at the end.
  std::size_t ReadAt(std::uint8_t* out, std::size_t n, std::uint64_t offset);

  int m_fd = -1;
  std::unique_ptr<std::uint8_t[]> m_buffer;
  std::uint64_t m_start = 0;   // file offset of m_buffer[0]
  std::size_t m_length = 0;    // bytes valid in m_buffer
  std::uint64_t m_offset = 0;  // next byte to deliver
  int m_readError = 0;
};

}  // namespace tamrel::container
