// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration dialog (ConfigForm): draws a keys::ConfigurationRequest (the two start-up
// options and the default public key) and forwards its buttons to it.
#pragma once

#include <QDialog>

#include "gui/DialogFrame.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace tamrel::keys {
class ConfigurationRequest;
}

namespace tamrel::gui {

class ConfigurationDialog : public FramedDialog {
  Q_OBJECT

 public:
  ConfigurationDialog(keys::ConfigurationRequest& request, QWidget* parent = nullptr);

  // Shows the dialog modally. OK makes what it shows the settings; Cancel keeps them.
  void Run();

 protected:
  void done(int result) override;

 private:
  void Redraw();

  keys::ConfigurationRequest& m_request;
  QCheckBox* m_startInLastDirectory = nullptr;
  QCheckBox* m_saveOnExit = nullptr;
  QLabel* m_defaultKeyRing = nullptr;
  QLabel* m_defaultKeyID = nullptr;
  QPushButton* m_selectButton = nullptr;
  QPushButton* m_clearButton = nullptr;
  QPushButton* m_okButton = nullptr;
};

}  // namespace tamrel::gui
