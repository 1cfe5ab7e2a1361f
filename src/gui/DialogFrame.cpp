// SPDX-License-Identifier: GPL-3.0-or-later
// The shared dialog frame.
#include "gui/DialogFrame.h"

#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>

namespace tamrel::gui {

FramedDialog::FramedDialog(QWidget* parent) : QDialog(parent) {
  // CustomizeWindowHint with only WindowTitleHint asks for a title bar without close, minimise,
  // maximise or help buttons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

void FramedDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The anchor is used only while it is visible and not minimised. QPointer reads as null once the
  // anchor is destroyed.
  const QWidget* over = m_anchor && m_anchor->isVisible() && !m_anchor->isMinimized() ? m_anchor.data() : nullptr;
  // Window managers keep a dialog with a transient parent above it and over it.
  if (over && over->windowHandle() && windowHandle()) windowHandle()->setTransientParent(over->windowHandle());
  CentreOver(*this, over);
}

void CentreOver(QWidget& window, const QWidget* over) {
  QScreen* screen = over ? over->screen() : window.screen();
  // The window's own screen, then the primary screen; with neither, the window is left where it
  // is.
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect free = screen->availableGeometry();
  QRect frame = window.frameGeometry();
  frame.moveCenter(over ? over->frameGeometry().center() : free.center());
  // Inside the screen, the title bar first.
  frame.moveLeft(std::max(free.left(), std::min(frame.left(), free.right() - frame.width() + 1)));
  frame.moveTop(std::max(free.top(), std::min(frame.top(), free.bottom() - frame.height() + 1)));
  window.move(frame.topLeft());
}

void MakeBold(QWidget& widget) {
  QFont font = widget.font();
  font.setBold(true);
  widget.setFont(font);
}

void MakeLoweredPanel(QWidget& label) {
  // Only a QFrame gets the sunken panel; any other widget just gets bold text and the link colour.
  if (auto* frame = qobject_cast<QFrame*>(&label)) frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  MakeBold(label);
  label.setForegroundRole(QPalette::Link);
}

}  // namespace tamrel::gui
