// SPDX-License-Identifier: GPL-3.0-or-later
// The tool's own diagnostics.
#include "cli/Diagnostics.h"

#include <cstdio>

#include "app/PrintableText.h"
#include "cli/ExitStatus.h"

namespace tamrel::cli {

std::string Diagnostic(const std::string& text) { return "t3decrypt-cli: " + text; }

int UsageError(const std::string& text) {
  std::fprintf(stderr, "%s\n", Diagnostic(text).c_str());
  return kExitBadInput;
}

// Escaping comes before the quotes, so a name holding a line break or terminal escape still prints
// as one quoted token on one line.
std::string Quoted(const std::string& text) { return "'" + app::EscapeControls(text) + "'"; }

}  // namespace tamrel::cli
