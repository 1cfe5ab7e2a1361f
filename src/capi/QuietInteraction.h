// SPDX-License-Identifier: GPL-3.0-or-later
// QuietInteraction: the interaction interface for a program that supplies everything as values:
// nothing is shown or asked. Errors are kept (the last one shown says why a flow stopped),
// questions get their cautious answer unless the caller's call is the answer, the password and
// decrypt key dialogs return what the caller handed in (once), the key selection dialog picks
// the key the caller named, and no progress window is ever cancelled.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/Interaction.h"
#include "container/ContainerDialogs.h"
#include "crypto/SecureWipe.h"
#include "keys/KeyId.h"
#include "keys/KeyRingDialogs.h"

namespace tamrel::capi {

// One filling of the decrypt key dialog: the key ring, the entry (0-based, in the recipient or
// trustee list) and the password of its key.
struct KeyAnswer {
  std::string keyRing;
  bool trustee = false;
  std::size_t entry = 0;
  crypto::SecretString password;
};

class QuietInteraction : public app::Interaction, public container::ContainerDialogs, public keys::KeyDialogs {
 public:
  // The password the next password dialog returns; taken by that dialog.
  void SupplyPassword(crypto::SecretString password) { m_password = std::move(password); }
  void ForgetPassword() { m_password.reset(); }
  // The decrypt key dialog's next showings, one answer each; beyond them it is cancelled.
  void SupplyKeyAnswer(KeyAnswer answer) { m_keyAnswers.push_back(std::move(answer)); }
  void ForgetKeyAnswers() { m_keyAnswers.clear(); }
  // The key the key selection dialog picks: the last of the ring with this identity.
  void SupplyKeySelection(std::string keyRing, keys::KeyId key) { m_selection = {std::move(keyRing), key}; }
  void ForgetKeySelection() { m_selection.reset(); }
  // A question of this identity is answered Yes (or OK): the caller's call asked for it.
  void Accept(app::MessageId id) { m_accepted.insert(id); }
  void ForgetAccepted() { m_accepted.clear(); }

  // The last error or warning a flow showed, with its code unknown to the interface.
  const std::optional<app::MessageRequest>& LastShown() const { return m_lastShown; }
  void ForgetShown() { m_lastShown.reset(); }

  app::Button Message(const app::MessageRequest& request) override;
  app::FileDialogReply ChooseFile(const app::FileDialogRequest& request) override;
  std::unique_ptr<app::BigNumProgressWindow> ShowBigNumProgress(const std::string& caption,
                                                                const std::string& detail) override;
  std::unique_ptr<app::ByteProgressWindow> ShowByteProgress(const std::string& caption) override;
  std::optional<std::string> ClipboardText() override { return std::nullopt; }
  bool SetClipboardText(const std::string& /*text*/) override { return false; }

  std::optional<crypto::SecretString> AskPassword(const container::PasswordRequest& request) override;
  bool RunDecryptKeyDialog(container::DecryptKeyRequest& dialog) override;
  container::DestinationReply ChooseDestination(const std::string& directory) override;
  void RunKeySelectionDialog(keys::KeySelectionRequest& dialog) override;

 private:
  struct Selection {
    std::string keyRing;
    keys::KeyId key;
  };
  std::optional<crypto::SecretString> m_password;
  std::deque<KeyAnswer> m_keyAnswers;
  std::optional<Selection> m_selection;
  std::set<app::MessageId> m_accepted;
  std::optional<app::MessageRequest> m_lastShown;
};

}  // namespace tamrel::capi
