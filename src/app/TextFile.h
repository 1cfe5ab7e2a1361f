// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a text file line by line. The line end is decided per file: a file whose text holds
// no CR at all ends its lines at LF; any other file is read by the classic rule (CR ends a
// line, an LF directly after it belongs to the line end, any other LF is an ordinary
// character). In both, 0x1A ends the text.
//
// Failures of text files, here and in TextBuffer, are errors whose message is the operating
// system's reason ("No such file or directory"), with errno in systemError, for the caller to
// put in its own sentence with the file's name; the identity says which step failed:
// TextFileOpenFailed, TextFileReadFailed (code Cancelled when a stop request ended the read),
// TextFileTooLong and TextFileTooLarge (LimitExceeded, the message says the limit),
// TextFileWriteFailed (creating, writing or replacing), or TemporaryFileFailed with
// ReadOnlyFile::TemporaryFileError's whole message (keeping a pipe's text failed).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>

#include "app/Error.h"
#include "app/ReadOnlyFile.h"

namespace tamrel::app {

// The failure of one step of a text file operation, as described above.
Error TextFileError(MessageId step, int errorNumber);

// What a text read whole into memory may hold: the limits of the editor's text. A signature
// and the key blocks of an import are read within them, from any source.
struct TextLimits {
  std::size_t lines = std::numeric_limits<std::size_t>::max();
  std::uint64_t bytes = std::numeric_limits<std::uint64_t>::max();
};
inline constexpr TextLimits kTextInMemory{1'000'000, std::uint64_t{16} << 20};

// How a file's lines end.
enum class LineEnds {
  Classic,   // CR, with an LF directly after it belonging to it (files of the original platform)
  LineFeed,  // LF: the file's text holds no CR
};

// The bytes that end a line when text is written in this form.
std::string_view LineEndBytes(LineEnds ends);

// Streams lines through one fixed buffer, so a file of any size is read with constant memory.
// Deciding the line end needs the whole text, so the file is read twice when it holds no CR: a
// scan that stops at the first CR or 0x1A, then the lines. A pipe is kept in an unlinked spool
// file meanwhile (ReadOnlyFile), never in memory, and no further than the byte limit.
class TextFile {
 public:
  static constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t kBufferSize = 8192;

  // Fills the front of the span and returns how many bytes it put there, 0 at the end of the
  // data, or nullopt when reading failed (errno then describes the failure).
  using ByteSource = std::function<std::optional<std::size_t>(std::span<char>)>;
  // Gives a source that reads the data from its start; called once per pass over the data.
  using SourceOpener = std::function<ByteSource()>;

  TextFile() = default;
  explicit TextFile(SourceOpener opener);
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Opens the file read-only; a directory counts as a file that cannot be opened.
  Status Open(const std::filesystem::path& path);
  // Reads an open descriptor (standard input) from where it stands; the caller keeps it open.
  Status Attach(int fd);
  void Close();

  // No pass over the text reads more than this many bytes: one more ends the reading with
  // TextFileTooLarge, as the bytes arrive. Set before the first line is read.
  void SetByteLimit(std::uint64_t bytes) { m_byteLimit = bytes; }

  // Next line without its terminator. With a limit, only the first `limit` characters are kept
  // and the rest of the line is skipped. Returns false at the end of the text or after a
  // failed read; ReadStatus() tells the two apart.
  bool ReadLine(std::string& line, std::size_t limit = kNoLimit);

  // How this file's lines end (scans the file when no line has been read yet). Classic when
  // the scan failed.
  LineEnds Ends();

  // Ok unless a read failed.
  const Status& ReadStatus() const { return m_status; }

 private:
  bool Refill();
  void Restart();
  Status Begin(int fd, bool owned);
  // Reads the text up to its first CR or 0x1A; false after a failed read.
  bool DecideLineEnds();

  SourceOpener m_opener;
  ByteSource m_source;
  ReadOnlyFile m_file;
  int m_fd = -1;  // the descriptor m_file reads
  bool m_ownsFd = false;
  std::uint64_t m_byteLimit = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t m_passBytes = 0;  // bytes delivered in this pass over the text
  std::array<char, kBufferSize> m_buffer{};
  std::size_t m_pos = 0;
  std::size_t m_end = 0;
  std::optional<LineEnds> m_ends;
  bool m_ended = false;    // source exhausted, 0x1A seen, or a read failed
  bool m_afterCr = false;  // the last line ended with CR, so a leading LF is part of that end
  Status m_status = Ok();
};

}  // namespace tamrel::app
