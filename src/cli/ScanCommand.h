// SPDX-License-Identifier: GPL-3.0-or-later
// `scan PATH...`: finds the containers below the paths by their content and describes each
// without asking for any secret, one line each (or JSON Lines), then a summary.
#pragma once

#include <memory>

#include "cli/Command.h"

namespace tamrel::cli {

std::unique_ptr<Command> MakeScanCommand();

}  // namespace tamrel::cli
