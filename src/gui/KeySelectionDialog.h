// SPDX-License-Identifier: GPL-3.0-or-later
// The public key selection dialog (KeySelectionRequest): draws a keys::KeySelectionRequest (the key ring
// listed, its keys, the preselected one) and forwards the Key Ring and OK buttons to it.
#pragma once

#include <QDialog>

#include "gui/DialogFrame.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace tamrel::keys {
class KeySelectionRequest;
}

namespace tamrel::gui {

class KeySelectionDialog : public FramedDialog {
  Q_OBJECT

 public:
  explicit KeySelectionDialog(QWidget* parent = nullptr);

  // Shows the dialog modally over its request. It has no Cancel: however it is closed (OK,
  // Esc), the request's OK runs, so the key ID and the position handed back always name the
  // highlighted key of the key ring handed back.
  void Run(keys::KeySelectionRequest& request);

  void reject() override;

 protected:
 private:
  void Redraw();
  void onOkClicked();
  void onCancelClicked();

  keys::KeySelectionRequest* m_request = nullptr;  // while Run lasts
  QLabel* m_keyRingLabel = nullptr;
  QComboBox* m_keys = nullptr;
  QPushButton* m_keyRingButton = nullptr;
  QPushButton* m_okButton = nullptr;
  QPushButton* m_cancelButton = nullptr;  // CancelBtn: shown when the request names its way out
};

}  // namespace tamrel::gui
