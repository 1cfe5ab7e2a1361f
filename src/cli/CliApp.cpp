// SPDX-License-Identifier: GPL-3.0-or-later
// Option parsing with CLI11: the global options, the commands and their options.
#include "cli/CliApp.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "cli/DecryptCommand.h"
#include "cli/ExitStatus.h"
#include "cli/JsonReport.h"
#include "cli/KeysCommand.h"
#include "cli/ListCommand.h"
#include "cli/StandardOutput.h"
#include "cli/TerminalInteraction.h"
#include "cli/UsageCheck.h"
#include "cli/VerifyCommand.h"

namespace tamrel::cli {

namespace {

// Everything the command line can say, filled in by parsing it.
struct CommandLine {
  CommonOptions common;
  std::vector<const CLI::Option*> fdOptions;  // every command's --password-fd, to tell whether one was given
  bool noProgress = false;

  std::string listContainer;
  bool listJson = false;
  DecryptOptions decrypt;
  std::string overwrite = "ask";
  const CLI::Option* outputDirectory = nullptr;
  std::string testContainer;
  bool testJson = false;
  std::string verifyWith;  // RING:KEYID
  VerifyOptions verify;
  KeysOptions keys;

  CLI::App* listCommand = nullptr;
  CLI::App* decryptCommand = nullptr;
  CLI::App* testCommand = nullptr;
  CLI::App* verifyCommand = nullptr;
  CLI::App* keysCommand = nullptr;
  CLI::App* keysExport = nullptr;
  std::vector<std::pair<CLI::App*, KeysAction>> keysActions;
};

void AddPasswordOptions(CLI::App& command, CommandLine& line) {
  command.add_option("--password-file", line.common.passwords.file, "Read passwords from FILE, one a line; - stdin")
      ->type_name("FILE");
  line.fdOptions.push_back(
      command.add_option("--password-fd", line.common.passwords.fd, "Read passwords from descriptor FD, one per line")
          ->type_name("FD"));
  command.add_option("--password-env", line.common.passwords.env, "Read the password from the variable NAME")
      ->type_name("NAME");
}

void AddKeyOptions(CLI::App& command, CommandLine& line) {
  command.add_option("--keyring", line.common.keys.keyRing, "Key ring (default: the DefaultKeyRing setting)")
      ->type_name("RING");
  command.add_option("--key", line.common.keys.keyId, "Recipient's key ID, e.g. --key=-0000A11C")->type_name("KEYID");
  command.add_option("--trustee", line.common.keys.trustees, "Trustee's key ID (once for each trustee)")
      ->type_name("KEYID")
      ->allow_extra_args(false);
}

void AddVerifyOptions(CLI::App& command, CommandLine& line) {
  command.add_option("--verify-with", line.verifyWith, "Key to verify a signed container with")
      ->type_name("RING:KEYID");
  command.add_flag("--no-verify", line.common.keys.noVerify, "Do not verify a signed container's signature");
}

void AddContainerCommands(CLI::App& app, CommandLine& line) {
  const std::string container = "TMR container, or - for standard input";
  const std::string json = "Print what happened as one JSON document";

  line.listCommand = app.add_subcommand("list", "List the files of a container");
  line.listCommand->add_option("CONTAINER", line.listContainer, container)->type_name("")->required();
  line.listCommand->add_flag("--json", line.listJson, "Print the facts as JSON");
  AddPasswordOptions(*line.listCommand, line);
  AddKeyOptions(*line.listCommand, line);

  CLI::App* dec = line.decryptCommand = app.add_subcommand("decrypt", "Decrypt all or the named files of a container");
  dec->add_option("CONTAINER", line.decrypt.container, container)->type_name("")->required();
  dec->add_option("NAME", line.decrypt.names, "Files to decrypt (default: all)")->type_name("");
  line.outputDirectory =
      dec->add_option("-o,--output", line.decrypt.directory, "Destination directory (default: the current one)")
          ->type_name("DIR");
  dec->add_flag("--stdout", line.decrypt.toStdout, "Write the one file to standard output");
  dec->add_flag("--json", line.decrypt.json, json);
  dec->add_option("--overwrite", line.overwrite, "Existing files: ask (on a terminal), all or none")
      ->type_name("ask|all|none")
      ->check(CLI::IsMember({"ask", "all", "none"}).description(""));
  AddPasswordOptions(*dec, line);
  AddKeyOptions(*dec, line);
  AddVerifyOptions(*dec, line);

  CLI::App* test = line.testCommand = app.add_subcommand("test", "Check every file's CRC-32, keeping no file");
  test->add_option("CONTAINER", line.testContainer, container)->type_name("")->required();
  test->add_flag("--json", line.testJson, json);
  AddPasswordOptions(*test, line);
  AddKeyOptions(*test, line);
  AddVerifyOptions(*test, line);

  CLI::App* verify = line.verifyCommand =
      app.add_subcommand("verify", "Verify a clear-signed text or a detached signature");
  verify->add_option("SIGNATURE", line.verify.signature, "Signature file, or - for standard input")
      ->type_name("")
      ->required();
  verify->add_option("--document", line.verify.document, "The signed file of a detached signature, or -")
      ->type_name("FILE");
  verify->add_option("--keyring", line.common.keys.keyRing, "Key ring with the signer's key (default: setting)")
      ->type_name("RING");
  verify->add_option("--key", line.common.keys.keyId, "Signer's key ID (default: DefaultKeyID)")->type_name("KEYID");
  verify->add_flag("--json", line.verify.json, json);
}

void AddKeysCommands(CLI::App& app, CommandLine& line) {
  KeysOptions& keys = line.keys;
  line.keysCommand = app.add_subcommand("keys", "Key rings: list, create, import, export, delete");
  line.keysCommand->require_subcommand(1);
  auto add = [&](const char* name, const char* description, KeysAction action, const char* ringText) {
    CLI::App* command = line.keysCommand->add_subcommand(name, description);
    command->add_option("RING", keys.ring, ringText)->type_name("")->required();
    line.keysActions.emplace_back(command, action);
    return command;
  };
  add("list", "List the keys of a key ring (expired keys marked)", KeysAction::List, "Key ring file")
      ->add_flag("--json", keys.json, "Print the keys as JSON");
  add("create", "Create a new, empty key ring", KeysAction::Create, "Key ring file to create")
      ->add_flag("--force", keys.force, "Replace the key ring if it exists");
  add("import", "Import every key text block of a text file", KeysAction::Import, "Key ring file")
      ->add_option("FILE", keys.input, "Text with key blocks, or - for standard input")
      ->type_name("");
  CLI::App* exporting = line.keysExport =
      add("export", "Write the chosen keys as key text blocks", KeysAction::Export, "Key ring file");
  exporting->add_option("KEYID", keys.keyIds, "Key IDs to export (e.g. -- -0000A11C)")->type_name("")->required();
  exporting->add_option("-o,--output", keys.output, "File to write (default or -: standard output)")->type_name("FILE");
  exporting->add_flag("--force", keys.force, "Replace the file of -o if it exists");
  add("delete", "Delete the chosen keys from a key ring", KeysAction::Delete, "Key ring file")
      ->add_option("KEYID", keys.keyIds, "Key IDs to delete (e.g. -- -0000A11C)")
      ->type_name("")
      ->required();
}

// "-": standard input for what is read once as it comes (a container, a signature, a document,
// key blocks, the passwords), standard output for the file of keys export; refused where a
// file is read several times or is a directory. Standard input carries one of them only.
std::optional<std::string> StandardStreamProblem(const CommandLine& line) {
  const CommonOptions& common = line.common;
  const bool dash = [&] {
    for (const std::string* given : {&common.keys.keyRing, &common.keys.verifyRing, &line.keys.ring})
      if (*given == kStandardStream) return true;
    return false;
  }();
  if (dash) return "a key ring cannot be read from standard input: name its file";
  if (common.settingsFile == kStandardStream) return "the settings file cannot be read from standard input: name it";
  if (line.decryptCommand->parsed() && line.outputDirectory->count() > 0 && line.decrypt.directory == kStandardStream)
    return "-o/--output takes a directory: give --stdout to write a file to standard output";

  std::vector<std::string> uses;
  const bool containerCommand =
      line.listCommand->parsed() || line.decryptCommand->parsed() || line.testCommand->parsed();
  const std::string& container = line.listCommand->parsed()      ? line.listContainer
                                 : line.decryptCommand->parsed() ? line.decrypt.container
                                                                 : line.testContainer;
  if (containerCommand && container == kStandardStream) uses.emplace_back("the container");
  if (line.verifyCommand->parsed() && line.verify.signature == kStandardStream) uses.emplace_back("the signature");
  if (line.verifyCommand->parsed() && line.verify.document == kStandardStream) uses.emplace_back("the document");
  for (const auto& [command, action] : line.keysActions)
    if (command->parsed() && action == KeysAction::Import && line.keys.input == kStandardStream)
      uses.emplace_back("the key blocks");
  if (PasswordsFromStandardInput(common.passwords)) uses.emplace_back("the passwords");
  return CheckStandardInputUses(uses);
}

// The checks parsing cannot make: options that exclude each other, values of the wrong form,
// files that must exist or must not. Completes the options from what was given.
std::optional<std::string> UsageProblem(CommandLine& line) {
  CommonOptions& common = line.common;
  common.output.progress = !line.noProgress;
  if (common.output.quiet && common.output.verbose) return "-q/--quiet and -v/--verbose exclude each other";
  for (const CLI::Option* fd : line.fdOptions) common.passwords.fdGiven = common.passwords.fdGiven || fd->count() > 0;
  if (std::optional<std::string> wrong = CheckPasswordSource(common.passwords)) return wrong;
  if (line.decryptCommand->parsed() && line.decrypt.toStdout && line.outputDirectory->count() > 0)
    return "--stdout and -o/--output exclude each other: the one file goes to standard output";
  if (line.decryptCommand->parsed() && line.decrypt.toStdout && line.decrypt.json)
    return "--stdout and --json exclude each other: standard output carries one kind of data; the exit status "
           "tells how the run ended";

  std::vector<GivenKeyId> keyIds;
  if (!common.keys.keyId.empty()) keyIds.push_back({"--key", common.keys.keyId});
  for (const std::string& trustee : common.keys.trustees) keyIds.push_back({"--trustee", trustee});
  if (!line.verifyWith.empty()) {
    const std::size_t colon = line.verifyWith.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == line.verifyWith.size())
      return "--verify-with takes RING:KEYID, not " + Quoted(line.verifyWith);
    common.keys.verifyRing = line.verifyWith.substr(0, colon);
    common.keys.verifyKey = line.verifyWith.substr(colon + 1);
    keyIds.push_back({"--verify-with", common.keys.verifyKey});
  }
  for (const std::string& id : line.keys.keyIds) keyIds.push_back({"KEYID", id});
  if (std::optional<std::string> wrong = CheckKeyIds(keyIds)) return wrong;

