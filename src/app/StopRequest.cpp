// SPDX-License-Identifier: GPL-3.0-or-later
// The stop flag and the waiting read.
#include "app/StopRequest.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace tamrel::app {

namespace {

// A signal handler can only reach a flag of this kind.
volatile std::sig_atomic_t g_stopSignal = 0;

// How long one wait lasts before the flag is looked at again: a signal that arrives just before
// the wait starts is seen after this, one that arrives during it ends the wait at once.
constexpr int kWaitStepMs = 100;

}  // namespace

void RequestStop(int signal) noexcept {
  if (g_stopSignal == 0) g_stopSignal = signal;
}

bool StopRequested() noexcept { return g_stopSignal != 0; }

int StopSignal() noexcept { return static_cast<int>(g_stopSignal); }

void ClearStopRequest() noexcept { g_stopSignal = 0; }

ssize_t ReadWaiting(int fd, void* out, std::size_t n) {
  for (;;) {
    if (StopRequested()) {
      errno = EINTR;
      return -1;
    }
    pollfd ready{fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, kWaitStepMs);
    if (polled == 0 || (polled < 0 && errno == EINTR)) continue;
    // A descriptor poll cannot watch is read as it is.
    const ssize_t got = ::read(fd, out, n);
    if (got >= 0) return got;
    if (errno != EINTR && errno != EAGAIN) return -1;
  }
}

ErrorCode ReadFailureCode(int error) { return error == EINTR ? ErrorCode::Cancelled : ErrorCode::Io; }

}  // namespace tamrel::app
