// SPDX-License-Identifier: GPL-3.0-or-later
// `verify SIGNATURE [--document FILE]`: the Keys page's Verify on a clear-signed message or a
// detached signature, with the key chosen by --keyring and --key.
#pragma once

#include <memory>

#include "cli/Command.h"

namespace tamrel::cli {

std::unique_ptr<Command> MakeVerifyCommand();

}  // namespace tamrel::cli
