// SPDX-License-Identifier: GPL-3.0-or-later
// Reading passwords from files, descriptors, the environment and the terminal.
#include "cli/PasswordSource.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "app/StopRequest.h"
#include "cli/ControllingTerminal.h"
#include "cli/Diagnostics.h"

namespace tamrel::cli {

namespace {

// A line without its "\n" or "\r\n" end.
void DropLineEnd(std::string& line) {
  // Only a "\r" can be left here, since the "\n" never reaches the line: NextLine stops before
  // storing it and NextVariableLine cuts at it. So "pw\r" becomes "pw".
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace

// Only a descriptor that LineSource opened from a password file is closed; standard input and a
// --password-fd descriptor stay open for whoever owns them.
PasswordSource::~PasswordSource() {
  if (m_ownsFd) ::close(m_fd);
}

std::string PasswordSource::SourceName() const {
  if (m_options.file == kStandardStream) return kStandardInputName;
  if (!m_options.file.empty()) return Quoted(m_options.file);
  if (m_options.fdGiven) return "file descriptor " + std::to_string(m_options.fd);
  return "the environment variable " + m_options.env;
}

// The descriptor is opened on the first read and kept in m_fd, so each later line continues where
// the last one stopped. A failed open leaves m_fd at -1, so the next call tries to open it again.
int PasswordSource::LineSource() {
  if (m_fd >= 0) return m_fd;
  if (m_options.file == kStandardStream) {
    m_fd = STDIN_FILENO;
  } else if (!m_options.file.empty()) {
    m_fd = ::open(m_options.file.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
      m_failure = "cannot open password file " + Quoted(m_options.file) + ": " + std::strerror(errno);
      return -1;
    }
    m_ownsFd = true;
  } else {
    m_fd = m_options.fd;
  }
  return m_fd;
}

std::optional<crypto::SecretString> PasswordSource::NextLine() {
  const int fd = LineSource();
  if (fd < 0) return std::nullopt;
  // One byte at a time: nothing after the line is taken from a descriptor the caller shares,
  // and a pipe kept open by its writer gives each line as soon as it arrives. A line that
  // goes on beyond the limit (but for the "\r" of a "\r\n") is not read further.
  crypto::SecretString line;
  // The buffer never grows past the longest line read (limit plus a "\r" plus one byte that trips
  // the refusal), so it is never reallocated while the secret is in it.
  line.str().reserve(kMaxPasswordBytes + 2);
  bool any = false;
  // Once end of input was seen, later calls read nothing and return nullopt without a failure;
  // Next turns that into "not enough passwords".
  while (!m_ended) {
    char c = 0;
    const ssize_t n = app::ReadWaiting(fd, &c, 1);
    // A signal ended the wait for a byte; Interrupted() lets the caller tell a stop from a read
    // error.
    if (n < 0 && errno == EINTR) {
      m_interrupted = true;
      m_failure = "interrupted";
      return std::nullopt;
    }
    if (n < 0) {
      m_failure = "cannot read a password from " + SourceName() + ": " + std::strerror(errno);
      return std::nullopt;
    }
    if (n == 0) {
      m_ended = true;
      break;
    }
    // An empty line ("\n" alone) still yields an empty password, while end of input before any
    // byte yields nullopt.
    any = true;
    if (c == '\n') break;
    line.str().push_back(c);
    c = 0;
    const std::size_t length = line.str().size();
    // With the limit 4096: a 4097th byte that is "\r" is kept, so a 4096-byte line ending in
    // "\r\n" passes. Any other 4097th byte, or a 4098th, stops reading, and Checked refuses the
    // line. The rest of that line stays unread.
    if (length > kMaxPasswordBytes && (length > kMaxPasswordBytes + 1 || line.str().back() != '\r')) break;
  }
  if (!any) return std::nullopt;
  DropLineEnd(line.str());
  return Checked(std::move(line));
}

std::optional<crypto::SecretString> PasswordSource::NextVariableLine() {
  const char* value = std::getenv(m_options.env.c_str());
  if (value == nullptr) {
    m_failure = "environment variable " + m_options.env + " is not set";
    return std::nullopt;
  }
  const std::string_view text(value);
  // The offset marks where the next line starts. For "a\nb" the calls give "a", then "b", then
  // nullopt. For "a\n" the second call already finds the offset at the end, so a trailing newline
  // adds no empty password.
  if (m_variableOffset >= text.size()) return std::nullopt;
  std::size_t end = text.find('\n', m_variableOffset);
  if (end == std::string_view::npos) end = text.size();
  crypto::SecretString line(std::string(text.substr(m_variableOffset, end - m_variableOffset)));
  m_variableOffset = end + 1;
  DropLineEnd(line.str());
  return Checked(std::move(line));
}

std::optional<crypto::SecretString> PasswordSource::Checked(crypto::SecretString line) {
  if (line.str().size() <= kMaxPasswordBytes) return line;
  m_failure = "a password from " + SourceName() + " is longer than " + std::to_string(kMaxPasswordBytes) +
              " bytes: no password is taken from it";
  return std::nullopt;
}

std::optional<std::vector<crypto::SecretString>> PasswordSource::AllLines(std::size_t most) {
  std::vector<crypto::SecretString> lines;
  for (;;) {
    std::optional<crypto::SecretString> line = m_options.env.empty() ? NextLine() : NextVariableLine();
    if (!line) break;
    // Tested before storing, so exactly `most` lines are accepted. With most = 3, only a fourth
    // line fails.
    if (lines.size() == most) {
      m_failure = SourceName() + " holds more than " + std::to_string(most) + " passwords";
      return std::nullopt;
    }
    lines.push_back(std::move(*line));
  }
  // A read error also ends the loop above; the failure text tells it apart from a plain end of the
  // source.
  if (!m_failure.empty()) return std::nullopt;
  if (lines.empty()) {
    m_failure = "no password: " + SourceName() + " is empty";
    return std::nullopt;
  }
  return lines;
}

std::optional<crypto::SecretString> PasswordSource::Next(const std::string& prompt) {
  if (Given()) {
    std::optional<crypto::SecretString> line;
    // Lines read before the run are handed out by index, so this source starts again from the
    // first one.
    if (m_options.lines) {
      if (m_next < m_options.lines->size()) line = (*m_options.lines)[m_next];
    } else {
      line = m_options.env.empty() ? NextLine() : NextVariableLine();
    }
    // m_next counts only lines given, so it is still 0 when the source ended before its first
    // line.
    if (line) ++m_next;
    // A nullopt with a failure set is a read error or an overlong line, and is passed on
    // unchanged.
    if (line || !m_failure.empty()) return line;
    // The source ended: before its first line it was empty, later it had too few lines.
    if (m_next == 0)
      m_failure = "no password: " + SourceName() + " is empty";
    else
      m_failure = "not enough passwords given: one line is needed for each password";
    return std::nullopt;
  }
  ControllingTerminal terminal;
  if (!terminal.Usable()) {
    // Without a terminal there is nobody to ask, and waiting would hang a script.
    m_failure = "a password is needed: use --password-file, --password-fd or --password-env, or run on a terminal";
    return std::nullopt;
  }
  crypto::SecretString typed;
  switch (terminal.Ask(prompt + ": ", true, typed)) {
    case ControllingTerminal::Answer::Line:
      if (typed.str().size() > kMaxPasswordBytes) {
        m_failure = "the password typed is longer than " + std::to_string(kMaxPasswordBytes) + " bytes";
        return std::nullopt;
      }
      return typed;
    case ControllingTerminal::Answer::Interrupted:
      m_interrupted = true;
      m_failure = "interrupted";
      break;
    case ControllingTerminal::Answer::Failed:
      m_failure = std::string("cannot read the password from the terminal: ") + std::strerror(errno);
      break;
  }
  return std::nullopt;
}

}  // namespace tamrel::cli
