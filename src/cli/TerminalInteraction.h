// SPDX-License-Identifier: GPL-3.0-or-later
// The interaction interface and the container dialogs on a terminal: messages printed for the
// terminal (errors and warnings to standard error), questions answered from the
// options or asked only on a terminal, passwords and keys from the options, progress bars on
// standard error when it is a terminal, and Ctrl-C, SIGTERM and SIGHUP as the Cancel button. It
// decides nothing from what a message says: questions are told apart by their identity, and the
// commands compute their exit status from the flows' results.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Interaction.h"
#include "cli/ExitStatus.h"
#include "cli/PasswordSource.h"
#include "cli/ProgressLine.h"
#include "container/ContainerDialogs.h"
#include "keys/KeyRingDialogs.h"

namespace tamrel::cli {

class ControllingTerminal;

// What the options say about keys for public-key containers.
struct KeyOptions {
  std::string keyRing;                // --keyring; empty: the DefaultKeyRing setting
  std::string keyId;                  // --key; empty: a recipient whose key is in the ring
  std::vector<std::string> trustees;  // --trustee, in order
  // Signed containers: --verify-with RING:KEYID; empty: the default key settings.
  std::string verifyRing;
  std::string verifyKey;
  bool noVerify = false;  // --no-verify
};

// How much the tool says besides its data and errors.
struct OutputOptions {
  bool quiet = false;    // -q: errors only; no warnings, results or progress
  bool verbose = false;  // -v: each file's outcome as well
  bool progress = true;  // false with --no-progress
};

class TerminalInteraction : public app::Interaction, public container::ContainerDialogs, public keys::KeyDialogs {
 public:
  TerminalInteraction(PasswordOptions passwords, KeyOptions keys, OutputOptions output);

  const OutputOptions& Output() const { return m_output; }

  bool messagesToStderr = false;  // standard output carries a file's bytes or a JSON document
  // --stdout: a failed write of the bytes is told once, as the tool's write error at the end.
  bool dataOnStdout = false;
  std::optional<std::string> clipboard;  // armored text read from standard input
  std::vector<std::string> chosenFiles;  // what the file dialogs answer, in order
  // "n files decrypted." and "n keys exported." are kept back until ReleaseSuccessLine: they
  // may only follow the data.
  bool holdSuccessLine = false;
  void ReleaseSuccessLine();

  // The file a failure of this kind is about, as the user named it (for creating and writing
  // the outputs of a run, their directory). A failure of the system with an errno is then told
  // as "t3decrypt-cli: cannot open 'x.tmr': No such file or directory"; without a name, or
  // without an errno, the system's message is shown as it is.
  void NameFile(app::MessageId id, std::string path);

  // A failure of the tool itself, not a message of the system (an option that names a key the
  // container does not hold, a password that cannot be had, ...): printed, and kept so the
  // command's status can tell it from a Cancel the flow saw because of it.
  void Fail(app::Error error);
  const std::optional<app::Error>& Failure() const { return m_failure; }
  // A remark of the tool's own on standard error, after what the flow said (not a failure of its own).
  void Tell(const std::string& text);

  app::Button Message(const app::MessageRequest& request) override;
  app::FileDialogReply ChooseFile(const app::FileDialogRequest& request) override;
  std::unique_ptr<app::BigNumProgressWindow> ShowBigNumProgress(const std::string& caption,
                                                                const std::string& detail) override;
  std::unique_ptr<app::ByteProgressWindow> ShowByteProgress(const std::string& caption) override;
  std::optional<std::string> ClipboardText() override { return clipboard; }
  bool SetClipboardText(const std::string& text) override;

  std::optional<crypto::SecretString> AskPassword(const container::PasswordRequest& request) override;
  bool RunDecryptKeyDialog(container::DecryptKeyRequest& dialog) override;
  container::DestinationReply ChooseDestination(const std::string& directory) override;
  void RunKeySelectionDialog(keys::KeySelectionRequest& dialog) override;

 private:
  std::optional<crypto::SecretString> NextPassword(const std::string& prompt);
  app::Button AskOnTerminal(ControllingTerminal& terminal, const app::MessageRequest& request);
  // An error message as the terminal shows it.
  std::string ErrorText(app::MessageId id, const std::string& text, int systemError) const;
  // A result line: on standard output, or standard error when that carries data.
  void ShowResult(const std::string& text);

  PasswordSource m_passwords;
  KeyOptions m_keys;
  OutputOptions m_output;
  ProgressLine m_progressLine;
  std::map<app::MessageId, std::string> m_namedFiles;
  std::string m_currentFile;  // the file the byte progress window names
  std::optional<app::Error> m_failure;
  std::optional<std::string> m_heldSuccessLine;
  std::size_t m_keyDialogRuns = 0;
  std::size_t m_nextFile = 0;
  bool m_ringLoaded = false;
};

// A system text for the terminal: a "\r" after the end of a sentence starts a new line; one
// within a sentence only wrapped the text for a message box and becomes a space.
std::string AsLines(const std::string& text);

// A message as the terminal shows it: AsLines, and the few texts that speak of the desktop
// program's windows said for the terminal.
std::string TerminalText(app::MessageId id, const std::string& text);

}  // namespace tamrel::cli
