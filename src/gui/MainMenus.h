// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's menu bar: File, Edit, Keys and Help. Each page action is the page's own
// button: the menu item presses it (on its page) and is enabled exactly when the button is.
// Edit's items act on the focused editor or table.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QAbstractButton;
class QAction;
class QKeySequence;
class QMenu;
class QMenuBar;
class QTabWidget;
class QWidget;

namespace tamrel::gui {

class DecryptPageWidget;
class EditorPageWidget;
class KeysPageWidget;

// What the menus act on: the main window (Quit closes it; Help's windows belong to it), its
// pages and the page control that shows them.
struct MenuTargets {
  QWidget* window = nullptr;
  QTabWidget* pages = nullptr;
  DecryptPageWidget* decryptPage = nullptr;
  KeysPageWidget* keysPage = nullptr;
  EditorPageWidget* editorPage = nullptr;
  std::function<void()> saveArchive;  // File's "Save All as Archive..."
};

enum class EditCommand {
  Cut,
  Copy,
  Paste,
  Delete,
  SelectAll,
};

class MainMenus : public QObject {
  Q_OBJECT

 public:
  MainMenus(const MenuTargets& targets, QMenuBar& bar);

  // Edit's items follow the focus, the selection and the clipboard.
  void UpdateEditActions();

  QAction* Find(const char* objectName) const;

 private:
  void BuildFile(QMenu& menu);
  void BuildEdit(QMenu& menu);
  void BuildKeys(QMenu& menu);
  void BuildHelp(QMenu& menu);
  // An item that presses the button with this object name on `page`.
  QAction* PageAction(QMenu& menu, const char* name, const QString& text, QWidget* page, const char* button,
                      const char* icon, const QKeySequence& keys);
  QAction* Action(QMenu& menu, const char* name, const QString& text, const char* icon, const QKeySequence& keys);
  void Run(EditCommand command);

  MenuTargets m_targets;
  QAction* m_cut = nullptr;
  QAction* m_copy = nullptr;
  QAction* m_paste = nullptr;
  QAction* m_delete = nullptr;
  QAction* m_selectAll = nullptr;
};

}  // namespace tamrel::gui
