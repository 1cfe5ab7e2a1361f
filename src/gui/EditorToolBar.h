// SPDX-License-Identifier: GPL-3.0-or-later
// The Editor page's tool bar `EditorPanel1`: Clear, Open, Save, printer Setup and Print, then
// Cut, Copy, Paste, Delete and Select All, and the F10 hint. It reports which button was
// pressed and shows which editing commands apply; the page carries them out.
#pragma once

#include <QFrame>

#include "gui/EditorCommand.h"

class QToolButton;

namespace tamrel::gui {

class EditorToolBar : public QFrame {
  Q_OBJECT

 public:
  explicit EditorToolBar(QWidget* parent = nullptr);

  // Cut, Copy and Delete act on a selection; Paste needs text on the clipboard.
  void SetEditState(bool selection, bool canPaste);

 signals:
  void commandTriggered(EditorCommand command);

 private:
  QToolButton* AddButton(const char* name, const char* hint, const char* icon, EditorCommand command);

  QToolButton* m_cutButton = nullptr;
  QToolButton* m_copyButton = nullptr;
  QToolButton* m_pasteButton = nullptr;
  QToolButton* m_deleteButton = nullptr;
};

}  // namespace tamrel::gui
