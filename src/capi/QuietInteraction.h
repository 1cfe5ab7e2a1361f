// SPDX-License-Identifier: GPL-3.0-or-later
// QuietInteraction: the interaction interface for a program that supplies everything as values:
// nothing is shown or asked. Errors are kept (the last one shown says why a flow stopped),
// questions get their cautious answer, the password dialog returns the password the caller
// handed in (once), and no progress window is ever cancelled.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/Interaction.h"
#include "container/ContainerDialogs.h"
#include "crypto/SecureWipe.h"

namespace tamrel::capi {

class QuietInteraction : public app::Interaction, public container::ContainerDialogs {
 public:
  // The password the next password dialog returns; taken by that dialog.
  void SupplyPassword(crypto::SecretString password) { m_password = std::move(password); }
  void ForgetPassword() { m_password.reset(); }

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
  bool RunDecryptKeyDialog(container::DecryptKeyRequest& request) override;
  container::DestinationReply ChooseDestination(const std::string& directory) override;

 private:
  std::optional<crypto::SecretString> m_password;
  std::optional<app::MessageRequest> m_lastShown;
};

}  // namespace tamrel::capi
