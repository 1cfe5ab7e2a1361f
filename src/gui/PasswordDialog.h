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

class TPW2Form : public FramedDialog {
  Q_OBJECT

 public:
  explicit TPW2Form(QWidget* parent = nullptr);

  // What a taken password leaves in the field.
  static constexpr const char* kPasswordTaken = "xxxxxxxxxxxxxxx";

  // Shows the dialog modally with the request's caption and case label; the typed password
  // on OK (the field then holds kPasswordTaken), nullopt on Cancel or Esc.
  std::optional<crypto::SecretString> Ask(const container::PasswordRequest& request);

 protected:
 private:
  void FormShow();
  void CheckBox1Click();

  QCheckBox* m_checkBox1 = nullptr;
  QLabel* m_csLabel = nullptr;
  QLineEdit* m_password = nullptr;
  QPushButton* m_okBtn = nullptr;
  QPushButton* m_cancelBtn = nullptr;
};

}  // namespace tamrel::gui
