// SPDX-License-Identifier: GPL-3.0-or-later
// Asking on /dev/tty, with echo off for secrets.
#include "cli/ControllingTerminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "app/StopRequest.h"
#include "app/WriteBuffer.h"

namespace tamrel::cli {

namespace {

bool WriteAll(int fd, const std::string& text) { return app::WriteAll(fd, text.data(), text.size()) == 0; }

}  // namespace

ControllingTerminal::ControllingTerminal() : m_fd(::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY)) {}

ControllingTerminal::~ControllingTerminal() {
  if (m_fd >= 0) ::close(m_fd);
}

ControllingTerminal::Answer ControllingTerminal::Ask(const std::string& prompt, bool secret,
                                                     crypto::SecretString& typed) const {
  typed.str().clear();
  if (m_fd < 0) return Answer::Failed;
  termios saved{};
  const bool quiet = secret && ::tcgetattr(m_fd, &saved) == 0;
  if (quiet) {
    termios noEcho = saved;
    noEcho.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    noEcho.c_lflag |= ECHONL;
    // Flushing first: what was typed ahead was not meant as this password.
    ::tcsetattr(m_fd, TCSAFLUSH, &noEcho);
  }
  typed.str().reserve(kKeptLength);  // no copies of the secret left behind by growing
  Answer answer = WriteAll(m_fd, prompt) ? Answer::Line : Answer::Failed;
  bool ended = false;  // Enter was pressed
  while (answer == Answer::Line && !ended) {
    char c = 0;
    // A stop signal ends the wait: Ctrl-C at the prompt cancels.
    const ssize_t n = app::ReadWaiting(m_fd, &c, 1);
    if (n < 0 && errno == EINTR) {
      answer = Answer::Interrupted;
    } else if (n < 0) {
      answer = Answer::Failed;
    } else if (n == 0 || c == '\n') {
      ended = n > 0;
      if (n == 0) break;
    } else if (typed.str().size() < kKeptLength) {
      typed.str().push_back(c);
    }
    c = 0;
  }
  if (quiet) ::tcsetattr(m_fd, TCSAFLUSH, &saved);
  // Enter was echoed as a line break; a prompt left by Ctrl-C or Ctrl-D needs its own.
  if (!ended) WriteAll(m_fd, "\n");
  if (answer != Answer::Line) typed.str().clear();
  return answer;
}

}  // namespace tamrel::cli
