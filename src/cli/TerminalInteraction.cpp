// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal's answers to the flows: messages, questions, passwords, keys and progress.
#include "cli/TerminalInteraction.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "app/ReadOnlyFile.h"
#include "app/StopRequest.h"
#include "cli/ControllingTerminal.h"
#include "cli/Diagnostics.h"
#include "cli/Signals.h"
#include "cli/StandardOutput.h"
#include "cli/TerminalProgress.h"
#include "container/DecryptKeyRequest.h"
#include "keys/KeyId.h"
#include "keys/KeySelectionRequest.h"

namespace tamrel::cli {

namespace {

bool HasButton(const app::MessageRequest& request, app::Button button) {
  return std::find(request.buttons.begin(), request.buttons.end(), button) != request.buttons.end();
}

// What failed, for the failures of the system that are about one file. inDirectory: the name
// given is a directory, and the file is the one being worked on in it.
struct FileFailure {
  app::MessageId id;
  const char* what;
  bool inDirectory;
};
constexpr FileFailure kFileFailures[] = {
    {app::MessageId::ContainerOpenFailed, "cannot open", false},
    {app::MessageId::KeyRingOpenFailed, "cannot open", false},
    {app::MessageId::TextFileOpenFailed, "cannot open", false},
    {app::MessageId::DocumentOpenFailed, "cannot open", false},
    {app::MessageId::OutputCreateFailed, "cannot create", true},
    {app::MessageId::WriteFailed, "cannot write", true},
    {app::MessageId::TemporaryFileFailed, "cannot write a temporary file in", false},
};

// The first of the keys the pattern matches; -1 when none does.
int FindKey(const std::vector<keys::KeyId>& ids, const keys::KeyIdPattern& wanted) {
  for (std::size_t i = 0; i < ids.size(); ++i)
    if (wanted.Matches(ids[i])) return static_cast<int>(i);
  return -1;
}

int FindKey(const std::vector<keys::KeyId>& ids, const keys::KeyId& wanted) {
  const auto found = std::find(ids.begin(), ids.end(), wanted);
  return found == ids.end() ? -1 : static_cast<int>(found - ids.begin());
}

}  // namespace

std::string AsLines(const std::string& text) {
  std::string out = text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] != '\r') continue;
    const bool sentenceEnds = i > 0 && (out[i - 1] == '.' || out[i - 1] == '?' || out[i - 1] == '!');
    out[i] = sentenceEnds ? '\n' : ' ';
  }
  return out;
}

std::string TerminalText(app::MessageId id, const std::string& text) {
  switch (id) {
    case app::MessageId::OnlyOneFileForText:  // --stdout takes the editor's and clipboard's place
      return "Only 1 file at a time can be decrypted to standard output.";
    case app::MessageId::KeysCopiedToEditor: {  // the key blocks went to the output, not an editor
      const std::string_view editor = " copied to editor.";
      if (text.ends_with(editor)) return text.substr(0, text.size() - editor.size()) + " exported.";
      break;
    }
    default:
      break;
  }
  return AsLines(text);
}

TerminalInteraction::TerminalInteraction(PasswordOptions passwords, KeyOptions keys, OutputOptions output)
    : m_passwords(std::move(passwords)),
      m_keys(std::move(keys)),
      m_output(output),
      m_progressLine(output.progress && !output.quiet) {
  // Keeping a pipe's input fails for a reason of the temporary directory, not of the input.
  NameFile(app::MessageId::TemporaryFileFailed, app::ReadOnlyFile::TemporaryDirectory());
}

void TerminalInteraction::NameFile(app::MessageId id, std::string path) { m_namedFiles[id] = std::move(path); }

std::string TerminalInteraction::ErrorText(app::MessageId id, const std::string& text, int systemError) const {
  const auto named = m_namedFiles.find(id);
  if (systemError == 0 || named == m_namedFiles.end()) return TerminalText(id, text);
  for (const FileFailure& failure : kFileFailures) {
    if (failure.id != id || (failure.inDirectory && m_currentFile.empty())) continue;
    std::string path = named->second;
    if (failure.inDirectory)
      path = path == "." ? m_currentFile : (std::filesystem::path(path) / m_currentFile).string();
    return Diagnostic(std::string(failure.what) + " " + Quoted(path) + ": " + std::strerror(systemError));
  }
  return TerminalText(id, text);
}

void TerminalInteraction::Fail(app::Error error) {
  m_progressLine.Clear();
  // The tool's own failures carry its name; the system's messages are shown as they are.
  const std::string text = error.id == app::MessageId::Unspecified
                               ? Diagnostic(error.message)
                               : ErrorText(error.id, error.message, error.systemError);
  std::fprintf(stderr, "%s\n", text.c_str());
  if (!m_failure) m_failure = std::move(error);
}

