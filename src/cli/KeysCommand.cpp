// SPDX-License-Identifier: GPL-3.0-or-later
// The keys commands over the Keys page logic, with its messages.
#include "cli/KeysCommand.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/PrintableText.h"
#include "app/ReadOnlyFile.h"
#include "app/StopRequest.h"
#include "app/TextFile.h"
#include "app/WriteBuffer.h"
#include "cli/KeysList.h"
#include "cli/StandardOutput.h"
#include "cli/UsageCheck.h"
#include "keys/KeyRingFile.h"
#include "keys/KeyRingFlow.h"

namespace tamrel::cli {

namespace {

// Selects the listed keys; error for a key ID not in the ring.
app::Status SelectKeys(keys::KeyRingFlow& page, TerminalInteraction& ui, const std::vector<std::string>& ids) {
  page.selected.assign(page.lines.size(), false);
  for (const std::string& id : ids) {
    bool found = false;
    for (std::size_t i = 0; i < page.lines.size(); ++i) {
      if (SameKeyId(page.lines[i].substr(0, page.lines[i].find(' ')), id)) {
        page.selected[i] = true;
        found = true;
      }
    }
    if (!found) {
      app::Error missing =
          app::Error::Make(app::ErrorCode::UnknownKey, "key " + id + " is not in " + Quoted(page.keyRingFileName));
      ui.Fail(missing);
      return missing;
    }
  }
  page.SelectionChanged();
  return app::Ok();
}

// Key blocks are read as the editor reads a text file, so both find the same lines, within the
// limits of the editor's text whatever the source. Error: why the text was not read (shown).
app::Status ReadInput(const std::string& input, app::TextBuffer& editor, TerminalInteraction& ui) {
  const bool standardInput = input == kStandardStream;
  const std::string name = standardInput ? std::string(kStandardInputName) : Quoted(input);
  app::TextFile file;
  app::FileResult read = standardInput ? file.Attach(STDIN_FILENO) : file.Open(input);
  if (read.Ok()) read = editor.Load(file, app::kTextInMemory);
  if (read.Ok()) return app::Ok();
  const auto fail = [&](app::Error error) {
    ui.Fail(error);
    return error;
  };
  switch (read.error) {
    case app::FileError::Open:
      return fail(
          app::Error::Make(app::ErrorCode::Io, "cannot open " + name + ": " + read.systemText, read.systemError));
    case app::FileError::TooLarge:
      return fail(app::Error::Make(
          app::ErrorCode::LimitExceeded,
          "cannot read " + name + ": more than " + std::to_string(app::kTextInMemory.bytes) + " bytes of text"));
    case app::FileError::TooManyLines:
      return fail(app::Error::Make(
          app::ErrorCode::LimitExceeded,
          "cannot read " + name + ": more than " + std::to_string(app::kTextInMemory.lines) + " lines"));
    case app::FileError::Keep:
      return fail(app::ReadOnlyFile::TemporaryFileError(read.systemError));
    default:
      break;
  }
  // A read that gave up for a stop signal: the stop is told at the end.
  if (app::ReadFailureCode(read.systemError) == app::ErrorCode::Cancelled) return app::Error::Cancel();
  return fail(app::Error::Make(app::ErrorCode::Io, "cannot read " + name + ": " + read.systemText, read.systemError));
}

// Writes text as the file at path: a new file, or with replace an existing one (never through a
// link). 0, or the errno of what failed.
int WriteNewFile(const std::string& path, const std::string& text, bool replace) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (replace ? O_TRUNC : O_EXCL), 0666);
  if (fd < 0) return errno;
  int error = app::WriteAll(fd, text.data(), text.size());
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

int ImportStatus(const keys::ImportOutcome& outcome) {
  int status = outcome.stop ? ExitStatusFor(outcome.stop->code) : kExitOk;
  if (outcome.cancelled) status = WorseStatus(status, kExitInterrupted);
  for (const keys::RefusedKey& refused : outcome.refused)
    status = WorseStatus(status, ExitStatusFor(refused.reason.code));
  return status;
}

}  // namespace

