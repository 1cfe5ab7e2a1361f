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
#include "cli/KeysCommand.h"
#include "cli/ListCommand.h"
#include "cli/StandardOutput.h"
#include "cli/TerminalInteraction.h"
#include "cli/UsageCheck.h"
#include "cli/VerifyCommand.h"

namespace tamrel::cli {

namespace {

// The --password-fd options of every command, to tell whether one was given.
using FdOptions = std::vector<const CLI::Option*>;

void AddPasswordOptions(CLI::App& command, CommonOptions& common, FdOptions& fdOptions) {
  command.add_option("--password-file", common.passwords.file,
                     "Read the password from this file (one line per password)");
  fdOptions.push_back(command.add_option("--password-fd", common.passwords.fd,
                                         "Read the password from this open file descriptor (one line per password)"));
  command.add_option("--password-env", common.passwords.env,
                     "Read the password from the environment variable of this name");
}

void AddVerifyOptions(CLI::App& command, CommonOptions& common, std::string& verifyWith) {
  command.add_option("--verify-with", verifyWith,
                     "Signed containers: verify with this key (RING:KEYID; default: the default key settings)");
  command.add_flag("--no-verify", common.keys.noVerify, "Signed containers: do not verify the signature");
}

void AddKeyOptions(CLI::App& command, CommonOptions& common) {
  command.add_option("--keyring", common.keys.keyRing, "Key ring for public-key containers (default: DefaultKeyRing)");
  command.add_option("--key", common.keys.keyId, "Recipient key ID for recipient decryption (e.g. --key=-0000A11C)");
  command.add_option("--trustee", common.keys.trustees, "Trustee key ID for trustee decryption (repeatable)")
      ->allow_extra_args(false);
}

int RunCommand(int argc, char** argv) {
  CLI::App app{
      "Tamrel 3 Decryption Module 1.01, command-line tool: lists, tests and decrypts TMR containers.\n"
      "Exit status: 0 success, 1 a check failed, 2 bad usage or invalid input, 130 interrupted.",
      "t3decrypt-cli"};
  app.set_version_flag("-V,--version", "t3decrypt-cli 1.01");
  app.require_subcommand(1);
  app.fallthrough();  // the global options also after the command
  CommonOptions common;
  FdOptions fdOptions;
  app.add_option("--settings", common.settingsFile, "Settings file to read instead of the desktop program's");
  app.add_flag("-q,--quiet", common.output.quiet, "Print errors only: no warnings, results or progress");
  app.add_flag("-v,--verbose", common.output.verbose, "Also tell each file's outcome (decrypt, test)");
  bool noProgress = false;
  app.add_flag("--no-progress", noProgress, "Show no progress bar");

  std::string container;
  bool json = false;
  CLI::App* list = app.add_subcommand("list", "List the files of a container");
  list->add_option("CONTAINER", container, "TMR container, or - for standard input")->required();
  list->add_flag("--json", json, "Print the facts as JSON");
  AddPasswordOptions(*list, common, fdOptions);
  AddKeyOptions(*list, common);

  DecryptOptions decrypt;
  std::string overwrite = "ask";
  const std::map<std::string, Overwrite> overwriteModes{
      {"ask", Overwrite::Ask}, {"all", Overwrite::All}, {"none", Overwrite::None}};
  CLI::App* dec = app.add_subcommand("decrypt", "Decrypt all or the named files of a container");
  dec->add_option("CONTAINER", decrypt.container, "TMR container, or - for standard input")->required();
  dec->add_option("NAME", decrypt.names, "Files to decrypt (default: all)");
  const CLI::Option* outputDirectory =
      dec->add_option("-o,--output", decrypt.directory, "Destination directory (default: the current directory)");
  dec->add_flag("--stdout", decrypt.toStdout, "Write the one file to standard output");
  dec->add_flag("--json", decrypt.json, "Print what happened as one JSON document");
  dec->add_option("--overwrite", overwrite, "Existing files: ask (on a terminal), all or none")
      ->check(CLI::IsMember({"ask", "all", "none"}));
  AddPasswordOptions(*dec, common, fdOptions);
  AddKeyOptions(*dec, common);
  std::string verifyWith;
  AddVerifyOptions(*dec, common, verifyWith);

  std::string testContainer;
  bool testJson = false;
  CLI::App* test = app.add_subcommand("test", "Decrypt every file without keeping it and check every CRC-32");
  test->add_option("CONTAINER", testContainer, "TMR container, or - for standard input")->required();
  test->add_flag("--json", testJson, "Print what happened as one JSON document");
  AddPasswordOptions(*test, common, fdOptions);
  AddKeyOptions(*test, common);
  AddVerifyOptions(*test, common, verifyWith);

  VerifyOptions verifyOptions;
  CLI::App* verify = app.add_subcommand("verify", "Verify a clear-signed message or a detached signature");
  verify->add_option("SIGNATURE", verifyOptions.signature, "Signature file, or - for standard input")->required();
  verify->add_option("--document", verifyOptions.document, "The signed file of a detached signature");
  verify->add_option("--keyring", common.keys.keyRing, "Key ring holding the signer's key (default: DefaultKeyRing)");
  verify->add_option("--key", common.keys.keyId, "Signer's key ID (default: DefaultKeyID)");
  verify->add_flag("--json", verifyOptions.json, "Print what happened as one JSON document");

  KeysOptions keysOptions;
  CLI::App* keys = app.add_subcommand("keys", "Key ring commands: list, create, import, export, delete");
  keys->require_subcommand(1);
  CLI::App* keysList = keys->add_subcommand("list", "List the keys of a key ring (expired keys marked)");
  keysList->add_option("RING", keysOptions.ring, "Key ring file")->required();
  keysList->add_flag("--json", keysOptions.json, "Print the keys as JSON");
  CLI::App* keysCreate = keys->add_subcommand("create", "Create a new, empty key ring");
  keysCreate->add_option("RING", keysOptions.ring, "Key ring file to create")->required();
  CLI::App* keysImport = keys->add_subcommand("import", "Import every key text block of a text file");
  keysImport->add_option("RING", keysOptions.ring, "Key ring file")->required();
  keysImport->add_option("FILE", keysOptions.input, "Text holding key blocks, or - for standard input (default)");
  CLI::App* keysExport = keys->add_subcommand("export", "Write the chosen keys as key text blocks");
  keysExport->add_option("RING", keysOptions.ring, "Key ring file")->required();
  keysExport->add_option("KEYID", keysOptions.keyIds, "Key IDs to export (e.g. -- -0000A11C)")->required();
  keysExport->add_option("-o,--output", keysOptions.output, "File to write (default: standard output)");
  keysExport->add_flag("--force", keysOptions.force, "Replace the file of -o if it exists");
  CLI::App* keysDelete = keys->add_subcommand("delete", "Delete the chosen keys from a key ring");
  keysDelete->add_option("RING", keysOptions.ring, "Key ring file")->required();
  keysDelete->add_option("KEYID", keysOptions.keyIds, "Key IDs to delete (e.g. -- -0000A11C)")->required();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help goes to standard output, whose writes are checked; usage errors to standard error.
    std::ostringstream out;
    const int code = app.exit(e, out, std::cerr);
    WriteOut(out.str());
    return code == 0 ? kExitOk : kExitBadInput;
  }
  common.output.progress = !noProgress;
  if (common.output.quiet && common.output.verbose) return UsageError("-q/--quiet and -v/--verbose exclude each other");
  for (const CLI::Option* fd : fdOptions) common.passwords.fdGiven = common.passwords.fdGiven || fd->count() > 0;
  if (std::optional<std::string> wrong = CheckPasswordSource(common.passwords)) return UsageError(*wrong);
  if (dec->parsed() && decrypt.toStdout && outputDirectory->count() > 0)
    return UsageError("--stdout and -o/--output exclude each other: the one file goes to standard output");