void TerminalInteraction::Tell(const std::string& text) {
  m_progressLine.Clear();
  std::fprintf(stderr, "%s\n", Diagnostic(text).c_str());
}

void TerminalInteraction::ShowResult(const std::string& text) {
  if (m_output.quiet) return;
  m_progressLine.Clear();
  if (messagesToStderr)
    std::fprintf(stderr, "%s\n", AsLines(text).c_str());
  else
    WriteOut(AsLines(text) + '\n');
}

void TerminalInteraction::ReleaseSuccessLine() {
  if (m_heldSuccessLine) ShowResult(*m_heldSuccessLine);
  m_heldSuccessLine.reset();
}

app::Button TerminalInteraction::AskOnTerminal(ControllingTerminal& terminal, const app::MessageRequest& request) {
  crypto::SecretString line;
  const ControllingTerminal::Answer answer =
      terminal.Ask(AsLines(request.text) + " [y]es, [n]o, [a]ll, [c]ancel: ", false, line);
  if (answer == ControllingTerminal::Answer::Interrupted || Interrupted()) return app::Button::Cancel;
  const char first =
      line.empty() ? 'n' : static_cast<char>(std::tolower(static_cast<unsigned char>(line.str().front())));
  if (answer != ControllingTerminal::Answer::Line || first == 'c') return app::Button::Cancel;
  if (first == 'y') return app::Button::Yes;
  if (first == 'a' && HasButton(request, app::Button::All)) return app::Button::All;
  return app::Button::No;
}

app::Button TerminalInteraction::Message(const app::MessageRequest& request) {
  m_progressLine.Clear();  // a message or question starts on a line of its own
  switch (request.kind) {
    case app::MessageKind::Error:
      if (dataOnStdout && request.id == app::MessageId::WriteFailed) return request.buttons.front();
      // A read that gave up for a stop signal: the stop is told once, at the end.
      if (Interrupted() && request.systemError == EINTR) return request.buttons.front();
      std::fprintf(stderr, "%s\n", ErrorText(request.id, request.text, request.systemError).c_str());
      return request.buttons.front();
    case app::MessageKind::Warning:
      // A CRC-32 failure is a warning in a window, but a failed check for the exit status.
      if (!m_output.quiet || request.id == app::MessageId::CrcFailure)
        std::fprintf(stderr, "%s\n", TerminalText(request.id, request.text).c_str());
      return request.buttons.front();
    case app::MessageKind::Information:
    case app::MessageKind::Confirmation:
      break;
  }
  // "OK to go on" questions: running the command with its arguments was the OK.
  if (HasButton(request, app::Button::Ok) && HasButton(request, app::Button::Cancel)) return app::Button::Ok;
  if (request.kind == app::MessageKind::Information) {
    if (holdSuccessLine &&
        (request.id == app::MessageId::FilesDecrypted || request.id == app::MessageId::KeysCopiedToEditor))
      m_heldSuccessLine = TerminalText(request.id, request.text);
    else
      ShowResult(TerminalText(request.id, request.text));
    return request.buttons.front();
  }
  if (HasButton(request, app::Button::All)) {
    // An existing file under --overwrite ask (the run itself answers for all and none): asked
    // on the terminal, and kept where there is none.
    ControllingTerminal terminal;
    if (terminal.Usable()) return AskOnTerminal(terminal, request);
    if (!m_output.quiet) std::fprintf(stderr, "%s\n", AsLines(request.text + " Not overwritten.").c_str());
    return app::Button::No;
  }
  if (request.id == app::MessageId::VerifySignatureQuestion && !m_keys.noVerify) return app::Button::Yes;
  return HasButton(request, app::Button::No) ? app::Button::No : app::Button::Cancel;
}

app::FileDialogReply TerminalInteraction::ChooseFile(const app::FileDialogRequest& request) {
  // A dialog the options give no answer for is cancelled.
  app::FileDialogReply reply;
  reply.directory = request.initialDirectory;
  if (m_nextFile < chosenFiles.size()) {
    reply.path = chosenFiles[m_nextFile++];
    reply.directory = std::filesystem::path(*reply.path).parent_path().string();
  }
  return reply;
}

std::unique_ptr<app::BigNumProgressWindow> TerminalInteraction::ShowBigNumProgress(const std::string& caption,
                                                                                   const std::string& detail) {
  return MakeBigNumProgress(m_progressLine, caption, detail);
}

std::unique_ptr<app::ByteProgressWindow> TerminalInteraction::ShowByteProgress(const std::string& caption) {
  return MakeByteProgress(m_progressLine, caption, m_currentFile);
}

bool TerminalInteraction::SetClipboardText(const std::string& /*text*/) { return false; }

std::optional<crypto::SecretString> TerminalInteraction::NextPassword(const std::string& prompt) {
  m_progressLine.Clear();
  std::optional<crypto::SecretString> password = m_passwords.Next(prompt);
  if (!password && !m_passwords.Interrupted())
    Fail(app::Error::Make(app::ErrorCode::BadArgument, m_passwords.Failure()));
  return password;
}

