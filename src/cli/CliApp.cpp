// SPDX-License-Identifier: GPL-3.0-or-later
// Option parsing with CLI11: the global options and the commands, each of which declares its own.
#include "cli/CliApp.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "cli/Command.h"
#include "cli/DecryptCommand.h"
#include "cli/ExitStatus.h"
#include "cli/JsonReport.h"
#include "cli/KeysCommand.h"
#include "cli/ListCommand.h"
#include "cli/MountCommand.h"
#include "cli/ScanCommand.h"
#include "cli/Signals.h"
#include "cli/StandardOutput.h"
#include "cli/UsageCheck.h"
#include "cli/VerifyCommand.h"

namespace tamrel::cli {

namespace {

// The global options, and those every command shares.
struct GlobalOptions {
  CommonOptions common;
  bool noProgress = false;
};

// The checks of the shared options parsing cannot make, around the chosen command's own.
// Completes the options from what was given.
std::optional<std::string> UsageProblem(GlobalOptions& global, Command& command) {
  CommonOptions& common = global.common;
  common.output.progress = !global.noProgress;
  if (common.output.quiet && common.output.verbose) return "-q/--quiet and -v/--verbose exclude each other";
  if (std::optional<std::string> wrong = CheckPasswordSource(common.passwords)) return wrong;
  if (std::optional<std::string> wrong = command.Check(common)) return wrong;

  std::vector<GivenKeyId> keyIds;
  if (!common.keys.keyId.empty()) keyIds.push_back({"--key", common.keys.keyId});
  for (const std::string& trustee : common.keys.trustees) keyIds.push_back({"--trustee", trustee});
  if (!common.keys.verifyKey.empty()) keyIds.push_back({"--verify-with", common.keys.verifyKey});
  command.GivenKeyIds(keyIds);
  if (std::optional<std::string> wrong = CheckKeyIds(keyIds)) return wrong;

  // "-": standard input for what is read once as it comes (a container, a signature, a
  // document, key blocks, the passwords); refused where a file is read several times.
  if (common.keys.keyRing == kStandardStream || common.keys.verifyRing == kStandardStream)
    return "a key ring cannot be read from standard input: name its file";
  if (common.settingsFile == kStandardStream) return "the settings file cannot be read from standard input: name it";
  std::vector<std::string> uses;
  command.StandardInputUses(uses);
  if (PasswordsFromStandardInput(common.passwords)) uses.emplace_back("the passwords");
  if (std::optional<std::string> wrong = CheckStandardInputUses(uses)) return wrong;
  if (!common.settingsFile.empty())
    if (std::optional<std::string> wrong = CheckReadableFile("settings file", common.settingsFile)) return wrong;
  return std::nullopt;
}

// The command whose --json document a usage error must still be, when the words of the
// command line ask for one: a command that prints documents, and --json before any "--".
std::optional<std::string> JsonCommand(int argc, char** argv) {
  std::vector<std::string> words;
  bool json = false;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--") break;
    if (word == "--json") json = true;
    if (word == "--settings") ++i;  // its value is no command
    if (!word.starts_with("-")) words.push_back(word);
  }
  if (!json || words.empty()) return std::nullopt;
  const std::string& command = words[0];
  if (command == "list" || command == "scan" || command == "test" || command == "decrypt" || command == "verify")
    return command;
  if (command == "keys" && words.size() > 1 && words[1] == "list") return "keys list";
  return std::nullopt;
}

int RunCommand(int argc, char** argv) {
  CLI::App app{
      "Tamrel 3 Decryption Module 1.01, command-line tool:\n"
      "lists, tests and decrypts TMR containers; verifies signatures; keeps key rings.",
      "t3decrypt-cli"};
  app.get_formatter()->column_width(30);
  app.footer(
      "Exit status: 0 success, 1 a check failed (password, CRC-32, signature),\n"
      "2 bad usage or input, 128+N stopped by signal N. See t3decrypt-cli(1).");
  app.set_version_flag("-V,--version", "t3decrypt-cli 1.01", "Print the version and exit");
  app.require_subcommand(1);
  app.failure_message([](const CLI::App* /*app*/, const CLI::Error& error) {
    return Diagnostic(error.what()) + "\nTry 't3decrypt-cli --help' for more information.\n";
  });
  app.fallthrough();  // the global options also after the command
  GlobalOptions global;
  app.add_option("--settings", global.common.settingsFile, "Settings file to use instead of the usual one")
      ->type_name("FILE");
  app.add_flag("-q,--quiet", global.common.output.quiet, "Errors only: no warnings, results or progress");
  app.add_flag("-v,--verbose", global.common.output.verbose, "Also tell each file's outcome (decrypt, test)");
  app.add_flag("--no-progress", global.noProgress, "Draw no progress bar");
  // In the order of the help.
  std::vector<std::unique_ptr<Command>> commands;
  commands.push_back(MakeListCommand());
  commands.push_back(MakeScanCommand());
  commands.push_back(MakeDecryptCommand());
  commands.push_back(MakeTestCommand());
  commands.push_back(MakeVerifyCommand());
  commands.push_back(MakeKeysCommand());
  commands.push_back(MakeMountCommand());
  for (const std::unique_ptr<Command>& command : commands) command->Declare(app, global.common);

  const std::optional<std::string> jsonCommand = JsonCommand(argc, argv);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help goes to standard output, whose writes are checked; usage errors to standard error.
    std::ostringstream out;
    const int code = app.exit(e, out, std::cerr);
    if (code != 0 && jsonCommand) return json::PrintUsageError(*jsonCommand, e.what());
    WriteOut(out.str());
    return code == 0 ? kExitOk : kExitBadInput;
  }
  // require_subcommand(1) saw to it that one was chosen.
  Command& chosen = **std::find_if(commands.begin(), commands.end(),
                                   [](const std::unique_ptr<Command>& command) { return command->Chosen(); });
  if (std::optional<std::string> wrong = UsageProblem(global, chosen)) {
    UsageError(*wrong);
    return jsonCommand ? json::PrintUsageError(*jsonCommand, *wrong) : kExitBadInput;
  }

  CatchInterrupt();
  const int status = chosen.Run(global.common);
  if (Interrupted()) {
    std::fprintf(stderr, "%s\n", Diagnostic("interrupted").c_str());
    return InterruptedStatus();
  }
  return status;
}

}  // namespace

int RunCli(int argc, char** argv) { return FinishStandardOutput(RunCommand(argc, argv)); }

}  // namespace tamrel::cli
