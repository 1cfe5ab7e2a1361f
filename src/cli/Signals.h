// SPDX-License-Identifier: GPL-3.0-or-later
// The stop signals as the tool's Cancel button: SIGINT, SIGTERM and SIGHUP ask every wait and
// every run to stop; the tool then ends with 128 + the signal's number.
#pragma once

namespace tamrel::cli {

// Makes SIGINT, SIGTERM and SIGHUP act as the Cancel button: afterwards Interrupted() tells
// whether one of them arrived, and InterruptedStatus() is 128 + the first one's number. SIGPIPE
// is ignored, so a closed pipe shows as EPIPE where the output is written.
void CatchInterrupt();
bool Interrupted();
int InterruptedStatus();

}  // namespace tamrel::cli