std::optional<crypto::SecretString> TerminalInteraction::AskPassword(const container::PasswordRequest& request) {
  return NextPassword("Password for " + request.caption + " (" + request.caseLabel + ")");
}

bool TerminalInteraction::RunDecryptKeyDialog(container::DecryptKeyRequest& dialog) {
  const bool trustee = !m_keys.trustees.empty();
  ++m_keyDialogRuns;
  // The flow asks again after a damaged key; the options have no other answer.
  if (m_keyDialogRuns > (trustee ? m_keys.trustees.size() : 1)) return false;
  if (!m_ringLoaded && !m_keys.keyRing.empty()) {
    if (!dialog.LoadKeyRing(m_keys.keyRing)) return false;
    m_ringLoaded = true;
  }
  dialog.Prepare();
  if (dialog.keyRing.empty()) {
    Fail(app::Error::Make(app::ErrorCode::BadArgument, "no key ring: use --keyring or set DefaultKeyRing"));
    return false;
  }
  // The keys of the ring, line by line: a ring that cannot be read has no keys to offer, and
  // the dialog has told why.
  const std::vector<keys::KeyId>& ringIds = dialog.publicKeyIds;
  container::DropDownList& entries = trustee ? dialog.trusteeList : dialog.recipientList;
  const std::vector<keys::KeyId>& entryIds = trustee ? dialog.trusteeIds : dialog.recipientIds;
  const std::string& typed = trustee ? m_keys.trustees[m_keyDialogRuns - 1] : m_keys.keyId;
  int entry = -1;
  if (!typed.empty()) {
    // The options' key IDs were checked before the run.
    if (const std::optional<keys::KeyIdPattern> wanted = keys::KeyIdPattern::Parse(typed))
      entry = FindKey(entryIds, *wanted);
  } else if (entries.HasSelection() && FindKey(ringIds, entryIds[static_cast<std::size_t>(entries.itemIndex)]) >= 0) {
    entry = entries.itemIndex;  // the preferred entry (DefaultKeyID), whose key is in the ring
  } else {
    for (std::size_t i = 0; i < entryIds.size() && entry < 0; ++i)
      if (FindKey(ringIds, entryIds[i]) >= 0) entry = static_cast<int>(i);
    if (entry < 0) entry = entries.HasSelection() ? entries.itemIndex : -1;
  }
  if (entry < 0) {
    const std::string named = typed.empty() ? entries.Selected() : typed;
    Fail(
        app::Error::Make(app::ErrorCode::KeyMismatch,
                         "key " + named + " is not " + (trustee ? "a trustee" : "a recipient") + " of this container"));
    return false;
  }
  entries.itemIndex = entry;
  const int line = FindKey(ringIds, entryIds[static_cast<std::size_t>(entry)]);
  if (line >= 0) dialog.publicKeys.itemIndex = line;

  std::optional<crypto::SecretString> password = NextPassword("Password for key " + entries.Selected());
  if (!password) return false;
  dialog.password = std::move(*password);
  return trustee ? dialog.DecryptAsTrustee() : dialog.DecryptAsRecipient();
}

container::DestinationReply TerminalInteraction::ChooseDestination(const std::string& directory) {
  // The command names its directory in the request, so the run never asks; a dialog the
  // options give no answer for is cancelled.
  return {false, directory};
}

void TerminalInteraction::RunKeySelectionDialog(keys::KeySelectionRequest& dialog) {
  if (!m_keys.verifyRing.empty()) dialog.SelectKeyRing = m_keys.verifyRing;
  const std::string wanted = m_keys.verifyKey.empty() ? dialog.SelectKeyID : m_keys.verifyKey;
  dialog.Prepare();
  if (dialog.SelectKeyRing.empty() || wanted.empty()) {
    Fail(app::Error::Make(app::ErrorCode::BadArgument,
                          "no signer's key: use --verify-with RING:KEYID, set the default key, or give --no-verify"));
    dialog.itemIndex = -1;
  } else {
    dialog.itemIndex = -1;
    // The last key that matches, as the dialog preselects the last equal one.
    if (const std::optional<keys::KeyIdPattern> pattern = keys::KeyIdPattern::Parse(wanted))
      for (std::size_t i = 0; i < dialog.ids.size(); ++i)
        if (pattern->Matches(dialog.ids[i])) dialog.itemIndex = static_cast<int>(i);
    if (dialog.itemIndex < 0 && !dialog.lines.empty())
      Fail(app::Error::Make(
          app::ErrorCode::UnknownKey,
          "key " + wanted + " is not in " + Quoted(std::filesystem::path(dialog.SelectKeyRing).filename().string())));
  }
  dialog.Accept();
}

}  // namespace tamrel::cli
