// SPDX-License-Identifier: GPL-3.0-or-later
// Reading passwords from files, descriptors, the environment and the terminal.
#include "cli/PasswordSource.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace tamrel::cli {

namespace {

// Reads a descriptor to its end into text; false on a read error.
bool ReadAll(int fd, crypto::SecretString& text) {
  char buffer[512];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    text.str().append(buffer, static_cast<std::size_t>(n));
  }
  crypto::SecureWipe(buffer, sizeof buffer);
  return true;
}

// One password per line; "\r\n" line ends are accepted.
void SplitLines(const std::string& text, std::vector<crypto::SecretString>& out) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::size_t stop = end;
    if (stop > start && text[stop - 1] == '\r') --stop;
    out.emplace_back(text.substr(start, stop - start));
    start = end + 1;
  }
}

}  // namespace

bool PasswordSource::LoadGiven() {
  if (m_loaded) return true;
  m_loaded = true;
  crypto::SecretString text;
  if (!m_options.file.empty()) {
    const int fd = ::open(m_options.file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || !ReadAll(fd, text)) {
      if (fd >= 0) ::close(fd);
      m_failure = "Cannot read the password file " + m_options.file + ".";
      return false;
    }
    ::close(fd);
  } else if (m_options.fd >= 0) {
    if (!ReadAll(m_options.fd, text)) {
      m_failure = "Cannot read a password from file descriptor " + std::to_string(m_options.fd) + ".";
      return false;
    }
  } else if (!m_options.env.empty()) {
    const char* value = std::getenv(m_options.env.c_str());
    if (value == nullptr) {
      m_failure = "The environment variable " + m_options.env + " is not set.";
      return false;
    }
    text.str() = value;
  } else {
    return true;  // no source given: prompt
  }
  SplitLines(text.str(), m_given);
  if (m_given.empty()) m_given.emplace_back();
  return true;
}

std::optional<crypto::SecretString> PasswordSource::Next(const std::string& prompt) {
  if (!LoadGiven()) return std::nullopt;
  const bool given = !m_options.file.empty() || m_options.fd >= 0 || !m_options.env.empty();
  if (given) {
    if (m_next >= m_given.size()) {
      m_failure = "Not enough passwords given: one line is needed for each password.";
      return std::nullopt;
    }
    return m_given[m_next++];
  }
  return Prompt(prompt);
}

std::optional<crypto::SecretString> PasswordSource::Prompt(const std::string& prompt) {
  // Asking without a terminal would hang a script.
  if (!::isatty(STDIN_FILENO)) {
    m_failure = "A password is needed: use --password-file, --password-fd or --password-env, or run on a terminal.";
    return std::nullopt;
  }
  std::fprintf(stderr, "%s: ", prompt.c_str());
  std::fflush(stderr);
  termios saved{};
  const bool haveTermios = ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (haveTermios) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  crypto::SecretString typed;
  bool ok = true;
  for (;;) {
    char c = 0;
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) {
      // Ctrl-C at the prompt cancels.
      m_interrupted = true;
      ok = false;
      break;
    }
    if (n <= 0 || c == '\n') break;
    typed.str().push_back(c);
  }
  if (haveTermios) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  if (!ok) {
    std::fputc('\n', stderr);
    m_failure = "Interrupted.";
    return std::nullopt;
  }
  return typed;
}

}  // namespace tamrel::cli
