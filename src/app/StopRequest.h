// SPDX-License-Identifier: GPL-3.0-or-later
// A stop asked for from outside the work, such as Ctrl-C: the flag a signal handler sets, and
// the read of a pipe, terminal or device that waits for its data only in short steps and looks
// at the flag between them, so that an input that sends nothing never keeps a stop waiting.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "app/Error.h"

namespace tamrel::app {

// Safe in a signal handler. The first signal is kept.
void RequestStop(int signal) noexcept;
bool StopRequested() noexcept;
// The signal of the first request, 0 when none came.
int StopSignal() noexcept;
// Forgets a request (a test's next run).
void ClearStopRequest() noexcept;

// Reads up to n bytes from a descriptor whose data may keep it waiting (a pipe, a terminal, a
// device). Returns the count, 0 at the end, or -1 with errno set; EINTR once a stop has been
// requested, which is looked at before each read and at least every tenth of a second while
// waiting. Any other interruption is retried.
ssize_t ReadWaiting(int fd, void* out, std::size_t n);

// The kind of a failed read: Cancelled when it gave up for a stop (EINTR), otherwise Io.
ErrorCode ReadFailureCode(int error);

}  // namespace tamrel::app
