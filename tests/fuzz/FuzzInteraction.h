// SPDX-License-Identifier: GPL-3.0-or-later
// The user of the flow targets, who answers everything and never cancels: the first button of
// every message (OK, Yes), the file the target named for each file dialog, the container
// password the target chose, the decrypt key dialog filled with the fixed key ring's key that
// matches the entry in turn and its password, the signer's key in the key selection dialog,
// and the destination the target chose. Messages are counted, not checked (with
// TAMREL_FUZZ_VERBOSE set they are printed): what a target asserts is its own business.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/Interaction.h"
#include "container/ContainerDialogs.h"
#include "keys/KeyRingDialogs.h"

namespace tamrel::fuzz {

class FuzzInteraction : public app::Interaction, public container::ContainerDialogs, public keys::KeyDialogs {
 public:
  // What the target chose.
  std::string password;                      // for private-key containers
  bool trusteeDecryption = false;            // the decrypt key dialog's second button
  std::map<std::string, std::string> files;  // file dialog title -> path; others are cancelled
  std::string destination;                   // the destination directory dialog's answer
  std::optional<std::string> clipboard;

  std::size_t messages = 0;

  app::Button Message(const app::MessageRequest& request) override;
  app::FileDialogReply ChooseFile(const app::FileDialogRequest& request) override;
  std::unique_ptr<app::BigNumProgressWindow> ShowBigNumProgress(const std::string& caption,
                                                                const std::string& detail) override;
  std::unique_ptr<app::ByteProgressWindow> ShowByteProgress(const std::string& caption) override;
  std::optional<std::string> ClipboardText() override { return clipboard; }
  bool SetClipboardText(const std::string& text) override;

  std::optional<crypto::SecretString> AskPassword(const container::PasswordRequest& request) override;
  bool RunDecryptKeyDialog(container::DecryptKeyRequest& request) override;
  container::DestinationReply ChooseDestination(const std::string& directory) override;

  void RunKeySelectionDialog(keys::KeySelectionRequest& request) override;

 private:
  int m_keyDialogShowings = 0;
};

}  // namespace tamrel::fuzz