int RunKeys(const CommonOptions& options, const KeysOptions& k) {
  app::SettingsState settings = LoadSettings(options.settingsFile);
  TerminalInteraction ui(options.passwords, options.keys, options.output);
  ui.messagesToStderr = k.json;
  ui.NameFile(app::MessageId::KeyRingOpenFailed, k.ring);
  app::TextBuffer editor;
  keys::KeyRingFlow page(settings, ui, editor);
  keys::LockWait wait;
  wait.cancelled = [] { return Interrupted(); };
  wait.waiting = [&] { ui.Tell(Quoted(k.ring) + " is being changed by another program: waiting for it"); };
  page.SetLockWait(wait);
  std::error_code ec;
  ui.chosenFiles = {std::filesystem::absolute(k.ring, ec).string()};
  auto failed = [&](const app::Error& error) { return ExitStatusFor(error.code); };

  if (k.action == KeysAction::Create) {
    // Decided at the moment the key ring is made, so one made meanwhile is not replaced either.
    if (app::Status created = keys::CreateKeyRing(ui.chosenFiles.front(), k.force, wait); !created) {
      if (created.error().systemError == EEXIST) {
        app::Error exists = app::Error::Make(app::ErrorCode::BadArgument,
                                             Quoted(k.ring) + " already exists: give --force to replace it");
        ui.Fail(exists);
        return failed(exists);
      }
      if (created.error().code != app::ErrorCode::Cancelled) ui.ShowError(created.error());
      return failed(created.error());
    }
    if (app::Status opened = page.OpenKeyRing(); !opened) return failed(opened.error());
    WriteOut(page.keyRingLabel + '\n');
    return kExitOk;
  }
  if (k.action == KeysAction::List) return ListKeyRing(settings, ui, ui.chosenFiles.front(), k.json);
  if (app::Status opened = page.OpenKeyRing(); !opened) return failed(opened.error());
  switch (k.action) {
    case KeysAction::List:
      break;
    case KeysAction::Import: {
      if (app::Status read = ReadInput(k.input, editor, ui); !read) return failed(read.error());
      return ImportStatus(page.ImportKeys());
    }
    case KeysAction::Export: {
      if (app::Status chosen = SelectKeys(page, ui, k.keyIds); !chosen) return failed(chosen.error());
      const bool toStandardOutput = k.output.empty() || k.output == kStandardStream;
      ui.messagesToStderr = toStandardOutput;
      ui.holdSuccessLine = true;  // "n keys exported." only once they are
      const keys::ExportOutcome outcome = page.ExportKeys();
      const std::string blocks = editor.Text("\n") + (editor.Text("\n").empty() ? "" : "\n");
      if (toStandardOutput) {
        if (WriteOut(blocks) && StandardOutputOk()) ui.ReleaseSuccessLine();
      } else if (const int error = WriteNewFile(k.output, blocks, k.force); error != 0) {
        app::Error unwritable = app::Error::Make(
            app::ErrorCode::Io, "cannot write " + Quoted(k.output) + ": " + std::strerror(error), error);
        ui.Fail(unwritable);
        return failed(unwritable);
      } else {
        ui.ReleaseSuccessLine();
      }
      if (outcome.stop) return ExitStatusFor(outcome.stop->code);
      return outcome.refused.empty() ? kExitOk : kExitBadInput;
    }
    case KeysAction::Delete: {
      if (app::Status chosen = SelectKeys(page, ui, k.keyIds); !chosen) return failed(chosen.error());
      const app::Result<std::size_t> deleted = page.DeleteSelectedKeys();
      WriteOut(page.keyRingLabel + '\n');
      return deleted ? kExitOk : ExitStatusFor(deleted.error().code);
    }
    case KeysAction::Create:
      break;
  }
  return kExitOk;
}

}  // namespace tamrel::cli
