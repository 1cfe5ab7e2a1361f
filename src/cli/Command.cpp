// SPDX-License-Identifier: GPL-3.0-or-later
// What commands have in common: no checks of their own unless they say so, and the options
// several of them take.
#include "cli/Command.h"

#include <CLI/CLI.hpp>

namespace tamrel::cli {

std::optional<std::string> Command::Check(CommonOptions& /*common*/) { return std::nullopt; }

void Command::StandardInputUses(std::vector<std::string>& /*uses*/) const {}

void Command::GivenKeyIds(std::vector<GivenKeyId>& /*ids*/) const {}

void AddPasswordOptions(CLI::App& command, PasswordOptions& passwords) {
  command.add_option("--password-file", passwords.file, "Read passwords from FILE, one a line; - stdin")
      ->type_name("FILE");
  // Any descriptor may be meant, 0 included, so whether one was given is kept apart.
  command.add_option("--password-fd", passwords.fd, "Read passwords from descriptor FD, one per line")
      ->type_name("FD")
      ->each([&passwords](const std::string& /*value*/) { passwords.fdGiven = true; });
  command.add_option("--password-env", passwords.env, "Read the password from the variable NAME")->type_name("NAME");
}

void AddKeyOptions(CLI::App& command, KeyOptions& keys) {
  command.add_option("--keyring", keys.keyRing, "Key ring (default: the DefaultKeyRing setting)")->type_name("RING");
  command.add_option("--key", keys.keyId, "Recipient's key ID, e.g. --key=-0000A11C")->type_name("KEYID");
  command.add_option("--trustee", keys.trustees, "Trustee's key ID (once for each trustee)")
      ->type_name("KEYID")
      ->allow_extra_args(false);
}

void AddVerifyOptions(CLI::App& command, KeyOptions& keys, std::string& verifyWith) {
  command.add_option("--verify-with", verifyWith, "Key to verify a signed container with")->type_name("RING:KEYID");
  command.add_flag("--no-verify", keys.noVerify, "Do not verify a signed container's signature");
}

std::optional<std::string> TakeVerifyWith(const std::string& verifyWith, KeyOptions& keys) {
  if (verifyWith.empty()) return std::nullopt;
  const std::size_t colon = verifyWith.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == verifyWith.size())
    return "--verify-with takes RING:KEYID, not " + Quoted(verifyWith);
  keys.verifyRing = verifyWith.substr(0, colon);
  keys.verifyKey = verifyWith.substr(colon + 1);
  return std::nullopt;
}

}  // namespace tamrel::cli
