// SPDX-License-Identifier: GPL-3.0-or-later
// `list CONTAINER`: what the Decrypt page shows after Open, as text or JSON.
#pragma once

#include <string>

#include "cli/ContainerSession.h"

namespace tamrel::cli {

int RunList(const CommonOptions& options, const std::string& container, bool json);

}  // namespace tamrel::cli
