// SPDX-License-Identifier: GPL-3.0-or-later
// `list CONTAINER`: what the Decrypt page shows after Open, as text or JSON.
#pragma once

#include <memory>

#include "cli/Command.h"

namespace tamrel::cli {

std::unique_ptr<Command> MakeListCommand();

}  // namespace tamrel::cli
