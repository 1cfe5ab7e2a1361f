// SPDX-License-Identifier: GPL-3.0-or-later
// The frame the program's dialogs and progress windows share: a title bar without system
// buttons, centred on the screen each time it is shown, bold text where a window asks for it.
#pragma once

#include <QDialog>

class QWidget;

namespace tamrel::gui {

// The base of every dialog and progress window: title only (no close, help or other
// title-bar buttons), centred on the screen each time it is shown.
class FramedDialog : public QDialog {
  Q_OBJECT

 public:
  explicit FramedDialog(QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;
};

// Places a window in the middle of its screen's free area.
void CentreOnScreen(QWidget& window);
void MakeBold(QWidget& widget);
// A lowered panel showing text: sunken frame, navy bold text.
void MakeLoweredPanel(QWidget& label);

}  // namespace tamrel::gui
