// SPDX-License-Identifier: GPL-3.0-or-later
// t3decrypt-cli's entry point.
#include <cstdio>
#include <exception>

#include "app/ProcessHardening.h"
#include "cli/CliApp.h"
#include "cli/ExitStatus.h"

int main(int argc, char** argv) {
  tamrel::app::ForbidCoreDumps();
  try {
    return tamrel::cli::RunCli(argc, argv);
  } catch (const std::exception& e) {
    // A bug, never an answer to input: say so instead of aborting.
    std::fprintf(stderr, "Internal error: %s\n", e.what());
    return tamrel::cli::kExitBadInput;
  }
}
