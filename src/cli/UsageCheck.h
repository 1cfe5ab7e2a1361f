// SPDX-License-Identifier: GPL-3.0-or-later
// The checks made on the options once they are parsed, before any work starts: options that
// exclude each other, key IDs that cannot be one, files and descriptors that must be usable. A
// failed check is a usage error: "t3decrypt-cli: ..." on standard error and status 2.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/Diagnostics.h"
#include "cli/PasswordSource.h"

namespace tamrel::cli {

// Each given key ID with the option that gave it; the message for the first malformed one.
struct GivenKeyId {
  std::string option;
  std::string id;
};
std::optional<std::string> CheckKeyIds(const std::vector<GivenKeyId>& ids);

// The message when the file cannot be opened for reading ("cannot open settings file 'x': No
// such file or directory"); what names the kind of file.
std::optional<std::string> CheckReadableFile(const std::string& what, const std::string& path);

// The message when the password source the options name cannot be used at all: more than one
// source, a file that cannot be opened, a descriptor that is not open for reading.
std::optional<std::string> CheckPasswordSource(const PasswordOptions& passwords);

// The passwords come from standard input: --password-file - or --password-fd 0.
bool PasswordsFromStandardInput(const PasswordOptions& passwords);

// Standard input is read once, so it can carry one thing only. uses: what each "-" or
// descriptor 0 given would read from it ("the container", "the passwords"); the message when
// there is more than one.
std::optional<std::string> CheckStandardInputUses(const std::vector<std::string>& uses);

}  // namespace tamrel::cli
