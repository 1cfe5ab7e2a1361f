// SPDX-License-Identifier: GPL-3.0-or-later
// The interaction interfaces on a terminal, put together from parts with one job each: what is
// said (TerminalReport), the password and key dialogs answered from the options
// (OptionKeyDialogs), and the progress line. What is left here are the questions: answered from
// the options, or asked only on a terminal, with Ctrl-C, SIGTERM and SIGHUP as the Cancel
// button. The commands compute their exit status from the flows' results.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Interaction.h"
#include "cli/OptionKeyDialogs.h"
#include "cli/PasswordSource.h"
#include "cli/ProgressLine.h"
#include "cli/TerminalReport.h"
#include "container/ContainerDialogs.h"
#include "keys/KeyRingDialogs.h"

namespace tamrel::cli {

class ControllingTerminal;

class TerminalInteraction : public app::Interaction, public container::ContainerDialogs, public keys::KeyDialogs {
 public:
  TerminalInteraction(PasswordOptions passwords, KeyOptions keys, OutputOptions output);

  TerminalReport& Report() { return m_report; }
  const TerminalReport& Report() const { return m_report; }

  std::optional<std::string> clipboard;  // armored text read from standard input
  std::vector<std::string> chosenFiles;  // what the file dialogs answer, in order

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
  app::Button AskOnTerminal(ControllingTerminal& terminal, const app::MessageRequest& request);

  ProgressLine m_progressLine;
  TerminalReport m_report;
  OptionKeyDialogs m_keyDialogs;
  std::size_t m_nextFile = 0;
};

}  // namespace tamrel::cli
