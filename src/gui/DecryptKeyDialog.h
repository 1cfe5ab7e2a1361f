// SPDX-License-Identifier: GPL-3.0-or-later
// The decrypt key dialog (PW3Form): draws a container::DecryptKeyDialog (the user's key ring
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
class DecryptKeyDialog;
}

namespace tamrel::gui {

class TPW3Form : public FramedDialog {
  Q_OBJECT

 public:
  explicit TPW3Form(QWidget* parent = nullptr);
  ~TPW3Form() override;

  // Shows the dialog modally over its logic; true when a Decrypt button's checks passed.
  // The password field never keeps the typed text once the dialog has closed.
  bool Run(container::DecryptKeyDialog& dialog);

 protected:
  void done(int result) override;

 private:
  QPushButton* Button(const char* name, const QString& text, QWidget* parent);
  // Draws the logic's state; the password field is left alone.
  void Refresh();
  void DrawList(QComboBox& combo, const std::vector<std::string>& items, int itemIndex);
  void DrawDefaultButton();
  void FocusChanged(QWidget* old, QWidget* now);
  void DecryptBtnClick(bool trustee);

  container::DecryptKeyDialog* m_dialog = nullptr;  // while Run lasts
  QPointer<QWidget> m_lastFocus;                    // the last focus inside this dialog
  QMetaObject::Connection m_focusWatch;

  QComboBox* m_pubKeyCB = nullptr;
  QLabel* m_panel1 = nullptr;
  QPushButton* m_krBtn = nullptr;
  QLineEdit* m_password = nullptr;
  QCheckBox* m_checkBox1 = nullptr;
  QPushButton* m_cancelBtn = nullptr;
  QGroupBox* m_recipientGroup = nullptr;
  QLabel* m_rLabel = nullptr;
  QComboBox* m_keyIDCB = nullptr;
  QPushButton* m_decrypt1Btn = nullptr;
  QGroupBox* m_trusteeGroup = nullptr;
  QLabel* m_trLabel = nullptr;
  QComboBox* m_trustIDCB = nullptr;
  QPushButton* m_decrypt2Btn = nullptr;
};

}  // namespace tamrel::gui
