// SPDX-License-Identifier: GPL-3.0-or-later
// The password dialog of a private-key container (PW2Form): collects one password and hands
// it back as a secret; what the password is worth is decided by session key recovery.
#pragma once

#include <QDialog>

#include <optional>
#include "gui/DialogFrame.h"

#include "container/ContainerDialogs.h"
#include "crypto/SecureWipe.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tamrel::gui {

// The text of a password field as a secret, without keeping an 8-bit copy behind.
crypto::SecretString TakeFieldSecret(const QLineEdit& field);
// Masks a password field with "*" for each character.
void UseAsteriskMask(QLineEdit& field);

class PasswordDialog : public FramedDialog {
  Q_OBJECT

 public:
  explicit PasswordDialog(QWidget* parent = nullptr);

  // What a taken password leaves in the field.
  static constexpr const char* kPasswordTaken = "xxxxxxxxxxxxxxx";

  // Shows the dialog modally with the request's caption and case label; the typed password
  // on OK (the field then holds kPasswordTaken), nullopt on Cancel or Esc.
  std::optional<crypto::SecretString> Ask(const container::PasswordRequest& request);

 protected:
 private:
  void Prepare();
  void onEchoAsterisksToggled();

  QCheckBox* m_echoAsterisks = nullptr;
  QLabel* m_caseLabel = nullptr;
  QLineEdit* m_password = nullptr;
  QPushButton* m_okButton = nullptr;
  QPushButton* m_cancelButton = nullptr;
};

}  // namespace tamrel::gui
