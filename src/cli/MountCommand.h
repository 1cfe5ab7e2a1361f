// SPDX-License-Identifier: GPL-3.0-or-later
// The mount command: a container's files as a read-only file system (FUSE), for looking into
// it with any program before deciding what to extract.
#pragma once

#include <memory>

#include "cli/Command.h"

namespace tamrel::cli {

std::unique_ptr<Command> MakeMountCommand();

}  // namespace tamrel::cli
