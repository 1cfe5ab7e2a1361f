// SPDX-License-Identifier: GPL-3.0-or-later
// From what happened to the exit status.
#include "cli/ExitStatus.h"

#include <algorithm>

namespace tamrel::cli {

// Only the four failed-check kinds and a cancel return from the switch; every other kind, and any
// value outside the listed ones, ends as bad input.
int ExitStatusFor(app::ErrorCode code) {
  switch (code) {
    case app::ErrorCode::WrongKey:
    case app::ErrorCode::KeyMismatch:
    case app::ErrorCode::CrcMismatch:
    case app::ErrorCode::InvalidSignature:
      return kExitCheckFailed;
    case app::ErrorCode::Cancelled:
      return kExitInterrupted;
    case app::ErrorCode::Io:
    case app::ErrorCode::NotAContainer:
    case app::ErrorCode::UnsupportedFormat:
    case app::ErrorCode::Truncated:
    case app::ErrorCode::Corrupt:
    case app::ErrorCode::BadArgument:
    case app::ErrorCode::LimitExceeded:
    case app::ErrorCode::UnknownKey:
    case app::ErrorCode::RefusedName:
    case app::ErrorCode::Internal:
      break;
  }
  return kExitBadInput;
}

int WorseStatus(int a, int b) {
  // Interruption wins by rule rather than by its number; the other statuses are ordered by value,
  // so 2 beats 1 beats 0.
  if (a == kExitInterrupted || b == kExitInterrupted) return kExitInterrupted;
  return std::max(a, b);
}

void StatusTally::Add(const app::Error& error) { Add(ExitStatusFor(error.code), error); }

void StatusTally::Add(const std::optional<app::Error>& error) {
  if (error) Add(*error);
}

// Example: adding statuses 1, 2 and 1 in turn leaves status 2, with the second error as the
// deciding one.
void StatusTally::Add(int status, const app::Error& error) {
  // Only a strictly worse status takes over: among equals the first one decides.
  if (!m_error || WorseStatus(m_status, status) != m_status) {
    m_status = WorseStatus(m_status, status);
    m_error = error;
  }
}

}  // namespace tamrel::cli
