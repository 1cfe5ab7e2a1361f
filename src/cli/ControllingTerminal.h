// SPDX-License-Identifier: GPL-3.0-or-later
// The controlling terminal (/dev/tty) as the place to ask: prompts are written and answers read
// there, so that standard input can carry a container and standard output data while the user
// is asked. Secrets are read with echo off, and the terminal's settings come back on every path.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "crypto/SecureWipe.h"

namespace tamrel::cli {

class ControllingTerminal {
 public:
  ControllingTerminal();  // opens /dev/tty; Usable() tells whether that worked
  ~ControllingTerminal();
  ControllingTerminal(const ControllingTerminal&) = delete;
  ControllingTerminal& operator=(const ControllingTerminal&) = delete;

  bool Usable() const { return m_fd >= 0; }

  enum class Answer {
    Line,         // a line was typed (perhaps empty)
    Interrupted,  // a stop signal arrived while waiting
    Failed,       // the terminal went away or could not be read
  };
  // Writes the prompt and reads one line into typed, without its line end. secret: the line is
  // not echoed (Enter still moves to the next line). Of a longer line only the first kKeptLength
  // characters are kept, the rest is read and dropped: a caller with a lower limit sees the
  // line was too long.
  static constexpr std::size_t kKeptLength = 8192;
  Answer Ask(const std::string& prompt, bool secret, crypto::SecretString& typed) const;

 private:
  int m_fd = -1;
};

}  // namespace tamrel::cli
