// SPDX-License-Identifier: GPL-3.0-or-later
// From what happened to the exit status.
#include "cli/ExitStatus.h"

#include <algorithm>

namespace tamrel::cli {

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
    case app::ErrorCode::Internal:
      break;
  }
  return kExitBadInput;
}

int WorseStatus(int a, int b) {
  if (a == kExitInterrupted || b == kExitInterrupted) return kExitInterrupted;
  return std::max(a, b);
}

}  // namespace tamrel::cli
