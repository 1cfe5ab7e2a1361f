// SPDX-License-Identifier: GPL-3.0-or-later
// The Editor page's context menu.
#include "gui/EditorContextMenu.h"

#include <QAction>
#include <QKeySequence>

namespace tamrel::gui {

EditorContextMenu::EditorContextMenu(QWidget* parent) : QMenu(parent) {
  setObjectName(QStringLiteral("EditorMenu"));
  AddItem("EdPop01", "Clear &editor", nullptr, EditorCommand::Clear);
  AddItem("EdPop02", "&Open a file", nullptr, EditorCommand::Open);
  AddItem("EdPop03", "&Save file", nullptr, EditorCommand::Save);
  AddItem("EdPop04", "Setup printe&r", nullptr, EditorCommand::PrinterSetup);
  AddItem("EdPop05", "Pri&nt file", nullptr, EditorCommand::Print);
  addSeparator()->setObjectName(QStringLiteral("N1"));
  m_cutItem = AddItem("EdPop06", "Cu&t text", "Ctrl+X", EditorCommand::Cut);
  m_copyItem = AddItem("EdPop07", "&Copy text", "Ctrl+C", EditorCommand::Copy);
  m_pasteItem = AddItem("EdPop08", "&Paste text", "Ctrl+V", EditorCommand::Paste);
  AddItem("EdPop09", "&Delete text", "Del", EditorCommand::Delete);
  AddItem("EdPop10", "Select &all text", "Ctrl+A", EditorCommand::SelectAll);
}

QAction* EditorContextMenu::AddItem(const char* name, const char* caption, const char* shortcut,
                                    EditorCommand command) {
  QAction* item = addAction(QString::fromLatin1(caption));
  item->setObjectName(QString::fromLatin1(name));
  if (shortcut) {
    // Shown in the menu; the editor itself owns these keys, so the item only answers them
    // while it has the focus and never competes with the editor.
    item->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    item->setShortcutContext(Qt::WidgetShortcut);
    item->setShortcutVisibleInContextMenu(true);
  }
  connect(item, &QAction::triggered, this, [this, command] { emit commandTriggered(command); });
  return item;
}

void EditorContextMenu::SetEditState(bool selection, bool canPaste) {
  m_pasteItem->setEnabled(canPaste);
  for (QAction* item : {m_cutItem, m_copyItem}) item->setEnabled(selection);
}

}  // namespace tamrel::gui