  if (std::optional<std::string> wrong = StandardStreamProblem(line)) return wrong;
  if (!common.settingsFile.empty())
    if (std::optional<std::string> wrong = CheckReadableFile("settings file", common.settingsFile)) return wrong;
  if (line.keysExport->parsed() && !line.keys.output.empty() && line.keys.output != kStandardStream &&
      !line.keys.force) {
    // Only what surely exists is refused here; the file is created exclusively in any case.
    std::error_code ec;
    const std::filesystem::file_type type = std::filesystem::symlink_status(line.keys.output, ec).type();
    if (type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none)
      return Quoted(line.keys.output) + " already exists: give --force to replace it";
  }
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
  if (command == "list" || command == "test" || command == "decrypt" || command == "verify") return command;
  if (command == "keys" && words.size() > 1 && words[1] == "list") return "keys list";
  return std::nullopt;
}

int Dispatch(CommandLine& line) {
  if (line.listCommand->parsed()) return RunList(line.common, line.listContainer, line.listJson);
  if (line.decryptCommand->parsed()) {
    const std::map<std::string, Overwrite> overwriteModes{
        {"ask", Overwrite::Ask}, {"all", Overwrite::All}, {"none", Overwrite::None}};
    line.decrypt.overwrite = overwriteModes.at(line.overwrite);
    return RunDecrypt(line.common, line.decrypt);
  }
  if (line.testCommand->parsed()) {
    DecryptOptions test;
    test.container = line.testContainer;
    test.testOnly = true;
    test.json = line.testJson;
    test.overwrite = Overwrite::None;
    return RunDecrypt(line.common, test);
  }
  if (line.verifyCommand->parsed()) return RunVerify(line.common, line.verify);
  for (const auto& [command, action] : line.keysActions)
    if (command->parsed()) line.keys.action = action;
  return RunKeys(line.common, line.keys);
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
  CommandLine line;
  app.add_option("--settings", line.common.settingsFile, "Settings file to use instead of the usual one")
      ->type_name("FILE");
  app.add_flag("-q,--quiet", line.common.output.quiet, "Errors only: no warnings, results or progress");
  app.add_flag("-v,--verbose", line.common.output.verbose, "Also tell each file's outcome (decrypt, test)");
  app.add_flag("--no-progress", line.noProgress, "Draw no progress bar");
  AddContainerCommands(app, line);
  AddKeysCommands(app, line);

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
  if (std::optional<std::string> wrong = UsageProblem(line)) {
    UsageError(*wrong);
    return jsonCommand ? json::PrintUsageError(*jsonCommand, *wrong) : kExitBadInput;
  }

  CatchInterrupt();
  const int status = Dispatch(line);
  if (Interrupted()) {
    std::fprintf(stderr, "%s\n", Diagnostic("interrupted").c_str());
    return InterruptedStatus();
  }
  return status;
}

}  // namespace

int RunCli(int argc, char** argv) { return FinishStandardOutput(RunCommand(argc, argv)); }

}  // namespace tamrel::cli
