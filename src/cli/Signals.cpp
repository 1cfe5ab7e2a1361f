// SPDX-License-Identifier: GPL-3.0-or-later
// Stop signals handed to the core's stop request.
#include "cli/Signals.h"

#include <csignal>

#include "app/StopRequest.h"

namespace tamrel::cli {

namespace {

extern "C" void OnStopSignal(int signal) { app::RequestStop(signal); }

}  // namespace

void CatchInterrupt() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a prompt's read returns and cancels
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
  // A reader that went away shows as EPIPE from the write, so the run can end cleanly.
  ::signal(SIGPIPE, SIG_IGN);
}

bool Interrupted() { return app::StopRequested(); }

int InterruptedStatus() { return 128 + app::StopSignal(); }

}  // namespace tamrel::cli
