// SPDX-License-Identifier: GPL-3.0-or-later
// Standard output as the tool writes it: every write and flush checked, the first failure kept,
// and at the end "t3decrypt-cli: write error: <reason>" with a failing status when one happened.
#pragma once

#include <string_view>

namespace tamrel::cli {

// Writes the text to standard output and flushes it; false (and the failure kept) when either
// fails. Nothing more is written once a write has failed.
bool WriteOut(std::string_view text);

// Keeps a failure of a write to standard output made elsewhere (the decrypted bytes' stream).
void NoteWriteError(int error);

// Flushes standard output; false when that or an earlier write failed.
bool StandardOutputOk();

// The status the tool ends with: after a failed write the message on standard error and a
// failing status; a reader that went away (EPIPE) ends it quietly as SIGPIPE would have.
int FinishStandardOutput(int status);

}  // namespace tamrel::cli
