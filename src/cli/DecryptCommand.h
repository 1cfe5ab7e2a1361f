// SPDX-License-Identifier: GPL-3.0-or-later
// `decrypt CONTAINER [NAME...]` and `test CONTAINER`: decrypting all or named files into a
// directory or one to standard output, or only checking every file without keeping anything.
#pragma once

#include <memory>

#include "cli/Command.h"

namespace tamrel::cli {

std::unique_ptr<Command> MakeDecryptCommand();
std::unique_ptr<Command> MakeTestCommand();

}  // namespace tamrel::cli
