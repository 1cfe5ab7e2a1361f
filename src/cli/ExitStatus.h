// SPDX-License-Identifier: GPL-3.0-or-later
// The tool's exit statuses, documented in the README and the man page, and the one table that
// turns what happened into them. Nothing here looks at a message's words.
#pragma once

#include <optional>

#include "app/Error.h"

namespace tamrel::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitCheckFailed = 1;  // wrong password, CRC-32 failure, invalid signature, key mismatch
inline constexpr int kExitBadInput = 2;     // bad usage, unreadable or invalid input
inline constexpr int kExitInterrupted = 130;

// The status a failure of this kind ends a command with.
int ExitStatusFor(app::ErrorCode code);

// The worse of two statuses: an interruption beats everything, bad input beats a failed check.
int WorseStatus(int a, int b);

// Everything that went wrong in a command, in the order it happened: the status is the worst of
// them, and the error that decided it is the first one with that status. Nothing added: 0 and
// no error, so a status other than 0 always comes with the error behind it.
class StatusTally {
 public:
  void Add(const app::Error& error);
  void Add(const std::optional<app::Error>& error);
  // An error whose status is not its kind's own (a failed check the kind alone would not tell).
  void Add(int status, const app::Error& error);

  int Status() const { return m_status; }
  const std::optional<app::Error>& Deciding() const { return m_error; }

 private:
  int m_status = kExitOk;
  std::optional<app::Error> m_error;
};

}  // namespace tamrel::cli
