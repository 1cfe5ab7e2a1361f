// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a text file line by line: CR ends a line, an LF directly after it belongs to the
// line end, any other LF is an ordinary character, 0x1A ends the text. Also owns FileResult,
// the outcome of a text file operation.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>

#include "app/ReadOnlyFile.h"

namespace tamrel::app {

enum class FileError {
  None,
  Open,     // the file could not be opened for reading
  Read,     // reading failed after the file was opened
  Create,   // the file (or its temporary twin) could not be created
  Write,    // writing or flushing failed
  Replace,  // the finished temporary file could not take the target's place
};

// Callers turn a failure into the message the user sees; systemText is the operating
// system's description of the failing call ("No such file or directory").
struct FileResult {
  FileError error = FileError::None;
  std::string systemText;

  bool Ok() const { return error == FileError::None; }
  static FileResult FromErrno(FileError error, int errorNumber);
};

// Streams lines through one fixed buffer, so a file of any size is read with constant memory.
class TextFile {
 public:
  static constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t kBufferSize = 8192;

  // Fills the front of the span and returns how many bytes it put there, 0 at the end of the
  // data, or nullopt when reading failed (errno then describes the failure).
  using ByteSource = std::function<std::optional<std::size_t>(std::span<char>)>;

  TextFile() = default;
  explicit TextFile(ByteSource source);
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Opens the file read-only; a directory counts as a file that cannot be opened.
  FileResult Open(const std::filesystem::path& path);
  void Close();

  // Next line without its terminator. With a limit, only the first `limit` characters are kept
  // and the rest of the line is skipped. Returns false at the end of the text or after a
  // failed read; Status() tells the two apart.
  bool ReadLine(std::string& line, std::size_t limit = kNoLimit);

  // Ok unless a read failed.
  const FileResult& Status() const { return m_status; }

 private:
  bool Refill();

  ByteSource m_source;
  ReadOnlyFile m_file;
  std::array<char, kBufferSize> m_buffer{};
  std::size_t m_pos = 0;
  std::size_t m_end = 0;
  bool m_ended = false;    // source exhausted, 0x1A seen, or a read failed
  bool m_afterCr = false;  // the last line ended with CR, so a leading LF is part of that end
  FileResult m_status;
};

}  // namespace tamrel::app
