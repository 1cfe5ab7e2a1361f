// SPDX-License-Identifier: GPL-3.0-or-later
// The tool's exit statuses, documented in the README and the man page.
#pragma once

namespace tamrel::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitCheckFailed = 1;  // wrong password, CRC-32 failure, key mismatch
inline constexpr int kExitBadInput = 2;     // bad usage, unreadable or invalid input
inline constexpr int kExitInterrupted = 130;

}  // namespace tamrel::cli
