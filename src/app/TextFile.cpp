// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a text file line by line through one fixed buffer.
#include "app/TextFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace tamrel::app {

namespace {
constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kEndOfText = '\x1A';
}  // namespace

FileResult FileResult::FromErrno(FileError error, int errorNumber) {
  return FileResult{error, std::strerror(errorNumber)};
}

TextFile::TextFile(ByteSource source) : m_source(std::move(source)) {}

TextFile::~TextFile() { Close(); }

FileResult TextFile::Open(const std::filesystem::path& path) {
  Close();
  // A directory is refused here, before the caller gives up its old text.
  if (app::Status opened = m_file.Open(path); !opened)
    return FileResult::FromErrno(FileError::Open, opened.error().systemError);
  m_source = [this](std::span<char> into) -> std::optional<std::size_t> {
    const std::size_t got = m_file.Read(reinterpret_cast<std::uint8_t*>(into.data()), into.size());
    if (got == 0 && m_file.ReadError() != 0) {
      errno = m_file.ReadError();
      return std::nullopt;
    }
    return got;
  };
  m_pos = m_end = 0;
  m_ended = false;
  m_afterCr = false;
  m_status = {};
  return {};
}

void TextFile::Close() {
  if (m_file.IsOpen()) {
    m_file.Close();
    m_source = nullptr;
  }
  m_pos = m_end = 0;
}

bool TextFile::Refill() {
  if (m_ended || !m_source) {
    m_ended = true;
    return false;
  }
  errno = 0;
  const std::optional<std::size_t> got = m_source(std::span<char>(m_buffer));
  if (!got) {
    m_status = FileResult::FromErrno(FileError::Read, errno != 0 ? errno : EIO);
    m_ended = true;
    return false;
  }
  if (*got == 0) {
    m_ended = true;
    return false;
  }
  m_pos = 0;
  m_end = std::min(*got, m_buffer.size());
  return true;
}

bool TextFile::ReadLine(std::string& line, std::size_t limit) {
  line.clear();
  bool haveLine = false;  // a character or a line end has been seen since the last line
  for (;;) {
    if (m_pos == m_end && !Refill()) return haveLine && m_status.Ok();
    if (m_afterCr) {
      m_afterCr = false;
      if (m_buffer[m_pos] == kLf) {
        ++m_pos;
        continue;
      }
    }
    const char* begin = m_buffer.data() + m_pos;
    const char* end = m_buffer.data() + m_end;
    const char* stop = std::find_if(begin, end, [](char c) { return c == kCr || c == kEndOfText; });
    const std::size_t count = static_cast<std::size_t>(stop - begin);
    if (line.size() < limit) line.append(begin, std::min(count, limit - line.size()));
    haveLine = haveLine || count > 0;
    m_pos += count;
    if (stop == end) continue;
    ++m_pos;
    if (*stop == kCr) {
      m_afterCr = true;
      return true;
    }
    m_ended = true;  // 0x1A: nothing after it belongs to the text
    m_pos = m_end;
    return haveLine;
  }
}

}  // namespace tamrel::app
