// SPDX-License-Identifier: GPL-3.0-or-later
// One command of the tool: it declares its subcommand and options, makes the checks parsing
// cannot, and runs. The application keeps the global options and the list of commands.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/ContainerSession.h"
#include "cli/UsageCheck.h"

namespace CLI {
class App;
}

namespace tamrel::cli {

class Command {
 public:
  virtual ~Command() = default;

  // Adds the command, its operands and options to the parser. The options every command shares
  // (passwords, keys, output) are filled into common.
  virtual void Declare(CLI::App& app, CommonOptions& common) = 0;
  // Whether the command line chose this command.
  virtual bool Chosen() const = 0;
  // The checks of this command's options that parsing cannot make, run before the checks of the
  // shared options; may complete common. The usage error's text when one fails.
  virtual std::optional<std::string> Check(CommonOptions& common);
  // What each "-" among this command's operands would read from standard input ("the
  // container"), which can carry one thing only.
  virtual void StandardInputUses(std::vector<std::string>& uses) const;
  // Key IDs given as operands, each with the word the usage names it by.
  virtual void GivenKeyIds(std::vector<GivenKeyId>& ids) const;
  virtual int Run(const CommonOptions& common) = 0;
};

// The options several commands share, written to the same place whichever command takes them.
void AddPasswordOptions(CLI::App& command, PasswordOptions& passwords);
void AddKeyOptions(CLI::App& command, KeyOptions& keys);
// --verify-with RING:KEYID (kept as given in verifyWith until TakeVerifyWith) and --no-verify.
void AddVerifyOptions(CLI::App& command, KeyOptions& keys, std::string& verifyWith);
// Splits --verify-with into the key options; the usage error's text when it is no RING:KEYID.
std::optional<std::string> TakeVerifyWith(const std::string& verifyWith, KeyOptions& keys);

// Help texts several commands use.
inline constexpr const char* kContainerHelp = "TMR container, or - for standard input";
inline constexpr const char* kJsonHelp = "Print what happened as one JSON document";

}  // namespace tamrel::cli
