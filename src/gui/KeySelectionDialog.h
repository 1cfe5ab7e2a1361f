// SPDX-License-Identifier: GPL-3.0-or-later
// The public key selection dialog (PubKeySelect): draws a keys::PubKeySelect (the key ring
// listed, its keys, the preselected one) and forwards the Key Ring and OK buttons to it.
#pragma once

#include <QDialog>

#include "gui/DialogFrame.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace tamrel::keys {
class PubKeySelect;
}

namespace tamrel::gui {

class TPubKeySelect : public FramedDialog {
  Q_OBJECT

 public:
  explicit TPubKeySelect(QWidget* parent = nullptr);

  // Shows the dialog modally over its logic. It has no Cancel: however it is closed (OK,
  // Esc), the logic's OK runs, so the key ID and the position handed back always name the
  // highlighted key of the key ring handed back.
  void Run(keys::PubKeySelect& logic);

  void reject() override;

 protected:
 private:
  void Redraw();
  void BitBtn2Click();

  keys::PubKeySelect* m_logic = nullptr;  // while Run lasts
  QLabel* m_label1 = nullptr;
  QComboBox* m_keyRingCB = nullptr;
  QPushButton* m_bitBtn1 = nullptr;
  QPushButton* m_bitBtn2 = nullptr;
};

}  // namespace tamrel::gui
