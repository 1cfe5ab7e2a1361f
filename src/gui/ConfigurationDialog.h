// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration dialog (ConfigForm): draws a keys::Configuration (the two start-up
// options and the default public key) and forwards its buttons to it.
#pragma once

#include <QDialog>

#include "gui/DialogFrame.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace tamrel::keys {
class Configuration;
}

namespace tamrel::gui {

class TConfigForm : public FramedDialog {
  Q_OBJECT

 public:
  TConfigForm(keys::Configuration& logic, QWidget* parent = nullptr);

  // Shows the dialog modally. There is no Cancel: however it closes, what it shows becomes
  // the settings.
  void Run();

 protected:
  void done(int result) override;

 private:
  void Redraw();

  keys::Configuration& m_logic;
  QCheckBox* m_startDir = nullptr;
  QCheckBox* m_saveExit = nullptr;
  QLabel* m_krPanel = nullptr;
  QLabel* m_kidPanel = nullptr;
  QPushButton* m_bitBtn1 = nullptr;
  QPushButton* m_bitBtn4 = nullptr;
  QPushButton* m_bitBtn2 = nullptr;
};

}  // namespace tamrel::gui
