// SPDX-License-Identifier: GPL-3.0-or-later
// The decrypt key dialog (PW3Form): draws a container::DecryptKeyRequest (the user's key ring
// and key, the password, the recipient and trustee entries) and forwards every event to it.
#pragma once

#include <QDialog>

#include <QPointer>
#include <string>
#include <vector>
#include "gui/DialogFrame.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tamrel::container {
class DecryptKeyRequest;
}

namespace tamrel::gui {

class DecryptKeyDialog : public FramedDialog {
  Q_OBJECT

 public:
  explicit DecryptKeyDialog(QWidget* parent = nullptr);
  ~DecryptKeyDialog() override;

  // Shows the dialog modally over its logic; true when a Decrypt button's checks passed.
  // The password field never keeps the typed text once the dialog has closed.
  bool Run(container::DecryptKeyRequest& request);

 protected:
  void done(int result) override;

 private:
  QPushButton* Button(const char* name, const QString& text, QWidget* parent);
  // Draws the logic's state; the password field is left alone.
  void Refresh();
  void DrawList(QComboBox& combo, const std::vector<std::string>& items, int itemIndex);
  void DrawDefaultButton();
  void FocusChanged(QWidget* old, QWidget* now);
  void onDecryptClicked(bool trustee);

  container::DecryptKeyRequest* m_request = nullptr;  // while Run lasts
  QPointer<QWidget> m_lastFocus;                      // the last focus inside this dialog
  QMetaObject::Connection m_focusWatch;

  QComboBox* m_publicKeys = nullptr;
  QLabel* m_keyRingLabel = nullptr;
  QPushButton* m_keyRingButton = nullptr;
  QLineEdit* m_password = nullptr;
  QCheckBox* m_echoAsterisks = nullptr;
  QPushButton* m_cancelButton = nullptr;
  QGroupBox* m_recipientGroup = nullptr;
  QLabel* m_recipientsLabel = nullptr;
  QComboBox* m_recipientList = nullptr;
  QPushButton* m_recipientDecryptButton = nullptr;
  QGroupBox* m_trusteeGroup = nullptr;
  QLabel* m_trusteesLabel = nullptr;
  QComboBox* m_trusteeList = nullptr;
  QPushButton* m_trusteeDecryptButton = nullptr;
};

}  // namespace tamrel::gui