  std::vector<GivenKeyId> keyIds;
  if (!common.keys.keyId.empty()) keyIds.push_back({"--key", common.keys.keyId});
  for (const std::string& trustee : common.keys.trustees) keyIds.push_back({"--trustee", trustee});
  if (!verifyWith.empty()) {
    const std::size_t colon = verifyWith.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == verifyWith.size())
      return UsageError("--verify-with takes RING:KEYID, not " + Quoted(verifyWith));
    common.keys.verifyRing = verifyWith.substr(0, colon);
    common.keys.verifyKey = verifyWith.substr(colon + 1);
    keyIds.push_back({"--verify-with", common.keys.verifyKey});
  }
  for (const std::string& id : keysOptions.keyIds) keyIds.push_back({"KEYID", id});
  if (std::optional<std::string> wrong = CheckKeyIds(keyIds)) return UsageError(*wrong);

  if (!common.settingsFile.empty())
    if (std::optional<std::string> wrong = CheckReadableFile("settings file", common.settingsFile))
      return UsageError(*wrong);
  if (keysExport->parsed() && !keysOptions.output.empty() && !keysOptions.force) {
    // Only what surely exists is refused here; the file is created exclusively in any case.
    std::error_code ec;
    const std::filesystem::file_type type = std::filesystem::symlink_status(keysOptions.output, ec).type();
    if (type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none)
      return UsageError(Quoted(keysOptions.output) + " already exists: give --force to replace it");
  }

  CatchInterrupt();
  int status = kExitBadInput;
  if (list->parsed()) {
    status = RunList(common, container, json);
  } else if (dec->parsed()) {
    decrypt.overwrite = overwriteModes.at(overwrite);
    status = RunDecrypt(common, decrypt);
  } else if (test->parsed()) {
    decrypt = DecryptOptions{};
    decrypt.container = testContainer;
    decrypt.testOnly = true;
    decrypt.json = testJson;
    decrypt.overwrite = Overwrite::None;
    status = RunDecrypt(common, decrypt);
  }
  if (verify->parsed()) status = RunVerify(common, verifyOptions);
  if (keys->parsed()) {
    const std::pair<CLI::App*, KeysAction> actions[] = {{keysList, KeysAction::List},
                                                        {keysCreate, KeysAction::Create},
                                                        {keysImport, KeysAction::Import},
                                                        {keysExport, KeysAction::Export},
                                                        {keysDelete, KeysAction::Delete}};
    for (const auto& [command, action] : actions)
      if (command->parsed()) keysOptions.action = action;
    status = RunKeys(common, keysOptions);
  }
  if (Interrupted()) {
    std::fprintf(stderr, "Interrupted.\n");
    return InterruptedStatus();
  }
  return status;
}

}  // namespace

int RunCli(int argc, char** argv) { return FinishStandardOutput(RunCommand(argc, argv)); }

}  // namespace tamrel::cli
