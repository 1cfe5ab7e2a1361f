// SPDX-License-Identifier: GPL-3.0-or-later
// `keys list|create|import|export|delete RING ...`: the Keys page's flows on a key ring file.
#pragma once

#include <memory>

#include "cli/Command.h"

namespace tamrel::cli {

std::unique_ptr<Command> MakeKeysCommand();

}  // namespace tamrel::cli
