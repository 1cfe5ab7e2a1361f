// SPDX-License-Identifier: GPL-3.0-or-later
// The frame the program's dialogs and progress windows share: a title bar without system
// buttons, placed over the main window each time it is shown, bold text where a window asks
// for it.
#pragma once

#include <QDialog>
#include <QPointer>

class QWidget;

namespace tamrel::gui {

// The base of every dialog and progress window: title only (no close, help or other
// title-bar buttons), centred over its anchor window (the main window) each time it is shown,
// or on the screen when there is none. The anchor is not the parent: a dialog owned by the main
// window would be disabled with it during long work.
class FramedDialog : public QDialog {
  Q_OBJECT

 public:
  explicit FramedDialog(QWidget* parent = nullptr);

  void SetAnchor(QWidget* window) { m_anchor = window; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QPointer<QWidget> m_anchor;
};

// Places a window in the middle of `over` (a visible window), else of its screen's free
// area; it stays inside the screen either way.
void CentreOver(QWidget& window, const QWidget* over);
void MakeBold(QWidget& widget);
// A lowered panel showing text: sunken frame, bold text in the palette's link colour (navy on
// a light palette, a light blue on a dark one).
void MakeLoweredPanel(QWidget& label);

}  // namespace tamrel::gui
