// SPDX-License-Identifier: GPL-3.0-or-later
// The tool's exit statuses, documented in the README and the man page, and the one table that
// turns what happened into them. Nothing here looks at a message's words.
#pragma once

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

}  // namespace tamrel::cli
