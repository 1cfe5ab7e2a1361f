// SPDX-License-Identifier: GPL-3.0-or-later
// The keys commands over the Keys page logic, with its messages.
#include "cli/KeysCommand.h"

#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/PrintableText.h"
#include "app/ReadOnlyFile.h"
#include "app/StopRequest.h"
#include "app/TextFile.h"
#include "app/WriteBuffer.h"
#include "cli/Diagnostics.h"
#include "cli/ExitStatus.h"
#include "cli/KeysList.h"
#include "cli/Signals.h"
#include "cli/StandardOutput.h"
#include "keys/KeyId.h"
#include "keys/KeyRingFile.h"
#include "keys/KeyRingFlow.h"

namespace tamrel::cli {

namespace {

// Which keys subcommand was parsed; Check sets it from the parsed subcommand, and List is the
// default.
enum class KeysAction {
  List,
  Create,
  Import,
  Export,
  Delete,
};

// Values from all five keys subcommands in one place, since each registers its options into these
// same fields.
struct KeysOptions {
  KeysAction action = KeysAction::List;
  std::string ring;
  std::vector<std::string> keyIds;  // export, delete
  std::string input = "-";          // import: a text file, or - for standard input
  std::string output;               // export: a file; empty or - for standard output
  bool force = false;               // create, export: replace an existing file
  bool json = false;                // list
};

// Selects the listed keys; error for a key ID not in the ring.
app::Status SelectKeys(keys::KeyRingFlow& page, TerminalInteraction& ui, const std::vector<std::string>& ids) {
  // Every earlier selection is cleared first, so only the IDs given here end up chosen.
  page.selected.assign(page.lines.size(), false);
  for (const std::string& id : ids) {
    bool found = false;
    // The options' key IDs were checked before the run.
    const std::optional<keys::KeyIdPattern> wanted = keys::KeyIdPattern::Parse(id);
    // An ID that does not parse matches nothing and so is reported as not in the ring; one that
    // matches several keys selects all of them.
    for (std::size_t i = 0; i < page.records.size() && wanted; ++i) {
      if (wanted->Matches(keys::KeyId::Of(page.records[i]))) {
        page.selected[i] = true;
        found = true;
      }
    }
    // The first ID with no match ends the selection with an UnknownKey error, already reported,
    // and SelectionChanged is then not called.
    if (!found) {
      app::Error missing =
          app::Error::Make(app::ErrorCode::UnknownKey, "key " + id + " is not in " + Quoted(page.keyRingFileName));
      ui.Report().Fail(missing);
      return missing;
    }
  }
  // Called once, after every ID has matched at least one key.
  page.SelectionChanged();
  return app::Ok();
}

// Key blocks are read as the editor reads a text file, so both find the same lines, within the
// limits of the editor's text whatever the source. Error: why the text was not read (shown).
app::Status ReadInput(const std::string& input, app::TextBuffer& editor, TerminalInteraction& ui) {
  const bool standardInput = input == kStandardStream;
  const std::string name = standardInput ? std::string(kStandardInputName) : Quoted(input);
  app::TextFile file;
  // Standard input is attached by descriptor; a named file is opened by path.
  app::Status read = standardInput ? file.Attach(STDIN_FILENO) : file.Open(input);
  // Loading runs only when opening worked, so the one failure path below covers both steps.
  if (read) read = editor.Load(file, app::kTextInMemory);
  if (read) return app::Ok();
  const auto fail = [&](app::Error error) {
    ui.Report().Fail(error);
    return error;
  };
  const app::Error& failure = read.error();
  // Known message IDs get a wording that names the source; open failures keep the system error
  // number, and limit overruns state the limit.
  switch (failure.id) {
    case app::MessageId::TextFileOpenFailed:
      return fail(
          app::Error::Make(app::ErrorCode::Io, "cannot open " + name + ": " + failure.message, failure.systemError));
    case app::MessageId::TextFileTooLarge:
      return fail(app::Error::Make(
          app::ErrorCode::LimitExceeded,
          "cannot read " + name + ": more than " + std::to_string(app::kTextInMemory.bytes) + " bytes of text"));
    case app::MessageId::TextFileTooLong:
      return fail(app::Error::Make(
          app::ErrorCode::LimitExceeded,
          "cannot read " + name + ": more than " + std::to_string(app::kTextInMemory.lines) + " lines"));
    case app::MessageId::TemporaryFileFailed:
      // A temporary file failure is reported with its own message unchanged.
      return fail(failure);
    default:
      break;
  }
  // A read that gave up for a stop signal: the stop is told at the end.
  if (failure.code == app::ErrorCode::Cancelled) return app::Error::Cancel();
  return fail(
      app::Error::Make(app::ErrorCode::Io, "cannot read " + name + ": " + failure.message, failure.systemError));
}

// Writes text as the file at path: a new file, or with replace an existing one (never through a
// link). 0, or the errno of what failed.
int WriteNewFile(const std::string& path, const std::string& text, bool replace) {
  // Without replace, O_EXCL makes an existing file fail with EEXIST; with it, O_TRUNC empties the
  // file. O_NOFOLLOW refuses a final symbolic link either way, and the umask reduces 0666.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (replace ? O_TRUNC : O_EXCL), 0666);
  if (fd < 0) return errno;
  int error = app::WriteAll(fd, text.data(), text.size());
  // A close failure is reported only when the write succeeded, so the first error is kept.
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

int ImportStatus(const keys::ImportOutcome& outcome) {
  // The worst of the stop's status, an interruption and each refused key's reason: a refused key
  // of kind WrongKey gives 1, raised to 130 if the import was also cancelled.
  int status = outcome.stop ? ExitStatusFor(outcome.stop->code) : kExitOk;
  if (outcome.cancelled) status = WorseStatus(status, kExitInterrupted);
  for (const keys::RefusedKey& refused : outcome.refused)
    status = WorseStatus(status, ExitStatusFor(refused.reason.code));
  return status;
}

int RunKeys(const CommonOptions& options, const KeysOptions& k) {
  app::SettingsState settings = LoadSettings(options.settingsFile);
  TerminalInteraction ui(options.passwords, options.keys, options.output);
  // With --json, messages go to standard error, so standard output carries only the document.
  ui.Report().messagesToStderr = k.json;
  ui.Report().NameFile(app::MessageId::KeyRingOpenFailed, k.ring);
  app::TextBuffer editor;
  keys::KeyRingFlow page(settings, ui, editor);
  keys::LockWait wait;
  // Waiting on another program's lock gives up once a stop signal has arrived, and the waiting
  // callback tells the user why nothing happens.
  wait.cancelled = [] { return Interrupted(); };
  wait.waiting = [&] { ui.Report().Tell(Quoted(k.ring) + " is being changed by another program: waiting for it"); };
  page.SetLockWait(wait);
  std::error_code ec;
  // The ring path is made absolute before any flow uses it; later steps read it from chosenFiles.
  ui.chosenFiles = {std::filesystem::absolute(k.ring, ec).string()};
  auto failed = [&](const app::Error& error) { return ExitStatusFor(error.code); };

  if (k.action == KeysAction::Create) {
    // Decided at the moment the key ring is made, so one made meanwhile is not replaced either.
    if (app::Status created = keys::CreateKeyRing(ui.chosenFiles.front(), k.force, wait); !created) {
      if (created.error().systemError == EEXIST) {
        app::Error exists = app::Error::Make(app::ErrorCode::BadArgument,
                                             Quoted(k.ring) + " already exists: give --force to replace it");
        ui.Report().Fail(exists);
        return failed(exists);
      }
      // A cancel is returned without an error message being shown.
      if (created.error().code != app::ErrorCode::Cancelled) ui.ShowError(created.error());
      return failed(created.error());
    }
    // The new ring is opened again through the page so that its label can be printed.
    if (app::Status opened = page.OpenKeyRing(); !opened) return failed(opened.error());
    WriteOut(page.keyRingLabel + '\n');
    return kExitOk;
  }
  // Listing is handed the path and returns before the page opens the ring; every other action
  // needs the page opened first.
  if (k.action == KeysAction::List) return ListKeyRing(settings, ui, ui.chosenFiles.front(), k.json);
  if (app::Status opened = page.OpenKeyRing(); !opened) return failed(opened.error());
  switch (k.action) {
    // List and Create have already returned above and only complete the switch.
    case KeysAction::List:
      break;
    case KeysAction::Import: {
      // Key blocks are loaded into the editor, and the page imports them from there.
      if (app::Status read = ReadInput(k.input, editor, ui); !read) return failed(read.error());
      // The status comes from ImportStatus, which covers refused keys as well as a stop.
      return ImportStatus(page.ImportKeys());
    }
    case KeysAction::Export: {
      if (app::Status chosen = SelectKeys(page, ui, k.keyIds); !chosen) return failed(chosen.error());
      const bool toStandardOutput = k.output.empty() || k.output == kStandardStream;
      // When the blocks go to standard output, messages move to standard error so the two are not
      // mixed.
      ui.Report().messagesToStderr = toStandardOutput;
      ui.Report().holdSuccessLine = true;  // "n keys exported." only once they are
      const keys::ExportOutcome outcome = page.ExportKeys();
      // The lines are joined with line feeds, plus a final one, or nothing at all when the editor
      // holds no text.
      const std::string blocks = editor.Text("\n") + (editor.Text("\n").empty() ? "" : "\n");
      if (toStandardOutput) {
        // The held success line is released only when the blocks reached standard output.
        if (WriteOut(blocks) && StandardOutputOk()) ui.Report().ReleaseSuccessLine();
      } else if (const int error = WriteNewFile(k.output, blocks, k.force); error != 0) {
        app::Error unwritable = app::Error::Make(
            app::ErrorCode::Io, "cannot write " + Quoted(k.output) + ": " + std::strerror(error), error);
        ui.Report().Fail(unwritable);
        return failed(unwritable);
      } else {
        ui.Report().ReleaseSuccessLine();
      }
      // Once the blocks are written, a stop decides the status; otherwise any refused key gives
      // bad input, 2.
      if (outcome.stop) return ExitStatusFor(outcome.stop->code);
      return outcome.refused.empty() ? kExitOk : kExitBadInput;
    }
    case KeysAction::Delete: {
      if (app::Status chosen = SelectKeys(page, ui, k.keyIds); !chosen) return failed(chosen.error());
      const app::Result<std::size_t> deleted = page.DeleteSelectedKeys();
      // The ring's label is printed whether or not deletion succeeded.
      WriteOut(page.keyRingLabel + '\n');
      return deleted ? kExitOk : ExitStatusFor(deleted.error().code);
    }
    case KeysAction::Create:
      break;
  }
  return kExitOk;
}

// keys list|create|import|export|delete RING ...
class KeysCommand final : public Command {
 public:
  void Declare(CLI::App& app, CommonOptions& /*common*/) override {
    m_command = app.add_subcommand("keys", "Key rings: list, create, import, export, delete");
    // Exactly one of the five subcommands must be given.
    m_command->require_subcommand(1);
    Add("list", "List the keys of a key ring (expired keys marked)", KeysAction::List, "Key ring file")
        ->add_flag("--json", m_options.json, "Print the keys as JSON");
    Add("create", "Create a new, empty key ring", KeysAction::Create, "Key ring file to create")
        ->add_flag("--force", m_options.force, "Replace the key ring if it exists");
    Add("import", "Import every key text block of a text file", KeysAction::Import, "Key ring file")
        ->add_option("FILE", m_options.input, "Text with key blocks, or - for standard input")
        ->type_name("");
    CLI::App* exporting =
        Add("export", "Write the chosen keys as key text blocks", KeysAction::Export, "Key ring file");
    // Several IDs may follow the ring; the help shows -- so that an ID starting with a dash is not
    // taken for an option.
    exporting->add_option("KEYID", m_options.keyIds, "Key IDs to export (e.g. -- -0000A11C)")
        ->type_name("")
        ->required();
    exporting->add_option("-o,--output", m_options.output, "File to write (default or -: standard output)")
        ->type_name("FILE");
    exporting->add_flag("--force", m_options.force, "Replace the file of -o if it exists");
    Add("delete", "Delete the chosen keys from a key ring", KeysAction::Delete, "Key ring file")
        ->add_option("KEYID", m_options.keyIds, "Key IDs to delete (e.g. -- -0000A11C)")
        ->type_name("")
        ->required();
  }

  bool Chosen() const override { return m_command->parsed(); }

  std::optional<std::string> Check(CommonOptions& /*common*/) override {
    // Exactly one subcommand is parsed, so only its action is assigned.
    for (const auto& [command, action] : m_actions)
      if (command->parsed()) m_options.action = action;
    // A key ring is opened by name, so - is refused here for every action.
    if (m_options.ring == kStandardStream) return "a key ring cannot be read from standard input: name its file";
    if (m_options.action == KeysAction::Export && !m_options.output.empty() && m_options.output != kStandardStream &&
        !m_options.force) {
      // Only what surely exists is refused here; the file is created exclusively in any case.
      std::error_code ec;
      // symlink_status looks at the path itself, so a dangling link counts as existing; none means
      // the status could not be read, and that case is let through.
      const std::filesystem::file_type type = std::filesystem::symlink_status(m_options.output, ec).type();
      if (type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none)
        return Quoted(m_options.output) + " already exists: give --force to replace it";
    }
    return std::nullopt;
  }

  // Reports what standard input is used for, and only when importing from -.
  void StandardInputUses(std::vector<std::string>& uses) const override {
    if (m_options.action == KeysAction::Import && m_options.input == kStandardStream)
      uses.emplace_back("the key blocks");
  }

  void GivenKeyIds(std::vector<GivenKeyId>& ids) const override {
    // Each ID is passed on labelled KEYID, to be checked before the run.
    for (const std::string& id : m_options.keyIds) ids.push_back({"KEYID", id});
  }

  int Run(const CommonOptions& common) override { return RunKeys(common, m_options); }

 private:
  // Every subcommand takes RING into the shared field and is recorded with its action for Check.
  CLI::App* Add(const char* name, const char* description, KeysAction action, const char* ringHelp) {
    CLI::App* command = m_command->add_subcommand(name, description);
    command->add_option("RING", m_options.ring, ringHelp)->type_name("")->required();
    m_actions.emplace_back(command, action);
    return command;
  }

  CLI::App* m_command = nullptr;
  // Each subcommand with the action it stands for, searched by Check.
  std::vector<std::pair<CLI::App*, KeysAction>> m_actions;
  KeysOptions m_options;
};

}  // namespace

std::unique_ptr<Command> MakeKeysCommand() { return std::make_unique<KeysCommand>(); }

}  // namespace tamrel::cli
