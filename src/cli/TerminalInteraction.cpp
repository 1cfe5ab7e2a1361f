// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal's answers to the flows: questions and file dialogs here, the rest handed to the
// parts that do one job each.
#include "cli/TerminalInteraction.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "cli/ControllingTerminal.h"
#include "cli/Signals.h"
#include "cli/TerminalProgress.h"

namespace tamrel::cli {

TerminalInteraction::TerminalInteraction(PasswordOptions passwords, KeyOptions keys, OutputOptions output)
    : m_progressLine(output.progress && !output.quiet),
      m_report(output, m_progressLine),
      m_keyDialogs(std::move(passwords), std::move(keys), m_report, m_progressLine) {}

app::Button TerminalInteraction::AskOnTerminal(ControllingTerminal& terminal, const app::MessageRequest& request) {
  crypto::SecretString line;
  const ControllingTerminal::Answer answer =
      terminal.Ask(AsLines(request.text) + " [y]es, [n]o, [a]ll, [c]ancel: ", false, line);
  if (answer == ControllingTerminal::Answer::Interrupted || Interrupted()) return app::Button::Cancel;
  const char first =
      line.empty() ? 'n' : static_cast<char>(std::tolower(static_cast<unsigned char>(line.str().front())));
  if (answer != ControllingTerminal::Answer::Line || first == 'c') return app::Button::Cancel;
  if (first == 'y') return app::Button::Yes;
  if (first == 'a' && request.Offers(app::Button::All)) return app::Button::All;
  return app::Button::No;
}

app::Button TerminalInteraction::Message(const app::MessageRequest& request) {
  if (const std::optional<app::Button> shown = m_report.Show(request)) return *shown;
  // Questions. "OK to go on": running the command with its arguments was the OK.
  if (request.Offers(app::Button::Ok) && request.Offers(app::Button::Cancel)) return app::Button::Ok;
  if (request.Offers(app::Button::All)) {
    // An existing file under --overwrite ask (the run itself answers for all and none): asked
    // on the terminal, and kept where there is none.
    ControllingTerminal terminal;
    if (terminal.Usable()) return AskOnTerminal(terminal, request);
    if (!m_report.Output().quiet) m_report.ToStderr(AsLines(request.text + " Not overwritten."));
    return app::Button::No;
  }
  if (request.id == app::MessageId::VerifySignatureQuestion && !m_keyDialogs.Keys().noVerify) return app::Button::Yes;
  return request.Offers(app::Button::No) ? app::Button::No : app::Button::Cancel;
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
  return MakeByteProgress(m_progressLine, caption, m_report.CurrentFile());
}

bool TerminalInteraction::SetClipboardText(const std::string& /*text*/) { return false; }

std::optional<crypto::SecretString> TerminalInteraction::AskPassword(const container::PasswordRequest& request) {
  return m_keyDialogs.AskPassword(request);
}

bool TerminalInteraction::RunDecryptKeyDialog(container::DecryptKeyRequest& dialog) {
  return m_keyDialogs.RunDecryptKeyDialog(dialog);
}

container::DestinationReply TerminalInteraction::ChooseDestination(const std::string& directory) {
  // The command names its directory in the request, so the run never asks; a dialog the
  // options give no answer for is cancelled.
  return {false, directory};
}

void TerminalInteraction::RunKeySelectionDialog(keys::KeySelectionRequest& dialog) {
  m_keyDialogs.RunKeySelectionDialog(dialog);
}

}  // namespace tamrel::cli
