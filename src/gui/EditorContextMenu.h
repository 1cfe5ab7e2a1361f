// SPDX-License-Identifier: GPL-3.0-or-later
// The Editor page's context menu `EditorMenu` (F10 or the right mouse button): the tool bar's
// commands as menu items, the editing ones with their keys shown. It reports which item was
// chosen and shows which editing commands apply; the page carries them out.
#pragma once

#include <QMenu>

#include "gui/EditorCommand.h"

class QAction;

namespace tamrel::gui {

class EditorContextMenu : public QMenu {
  Q_OBJECT

 public:
  explicit EditorContextMenu(QWidget* parent = nullptr);

  // Cut and Copy act on a selection; Paste needs text on the clipboard. Delete always
  // applies, as the Del key does.
  void SetEditState(bool selection, bool canPaste);

 signals:
  void commandTriggered(EditorCommand command);

 private:
  QAction* AddItem(const char* name, const char* caption, const char* shortcut, EditorCommand command);

  QAction* m_cutItem = nullptr;
  QAction* m_copyItem = nullptr;
  QAction* m_pasteItem = nullptr;
};

}  // namespace tamrel::gui
