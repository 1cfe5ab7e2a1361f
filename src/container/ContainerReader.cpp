// SPDX-License-Identifier: GPL-3.0-or-later
// ContainerReader: armor line reading from files and text buffers, part switching, sections
// and positions over the binary and armored forms of a TMR container.
#include "container/ContainerReader.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/StopRequest.h"
#include "app/TextBuffer.h"
#include "crypto/Radix64.h"

namespace tamrel::container {

namespace {

// The armor start line is this text followed directly by two hexadecimal digits of the format
// code.
constexpr std::string_view kBeginArmor = "Begin TMRX";
// This is a prefix of kBeginArmor, but LineIs compares whole lines, so an armor start line never
// counts as a part start.
constexpr std::string_view kBeginPart = "Begin TMR";
constexpr std::string_view kEndPart = "End TMR";
constexpr std::string_view kSplitSuffix = ".p01";
// No part beyond this number is ever opened; OpenPart fails instead.
constexpr int kLastPart = 99;

// It returns -1 for a non-hexadecimal character, so FindArmor then keeps a format code of 0.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// Returns the source, part, line and position state to its defaults, so a new source inherits no
// part number, line counter or armor search start from the previous one.
void ContainerReader::ResetState() {
  m_file.Close();
  m_source = Source::None;
  m_text = nullptr;
  m_firstPart.clear();
  m_readOnce = false;
  m_displayName.clear();
  m_failure.reset();
  m_form = ReaderForm::Binary;
  m_split = false;
  m_part = 1;
  m_lineLength = 0;
  m_position = kNeedLine;
  m_lineCounter = 1;
  m_beginLine = 0;
  m_armorFrom = 0;
}

namespace {

// A temporary-file failure passes through unchanged; any other failure becomes "Error opening"
// plus the name, keeping the system error code.
app::Error OpeningError(const app::Error& cause, const std::string& displayName) {
  if (cause.id == app::MessageId::TemporaryFileFailed) return cause;
  return app::Error::Make(app::ErrorCode::Io, app::MessageId::ContainerOpenFailed, "Error opening " + displayName,
                          cause.systemError);
}

}  // namespace

app::Status ContainerReader::OpenFile(const std::filesystem::path& path, bool split, bool keepForRereading) {
  ResetState();
  m_source = Source::File;
  m_firstPart = path;
  m_displayName = path.filename().string();
  if (app::Status opened = m_file.Open(path, keepForRereading); !opened)
    return OpeningError(opened.error(), m_displayName);
  // A pipe cannot be opened again, so it has no parts to go on in.
  m_readOnce = !m_file.Size().has_value();
  // Split reading needs the parts to be reopened by name, so a source that can be read only once
  // is never split.
  m_split = split && !m_readOnce;
  return app::Ok();
}

app::Status ContainerReader::OpenDescriptor(int fd, const std::string& displayName, bool keepForRereading) {
  ResetState();
  m_source = Source::File;
  // It is read once and never reopened; m_split stays false from ResetState, so a descriptor never
  // switches parts.
  m_readOnce = true;
  m_displayName = displayName;
  if (app::Status attached = m_file.Attach(fd, keepForRereading); !attached)
    return OpeningError(attached.error(), m_displayName);
  return app::Ok();
}

void ContainerReader::UseText(const app::TextBuffer& text) {
  ResetState();
  m_source = Source::Text;
  m_text = &text;
}

void ContainerReader::Close() {
  // A read-once source stays open because SetPosition could not open it again; a file is reopened
  // by SetPosition.
  if (!m_readOnce) m_file.Close();
}

app::Result<std::size_t> ContainerReader::ReadHead(std::uint8_t* out, std::size_t n) {
  if (m_source != Source::File) return std::size_t{0};
  // It always reads from offset 0, whatever was read before.
  m_file.Seek(0);
  const std::size_t got = m_file.Read(out, n);
  // The spool error is checked before the read error, so a failure to keep the stream is reported
  // as the temporary-file error.
  if (m_file.SpoolError() != 0) return app::ReadOnlyFile::TemporaryFileError(m_file.SpoolError());
  if (const int error = m_file.ReadError(); error != 0) {
    if (app::ReadFailureCode(error) == app::ErrorCode::Cancelled) return app::Error::Cancel();
    return app::Error::Make(app::ErrorCode::Io, app::MessageId::ContainerOpenFailed, "Error opening " + m_displayName,
                            error);
  }
  return got;
}

void ContainerReader::SetBinary(std::size_t headBytes) {
  assert(m_source == Source::File);
  m_form = ReaderForm::Binary;
  // Continues straight after the head bytes that ReadHead has already consumed.
  m_file.Seek(headBytes);
  m_position = kNeedLine;
}

ContainerReader::ArmorStart ContainerReader::FindArmor() {
  m_form = ReaderForm::Armor;
  // Counting restarts at 1 from the search start, so line numbers are relative to it.
  m_lineCounter = 1;
  m_position = kNeedLine;
  if (m_source == Source::File) m_file.Seek(m_armorFrom);
  ArmorStart start;
  for (int read = 0; read < kArmorSearchLines && !SourceExhausted(); ++read) {
    if (!ReadLine()) break;
    if (m_lineLength < kBeginArmor.size() || std::string_view(m_line.data(), kBeginArmor.size()) != kBeginArmor) {
      continue;
    }
    start.found = true;
    const std::size_t at = kBeginArmor.size();
    if (m_lineLength >= at + 2) {
      const int high = HexDigit(m_line[at]);
      const int low = HexDigit(m_line[at + 1]);
      if (high >= 0 && low >= 0) start.formatCode = high * 16 + low;
    }
    // ReadLine has already advanced the counter, so this is the marker's own number: a marker on
    // the third line read leaves the counter at 4 and sets m_beginLine to 3. "Begin TMRX0A" gives
    // format code 10.
    m_beginLine = m_lineCounter - 1;
    break;
  }
  // A missing marker alone is no failure; FailedStream fails the reader only when the stream could
  // not be kept or the read was cancelled.
  if (!start.found && m_source == Source::File) FailedStream();
  return start;
}

std::size_t ContainerReader::ReadBytes(std::uint8_t* out, std::size_t n) {
  if (m_form == ReaderForm::Binary) {
    const std::size_t got = m_file.Read(out, n);
    // An ordinary end of file returns fewer bytes without failing; only stream-caused short reads
    // set the failed state.
    if (got < n) FailedStream();
    return got;
  }
  std::size_t done = 0;
  while (done < n) {
    if (m_position == kNeedLine) {
      if (m_failed || !ReadLineAcrossParts()) break;
      // Only the first 64 characters count; bytes a short line lacks are zero and, in a
      // well-formed container, never taken.
      crypto::Radix64Decode(std::string_view(m_line.data(), m_lineLength), m_decoded.data(), m_decoded.size());
      m_position = 1;
    }
    // At most the rest of the decoded line is taken: at position 40 with 20 bytes wanted, 9 bytes
    // (40..48) are taken and the next pass decodes a new line.
    const std::size_t take = std::min<std::size_t>(n - done, kNeedLine - m_position);
    std::memcpy(out + done, m_decoded.data() + (m_position - 1), take);
    done += take;
    m_position += static_cast<int>(take);
  }
  // The full count is returned even after a break on failure, which is why callers check Failed().
  return n;
}

void ContainerReader::StartSection() {
  // Any bytes left in the current decoded line are dropped.
  if (m_form == ReaderForm::Armor) m_position = kNeedLine;
}

ReaderPosition ContainerReader::Position() const {
  // A text source is addressed by line number alone, so both value and line hold the counter.
  if (m_source == Source::Text) return ReaderPosition{m_lineCounter, 1, m_lineCounter};
  return ReaderPosition{m_file.Tell(), m_part, m_lineCounter};
}

void ContainerReader::SetPosition(const ReaderPosition& p) {
  assert(p.part >= 1);
  m_position = kNeedLine;
  if (m_source == Source::Text) {
    m_lineCounter = p.value;
    return;
  }
  if (m_source != Source::File) return;
  // Only split armor ever leaves part 1.
  const int part = m_split ? p.part : 1;
  // Reopens when the file is closed or holds another part; a read-once source only seeks. If
  // OpenPart fails, the failed state is set and the seek is skipped.
  if (!m_readOnce && (!m_file.IsOpen() || part != m_part) && !OpenPart(part)) return;
  m_file.Seek(p.value);
  m_lineCounter = p.line;
}

void ContainerReader::SkipLines(std::uint64_t n) {
  if (m_source == Source::Text) {
    // Text lines are addressed by number and never switch parts: count instead of reading.
    if (m_failed || n == 0) return;
    const std::uint64_t count = m_text->WrappedLineCount();
    // The lines left from the counter through the last one: with 100 lines and the counter at 98,
    // 3 remain. Skipping 5 moves the counter to 101, and the ReadLine below then fails with an
    // unexpected end.
    const std::uint64_t available = count >= m_lineCounter ? count - m_lineCounter + 1 : 0;
    if (n <= available) {
      m_lineCounter += n;
      return;
    }
    m_lineCounter += available;
    ReadLine();  // fails at the end like the line after the last one
    return;
  }
  // File lines must be read one by one so that "End TMR" lines switch parts along the way.
  for (std::uint64_t i = 0; i < n && !m_failed; ++i) {
    if (!ReadLineAcrossParts()) break;
  }
}

void ContainerReader::SkipToNextEntry(std::uint32_t nextEntry) {
  if (m_form == ReaderForm::Binary) {
    m_file.Seek(nextEntry);
    return;
  }
  // Line offsets count from the "Begin TMRX" line; a position at or behind the next line
  // to read skips nothing.
  const std::uint64_t target = std::uint64_t{nextEntry} + m_beginLine;
  if (target > m_lineCounter) SkipLines(target - m_lineCounter);
}

const std::optional<app::Error>& ContainerReader::Failure() const {
  // A static empty value gives a reference that stays valid, and a stored error is hidden while
  // the reader is not failed.
  static const std::optional<app::Error> kNoFailure;
  return m_failed ? m_failure : kNoFailure;
}

bool ContainerReader::IsSplitName(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  if (name.size() < kSplitSuffix.size()) return false;
  const std::string_view tail = std::string_view(name).substr(name.size() - kSplitSuffix.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    // Only ASCII letters are folded, enough to compare against ".p01".
    const char c = tail[i] >= 'A' && tail[i] <= 'Z' ? static_cast<char>(tail[i] - 'A' + 'a') : tail[i];
    if (c != kSplitSuffix[i]) return false;
  }
  return true;
}

std::filesystem::path ContainerReader::PartPath(const std::filesystem::path& firstPart, int part) {
  assert(part >= 1);
  std::string name = firstPart.string();
  assert(name.size() >= 2);
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02d", part);
  // Only the last two characters change: part 2 turns X.P01 into X.P02, keeping the case of the P.
  name.replace(name.size() - 2, 2, digits);
  return name;
}

void ContainerReader::Fail(app::Error error) {
  // The first error is kept and later ones only keep the flag set, so the error shown is the one
  // that started the failure.
  if (!m_failed) m_failure = std::move(error);
  m_failed = true;
}

bool ContainerReader::FailedStream() {
  // These are the only causes that count as stream failures; any other read error returns false
  // and is left to the caller.
  if (const int spool = m_file.SpoolError(); spool != 0) {
    Fail(app::ReadOnlyFile::TemporaryFileError(spool));
    return true;
  }
  if (app::ReadFailureCode(m_file.ReadError()) == app::ErrorCode::Cancelled) {
    Fail(app::Error::Cancel());
    return true;
  }
  return false;
}

bool ContainerReader::SourceExhausted() {
  switch (m_source) {
    case Source::File:
      // A file is exhausted when not even one more byte can be peeked.
      return m_file.Peek(1).empty();
    case Source::Text:
      return m_lineCounter > m_text->WrappedLineCount();
    case Source::None:
      break;
  }
  return true;
}

bool ContainerReader::ReadLine() {
  switch (m_source) {
    case Source::File:
      return ReadFileLine();
    case Source::Text:
      return ReadTextLine();
    case Source::None:
      break;
  }
  // With no source, a read fails like the end of the input.
  Fail(app::Error::Make(app::ErrorCode::Truncated, app::MessageId::UnexpectedEnd, kUnexpectedEnd));
  return false;
}

bool ContainerReader::ReadFileLine() {
  // At most kMaxLine bytes are looked at. A line with no LF among them is delivered as 82 bytes,
  // and the rest of it becomes the next line.
  const std::span<const std::uint8_t> window = m_file.Peek(kMaxLine);
  if (window.empty()) {
    if (FailedStream()) return false;
    const int error = m_file.ReadError();
    Fail(app::Error::Make(error != 0 ? app::ErrorCode::Io : app::ErrorCode::Truncated, app::MessageId::UnexpectedEnd,
                          kUnexpectedEnd, error));
    return false;
  }
  std::size_t length = window.size();
  std::size_t consumed = window.size();
  if (const void* lf = std::memchr(window.data(), '\n', window.size())) {
    length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - window.data());
    consumed = length + 1;
    // A CR just before the LF is dropped, so CRLF and LF files give the same lines.
    if (length > 0 && window[length - 1] == '\r') --length;
  }
  std::memcpy(m_line.data(), window.data(), length);
  m_lineLength = length;
  m_file.Skip(consumed);
  ++m_lineCounter;
  return true;
}

bool ContainerReader::ReadTextLine() {
  // The counter is the 1-based number of the wrapped line to read next.
  if (m_lineCounter > m_text->WrappedLineCount()) {
    Fail(app::Error::Make(app::ErrorCode::Truncated, app::MessageId::UnexpectedEnd, kUnexpectedEnd));
    return false;
  }
  const std::string line = m_text->WrappedLine(static_cast<std::size_t>(m_lineCounter));
  // Text lines longer than kMaxLine are cut, not continued.
  m_lineLength = std::min(line.size(), kMaxLine);
  std::memcpy(m_line.data(), line.data(), m_lineLength);
  ++m_lineCounter;
  return true;
}

bool ContainerReader::ReadLineAcrossParts() {
  if (!ReadLine()) return false;
  // "End TMR" means a part change only when split; otherwise it is decoded like any other line.
  if (m_split && LineIs(kEndPart)) return SwitchToNextPart();
  return true;
}

bool ContainerReader::SwitchToNextPart() {
  // The lines of the new part up to its data do not count: the first data line takes the
  // number of the "End TMR" line, as if the parts were one text.
  const std::uint64_t kept = m_lineCounter;
  // If the next part cannot be opened, OpenPart has already set the failed state.
  if (!OpenPart(m_part + 1)) return false;
  while (!SourceExhausted()) {
    if (!ReadLine()) return false;
    if (LineIs(kBeginPart)) break;
  }
  // The first data line is read here, so the caller gets data and not the marker. A part without
  // "Begin TMR" reaches its end, and this read fails.
  if (!ReadLine()) return false;
  m_lineCounter = kept;
  return true;
}

bool ContainerReader::OpenPart(int part) {
  const std::filesystem::path path = part == 1 ? m_firstPart : PartPath(m_firstPart, part);
  int error = ENOENT;  // no part beyond the 99th exists
  if (m_readOnce) {
    error = ENOENT;  // a descriptor has no parts and cannot be opened again
  } else if (part <= kLastPart) {
    const app::Status opened = m_file.Open(path);
    error = opened ? 0 : opened.error().systemError;
  } else {
    // Closing here means no earlier part is left open and readable after a failed switch.
    m_file.Close();
  }
  if (error == 0) {
    m_part = part;
    return true;
  }
  // A split container names the missing part's path; otherwise the message uses the display name.
  if (m_split) {
    Fail(app::Error::Make(app::ErrorCode::Io, app::MessageId::SplitPartMissing,
                          "Error opening split file:\r" + path.string(), error));
  } else {
    Fail(app::Error::Make(app::ErrorCode::Io, app::MessageId::ContainerOpenFailed, "Error opening " + m_displayName,
                          error));
  }
  return false;
}

bool ContainerReader::LineIs(std::string_view text) const {
  return std::string_view(m_line.data(), m_lineLength) == text;
}

}  // namespace tamrel::container
