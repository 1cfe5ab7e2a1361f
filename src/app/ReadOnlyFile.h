// SPDX-License-Identifier: GPL-3.0-or-later
// ReadOnlyFile: the one way the core reads a file. A regular file is read with positioned
// reads through one fixed buffer (sequential reads, seeks, a look-ahead window for line
// scanning, reads at any offset); a pipe such as standard input is read as a stream that can
// keep what it has read in an unlinked private temporary file, so earlier offsets can be read
// again without holding the input in memory. A stream is read through ReadWaiting, so a stop
// request ends a read that waits for its data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

#include "app/Error.h"

namespace tamrel::app {

class ReadOnlyFile {
 public:
  static constexpr std::size_t kBufferSize = std::size_t{64} * 1024;

  ReadOnlyFile();
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // Opens read-only at offset 0. A directory is refused (EISDIR). Anything but a regular file (a
  // named pipe, a device) is a stream read once, as Attach reads one. Error: code Io, the
  // system's reason as message, errno in systemError, and callers add their own wording; or
  // TemporaryFileError when the temporary file cannot be made.
  Status Open(const std::filesystem::path& path, bool keepForRereading = false);

  // Reads an already open descriptor, which stays open (the caller owns it). A regular file is
  // read like Open's; anything else is a stream read once from its current position. With
  // keepForRereading, the bytes read are also kept in an unlinked temporary file (mode 0600, in
  // $TMPDIR) so any earlier offset can be read again; without it only offsets still in the
  // buffer can be, and an earlier one reads as the end of the file. Errors as Open's.
  Status Attach(int fd, bool keepForRereading);

  // Where the temporary file of a stream goes: $TMPDIR, or /tmp when it is unset or empty.
  static std::string TemporaryDirectory();
  // A new unlinked file there that only this user can read, open for reading and writing; -1
  // with errno set when it cannot be made.
  static int CreateTemporaryFile();
  // "Error writing a temporary file in " + TemporaryDirectory() + ": " + the system's reason
  // (Io, TemporaryFileFailed): keeping a stream failed, not reading it.
  static Error TemporaryFileError(int error);

  void Close();
  bool IsOpen() const { return m_fd >= 0; }
  // The size of a regular file when it was opened; nullopt for a stream.
  std::optional<std::uint64_t> Size() const { return m_size; }

  // The offset of the next byte to read. Any offset may be set; past the end reads give nothing.
  std::uint64_t Tell() const { return m_offset; }
  void Seek(std::uint64_t offset) { m_offset = offset; }

  // Copies up to n bytes from the current offset and moves past them. Fewer than n only at the
  // end of the file or after a failed read; out[count..n) is left untouched.
  std::size_t Read(std::uint8_t* out, std::size_t n);

  // Up to n (at most kBufferSize) bytes from the current offset in one contiguous piece, fewer
  // only at the end of the file or after a failed read. Does not move the offset; the view lasts
  // until the next call on this object.
  std::span<const std::uint8_t> Peek(std::size_t n);
  void Skip(std::size_t n) { m_offset += n; }

  // Reads up to n bytes at an offset without moving the current one; fewer only at the end of
  // the file or after a failed read.
  std::size_t ReadAt(std::uint8_t* out, std::size_t n, std::uint64_t offset);

  // errno of the first failed read since the file was opened, 0 when none failed; EINTR when
  // a stream's read gave up for a stop request.
  int ReadError() const { return m_readError; }
  // errno of the first failed write to a stream's temporary file, 0 when none failed. Reads
  // then end where the temporary file ends.
  int SpoolError() const { return m_spoolError; }

 private:
  class Stream;

  // Reads into m_buffer[m_length..] from just after the buffered bytes, until at least
  // `wanted` bytes are buffered or the file ends.
  void Fill(std::size_t wanted);
  std::size_t ReadFromSource(std::uint8_t* out, std::size_t n, std::uint64_t offset);
  void NoteError(int error);
  Status Begin(int fd, bool owned, bool keepForRereading);

  int m_fd = -1;
  bool m_ownsFd = false;
  std::optional<std::uint64_t> m_size;
  std::unique_ptr<Stream> m_stream;  // set for a stream
  std::unique_ptr<std::uint8_t[]> m_buffer;
  std::uint64_t m_start = 0;   // file offset of m_buffer[0]
  std::size_t m_length = 0;    // bytes valid in m_buffer
  std::uint64_t m_offset = 0;  // next byte to deliver
  int m_readError = 0;
  int m_spoolError = 0;
};

}  // namespace tamrel::app
