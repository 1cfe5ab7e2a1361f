// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a text file line by line through one fixed buffer, with the line end of the file.
#include "app/TextFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "app/StopRequest.h"

namespace tamrel::app {

namespace {
constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kEndOfText = '\x1A';
}  // namespace

// Any value other than LineFeed gives CR LF.
std::string_view LineEndBytes(LineEnds ends) { return ends == LineEnds::LineFeed ? "\n" : "\r\n"; }

Error TextFileError(MessageId step, int errorNumber) {
  // Only a failed read can be a cancellation; opening and writing failures are always Io.
  const ErrorCode code = step == MessageId::TextFileReadFailed ? ReadFailureCode(errorNumber) : ErrorCode::Io;
  return Error::Make(code, step, std::strerror(errorNumber), errorNumber);
}

TextFile::TextFile(SourceOpener opener) : m_opener(std::move(opener)) { Restart(); }

TextFile::~TextFile() { Close(); }

Status TextFile::Open(const std::filesystem::path& path) {
  Close();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return TextFileError(MessageId::TextFileOpenFailed, errno);
  Status begun = Begin(fd, /*owned=*/true);
  // Begin did not take the descriptor, so it is closed here.
  if (!begun) ::close(fd);
  return begun;
}

Status TextFile::Attach(int fd) {
  Close();
  return Begin(fd, /*owned=*/false);
}

Status TextFile::Begin(int fd, bool owned) {
  // A pipe is kept in a spool so it can be read a second time; a directory is refused here,
  // before the caller gives up its old text.
  if (Status attached = m_file.Attach(fd, /*keepForRereading=*/true); !attached) {
    const Error& error = attached.error();
    if (error.id == MessageId::TemporaryFileFailed) return error;
    return TextFileError(MessageId::TextFileOpenFailed, error.systemError);
  }
  m_fd = fd;
  m_ownsFd = owned;
  // Each pass rewinds the kept file to its start. The lambdas hold `this`, one reason a TextFile
  // is not copied. A zero count with a recorded error becomes a failure, the spool's error taking
  // precedence.
  m_opener = [this]() -> ByteSource {
    m_file.Seek(0);
    return [this](std::span<char> into) -> std::optional<std::size_t> {
      const std::size_t got = m_file.Read(reinterpret_cast<std::uint8_t*>(into.data()), into.size());
      if (got == 0 && (m_file.ReadError() != 0 || m_file.SpoolError() != 0)) {
        errno = m_file.SpoolError() != 0 ? m_file.SpoolError() : m_file.ReadError();
        return std::nullopt;
      }
      return got;
    };
  };
  // A new source needs a new line end decision and a clean status before its first pass begins.
  m_ends.reset();
  m_status = Ok();
  Restart();
  return Ok();
}

void TextFile::Close() {
  if (m_fd >= 0) {
    m_file.Close();
    if (m_ownsFd) ::close(m_fd);
    m_fd = -1;
    m_ownsFd = false;
    // The opener is cleared only for a descriptor-backed file; one given to the constructor stays
    // for the next pass.
    m_opener = nullptr;
    m_source = nullptr;
  }
  m_pos = m_end = 0;
}

void TextFile::Restart() {
  m_source = m_opener ? m_opener() : nullptr;
  // The count restarts per pass, so the byte limit holds for each pass, not for both together.
  m_passBytes = 0;
  m_pos = m_end = 0;
  m_ended = false;
  m_afterCr = false;
}

bool TextFile::Refill() {
  if (m_ended || !m_source) {
    m_ended = true;
    return false;
  }
  // Cleared so that a source failing without setting errno is reported as EIO.
  errno = 0;
  const std::optional<std::size_t> got = m_source(std::span<char>(m_buffer));
  if (!got) {
    const int error = errno != 0 ? errno : EIO;
    const bool kept = m_fd >= 0 && m_file.SpoolError() != 0;
    m_status = kept ? ReadOnlyFile::TemporaryFileError(error) : TextFileError(MessageId::TextFileReadFailed, error);
    m_ended = true;
    return false;
  }
  if (*got == 0) {
    m_ended = true;
    return false;
  }
  m_passBytes += *got;
  // Exactly `m_byteLimit` bytes pass; one more fails.
  if (m_passBytes > m_byteLimit) {
    m_status = Error::Make(ErrorCode::LimitExceeded, MessageId::TextFileTooLarge,
                           "more than " + std::to_string(m_byteLimit) + " bytes");
    m_ended = true;
    return false;
  }
  m_pos = 0;
  m_end = std::min(*got, m_buffer.size());
  return true;
}

bool TextFile::DecideLineEnds() {
  bool holdsCr = false;
  while (Refill()) {
    const char* begin = m_buffer.data();
    const char* end = begin + m_end;
    // A 0x1A before any CR ends the text, so a CR after it does not make the file Classic.
    const char* stop = std::find_if(begin, end, [](char c) { return c == kCr || c == kEndOfText; });
    if (stop != end) {
      holdsCr = *stop == kCr;
      break;
    }
  }
  m_ends = holdsCr ? LineEnds::Classic : LineEnds::LineFeed;
  if (!m_status.ok()) {
    m_ends = LineEnds::Classic;
    return false;
  }
  // The scan has consumed data, so the lines are read in a second pass from the start.
  Restart();
  return true;
}

LineEnds TextFile::Ends() {
  if (!m_ends) DecideLineEnds();
  return *m_ends;
}

bool TextFile::ReadLine(std::string& line, std::size_t limit) {
  line.clear();
  if (!m_ends && !DecideLineEnds()) return false;
  const char lineEnd = *m_ends == LineEnds::Classic ? kCr : kLf;
  bool haveLine = false;  // a character or a line end has been seen since the last line
  for (;;) {
    // At the end of the text a last line without a line end still counts, but not after a failed
    // read.
    if (m_pos == m_end && !Refill()) return haveLine && m_status.ok();
    if (m_afterCr) {
      m_afterCr = false;
      // An LF right after a CR ends nothing; m_afterCr carries this across a refill, so CR LF
      // split between two buffers is still one line end. In Classic, "a\r\nb\nc\r" gives "a" and
      // "b\nc".
      if (m_buffer[m_pos] == kLf) {
        ++m_pos;
        continue;
      }
    }
    const char* begin = m_buffer.data() + m_pos;
    const char* end = m_buffer.data() + m_end;
    const char* stop = std::find_if(begin, end, [lineEnd](char c) { return c == lineEnd || c == kEndOfText; });
    const std::size_t count = static_cast<std::size_t>(stop - begin);
    // Characters beyond the limit are dropped but still consumed, so the rest of the line is
    // skipped.
    if (line.size() < limit) line.append(begin, std::min(count, limit - line.size()));
    haveLine = haveLine || count > 0;
    m_pos += count;
    if (stop == end) continue;
    ++m_pos;
    if (*stop == lineEnd) {
      m_afterCr = lineEnd == kCr;
      // An empty line returns true here even though haveLine is false.
      return true;
    }
    m_ended = true;  // 0x1A: nothing after it belongs to the text
    m_pos = m_end;
    return haveLine;
  }
}

}  // namespace tamrel::app
