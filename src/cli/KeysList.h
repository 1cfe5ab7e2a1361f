// SPDX-License-Identifier: GPL-3.0-or-later
// `keys list RING`: the key ring's label and one line per key, or the JSON document, read record
// by record in two passes (the counts and the default key, then the lines), so a key ring of
// any size is listed in the same small memory.
#pragma once

#include <string>

#include "app/Settings.h"
#include "cli/TerminalInteraction.h"

namespace tamrel::cli {

// path: the key ring as the Keys page names it (absolute); shown: its name as the user gave it.
// Returns the exit status; failures are shown, and with json the document tells them.
int ListKeyRing(const app::SettingsState& settings, TerminalInteraction& ui, const std::string& path, bool json);

}  // namespace tamrel::cli
