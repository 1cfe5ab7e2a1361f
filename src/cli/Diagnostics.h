// SPDX-License-Identifier: GPL-3.0-or-later
// The tool's own words on standard error: "t3decrypt-cli: ..." diagnostics, outside text quoted
// with its control characters escaped, and the names of the standard streams.
#pragma once

#include <string>

namespace tamrel::cli {

// "-" as a file operand or option: standard input, or standard output where the tool writes.
inline constexpr const char* kStandardStream = "-";
// What messages call standard input when it carries a file.
inline constexpr const char* kStandardInputName = "standard input";

// The tool's own diagnostic: the program's name, then the text.
std::string Diagnostic(const std::string& text);

// Prints Diagnostic(text) on standard error and returns the usage error status.
int UsageError(const std::string& text);

// A path or other outside text for a diagnostic: in single quotes, control characters escaped.
std::string Quoted(const std::string& text);

}  // namespace tamrel::cli
