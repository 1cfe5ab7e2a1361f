// SPDX-License-Identifier: GPL-3.0-or-later
// The shared dialog frame.
#include "gui/DialogFrame.h"

#include <QFrame>
#include <QGuiApplication>
#include <QScreen>

namespace tamrel::gui {

FramedDialog::FramedDialog(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

void FramedDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  CentreOnScreen(*this);
}

void CentreOnScreen(QWidget& window) {
  QScreen* screen = window.screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame = window.frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window.move(frame.topLeft());
}

void MakeBold(QWidget& widget) {
  QFont font = widget.font();
  font.setBold(true);
  widget.setFont(font);
}

void MakeLoweredPanel(QWidget& label) {
  if (auto* frame = qobject_cast<QFrame*>(&label)) frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  MakeBold(label);
  QPalette palette = label.palette();
  palette.setColor(QPalette::WindowText, QColor(0, 0, 128));
  label.setPalette(palette);
}

}  // namespace tamrel::gui
