// SPDX-License-Identifier: GPL-3.0-or-later
// Checked writes to standard output and the write error they end with.
#include "cli/StandardOutput.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "cli/ExitStatus.h"
#include "cli/Signals.h"

namespace tamrel::cli {

namespace {

int g_writeError = 0;  // errno of the first failed write to standard output

}  // namespace

void NoteWriteError(int error) {
  if (g_writeError == 0) g_writeError = error != 0 ? error : EIO;
}

bool WriteOut(std::string_view text) {
  if (g_writeError != 0) return false;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    NoteWriteError(errno);
    return false;
  }
  return true;
}

bool StandardOutputOk() {
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) NoteWriteError(errno);
  return g_writeError == 0;
}

int FinishStandardOutput(int status) {
  if (StandardOutputOk() || Interrupted()) return status;
  if (g_writeError == EPIPE) return 128 + SIGPIPE;
  std::fprintf(stderr, "t3decrypt-cli: write error: %s\n", std::strerror(g_writeError));
  return WorseStatus(status, kExitBadInput);
}

}  // namespace tamrel::cli
