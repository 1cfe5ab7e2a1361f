// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's menus.
#include "gui/MainMenus.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTabWidget>
#include <QTextEdit>

#include "gui/DecryptPageWidget.h"
#include "gui/EditorPageWidget.h"
#include "gui/HelpWindow.h"
#include "gui/Icons.h"
#include "gui/KeysPageWidget.h"
#include "gui/RowTable.h"

namespace tamrel::gui {

namespace {

// Keeps an action enabled exactly when its button is.
class EnabledMirror : public QObject {
 public:
  // Parented to the action, so the mirror is deleted with it.
  EnabledMirror(QAbstractButton* button, QAction* action) : QObject(action), m_action(action) {
    button->installEventFilter(this);
    action->setEnabled(button->isEnabled());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only installed on buttons, so watched is a widget. Returning false lets the button handle
    // the event as usual.
    if (event->type() == QEvent::EnabledChange) m_action->setEnabled(static_cast<QWidget*>(watched)->isEnabled());
    return false;
  }

 private:
  QAction* m_action;
};

}  // namespace

// Owned by the main window. The five signals connected below are each a moment when the focus,
// selection, clipboard or page state that decides the Edit items can change.
MainMenus::MainMenus(const MenuTargets& targets, QMenuBar& bar) : QObject(targets.window), m_targets(targets) {
  bar.setObjectName(QStringLiteral("MainMenu"));
  BuildFile(*bar.addMenu(tr("&File")));
  BuildEdit(*bar.addMenu(tr("&Edit")));
  BuildKeys(*bar.addMenu(tr("&Keys")));
  BuildHelp(*bar.addMenu(tr("&Help")));
  connect(qApp, &QApplication::focusChanged, this, &MainMenus::UpdateEditActions);
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &MainMenus::UpdateEditActions);
  connect(m_targets.editorPage->Editor(), &QTextEdit::selectionChanged, this, &MainMenus::UpdateEditActions);
  connect(m_targets.decryptPage, &DecryptPageWidget::changed, this, &MainMenus::UpdateEditActions);
  connect(m_targets.keysPage, &KeysPageWidget::changed, this, &MainMenus::UpdateEditActions);
  UpdateEditActions();
}

QAction* MainMenus::Action(QMenu& menu, const char* name, const QString& text, const char* icon,
                           const QKeySequence& keys) {
  // A null icon leaves the item without an icon, and an empty key sequence leaves it without a
  // shortcut.
  QAction* action = menu.addAction(text);
  action->setObjectName(QString::fromLatin1(name));
  if (icon) action->setIcon(BundledIcon(icon));
  if (!keys.isEmpty()) action->setShortcut(keys);
  return action;
}

QAction* MainMenus::PageAction(QMenu& menu, const char* name, const QString& text, QWidget* page, const char* button,
                               const char* icon, const QKeySequence& keys) {
  // The button is found by object name anywhere below the page, so each name passed by the Build
  // methods must match one set on that page.
  auto* pressed = page->findChild<QAbstractButton*>(QString::fromLatin1(button));
  Q_ASSERT(pressed);
  QAction* action = Action(menu, name, text, icon, keys);
  action->setStatusTip(pressed->toolTip());
  new EnabledMirror(pressed, action);
  // The page is shown first, so the user sees where the press happens; the press itself only
  // happens while the button is enabled at that moment.
  connect(action, &QAction::triggered, this, [this, page, pressed] {
    m_targets.pages->setCurrentWidget(page);
    if (pressed->isEnabled()) pressed->click();
  });
  return action;
}

void MainMenus::BuildFile(QMenu& menu) {
  QWidget* decrypt = m_targets.decryptPage;
  QWidget* editor = m_targets.editorPage;
  PageAction(menu, "FileOpen", tr("&Open..."), decrypt, "DecryptOpenBtn", "open", QKeySequence::Open);
  PageAction(menu, "FileSelectAll", tr("Select A&ll Files"), decrypt, "DecryptSelectBtn", "select-all", {});
  PageAction(menu, "FileDecrypt", tr("&Decrypt"), decrypt, "DecryptDecryptBtn", "decrypt",
             QKeySequence(Qt::CTRL | Qt::Key_D));
  PageAction(menu, "FileClose", tr("&Close"), decrypt, "DecryptCloseBtn", "close", QKeySequence(Qt::CTRL | Qt::Key_W));
  // Every file into one archive: possible whenever a container is open, as Close is.
  QAction* saveArchive = Action(menu, "FileSaveArchive", tr("Save All as &Archive..."), "save", {});
  saveArchive->setStatusTip(tr("Decrypt every file into one zip or tar archive"));
  // Mirrors the Close button, so the item is enabled exactly when Close is.
  new EnabledMirror(decrypt->findChild<QAbstractButton*>(QStringLiteral("DecryptCloseBtn")), saveArchive);
  connect(saveArchive, &QAction::triggered, this, [this] {
    m_targets.pages->setCurrentWidget(m_targets.decryptPage);
    // An empty saveArchive function only switches to the Decrypt page.
    if (m_targets.saveArchive) m_targets.saveArchive();
  });
  menu.addSeparator();
  PageAction(menu, "FileClearEditor", tr("Clear &Editor"), editor, "EditorNewSB", "clear", {});
  PageAction(menu, "FileOpenText", tr("Open &Text File..."), editor, "EditorOpenSB", "open",
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  PageAction(menu, "FileSaveText", tr("&Save Text File..."), editor, "EditorSaveSB", "save", QKeySequence::Save);
  menu.addSeparator();
  PageAction(menu, "FilePrintSetup", tr("Print Set&up..."), editor, "EditorSetupSB", "printer-setup", {});
  PageAction(menu, "FilePrint", tr("&Print..."), editor, "EditorPrintSB", "print", QKeySequence::Print);
  menu.addSeparator();
  // Configure is a button on the Decrypt page, found there by its object name like the others.
  PageAction(menu, "FileConfigure", tr("Con&figure..."), m_targets.decryptPage, "MainConfigBtn", "configure", {});
  menu.addSeparator();
  QAction* quit = Action(menu, "FileQuit", tr("&Quit"), "quit", QKeySequence(Qt::CTRL | Qt::Key_Q));
  quit->setMenuRole(QAction::QuitRole);
  connect(quit, &QAction::triggered, m_targets.window, &QWidget::close);
}

void MainMenus::BuildEdit(QMenu& menu) {
  m_cut = Action(menu, "EditCut", tr("Cu&t"), "cut", QKeySequence::Cut);
  m_copy = Action(menu, "EditCopy", tr("&Copy"), "copy", QKeySequence::Copy);
  m_paste = Action(menu, "EditPaste", tr("&Paste"), "paste", QKeySequence::Paste);
  m_delete = Action(menu, "EditDelete", tr("&Delete"), "delete", QKeySequence::Delete);
  menu.addSeparator();
  m_selectAll = Action(menu, "EditSelectAll", tr("Select &All"), "select-all", QKeySequence::SelectAll);
  connect(m_cut, &QAction::triggered, this, [this] { Run(EditCommand::Cut); });
  connect(m_copy, &QAction::triggered, this, [this] { Run(EditCommand::Copy); });
  connect(m_paste, &QAction::triggered, this, [this] { Run(EditCommand::Paste); });
  connect(m_delete, &QAction::triggered, this, [this] { Run(EditCommand::Delete); });
  connect(m_selectAll, &QAction::triggered, this, [this] { Run(EditCommand::SelectAll); });
}

void MainMenus::BuildKeys(QMenu& menu) {
  QWidget* keys = m_targets.keysPage;
  PageAction(menu, "KeysOpen", tr("&Open Key Ring..."), keys, "KeyRingOpenBtn", "open", {});
  PageAction(menu, "KeysDefault", tr("Open &Default Key Ring"), keys, "KeyRingDefaultBtn", "default-key", {});
  PageAction(menu, "KeysNew", tr("&New Key Ring..."), keys, "KeyRingNewBtn", "key", {});
  PageAction(menu, "KeysClose", tr("&Close Key Ring"), keys, "KeyRingCloseBtn", "close", {});
  menu.addSeparator();
  PageAction(menu, "KeysImport", tr("&Import Keys from Editor"), keys, "KeyFromEditorBtn", nullptr, {});
  PageAction(menu, "KeysExport", tr("&Export Keys to Editor"), keys, "KeyToEditorBtn", nullptr, {});
  PageAction(menu, "KeysDelete", tr("De&lete Keys..."), keys, "KeyDeleteBtn", "delete", {});
  menu.addSeparator();
  PageAction(menu, "KeysVerify", tr("&Verify Signature"), keys, "KeyVerifyBtn", "verify", {});
}

void MainMenus::BuildHelp(QMenu& menu) {
  QAction* manual = Action(menu, "HelpManual", tr("&Manual"), "help", QKeySequence::HelpContents);
  connect(manual, &QAction::triggered, m_targets.window, [this] { ShowManual(m_targets.window); });
  QAction* about = Action(menu, "HelpAbout", tr("&About T3Decrypt"), "about", {});
  about->setMenuRole(QAction::AboutRole);
  connect(about, &QAction::triggered, m_targets.window, [this] { ShowAbout(m_targets.window); });
}

// findChild searches recursively, so actions inside the menus below the window are found.
QAction* MainMenus::Find(const char* objectName) const {
  return m_targets.window->findChild<QAction*>(QString::fromLatin1(objectName));
}

// Dispatches by focus: the editor gets all five commands, a RowTable only Copy and Select All;
// otherwise only Select All acts, on the Decrypt or Keys page when one is current, and Cut, Paste
// and Delete do nothing.
void MainMenus::Run(EditCommand command) {
  QWidget* focus = QApplication::focusWidget();
  EditorPageWidget* editor = m_targets.editorPage;
  if (focus == editor->Editor()) {
    if (command == EditCommand::Cut) editor->onCutClicked();
    if (command == EditCommand::Copy) editor->onCopyClicked();
    if (command == EditCommand::Paste) editor->onPasteClicked();
    if (command == EditCommand::Delete) editor->onDeleteClicked();
    if (command == EditCommand::SelectAll) editor->onSelectAllClicked();
  } else if (auto* table = qobject_cast<RowTable*>(focus)) {
    if (command == EditCommand::Copy) table->CopyRows();
    if (command == EditCommand::SelectAll) table->selectAll();
  } else if (command == EditCommand::SelectAll && m_targets.pages->currentWidget() == m_targets.decryptPage) {
    m_targets.decryptPage->onSelectAllClicked();
  } else if (command == EditCommand::SelectAll && m_targets.pages->currentWidget() == m_targets.keysPage) {
    m_targets.keysPage->KeyTable()->selectAll();
  }
  // The command may have changed the selection or clipboard, so the items are updated at once.
  UpdateEditActions();
}

void MainMenus::UpdateEditActions() {
  QWidget* focus = QApplication::focusWidget();
  QTextEdit* editor = m_targets.editorPage->Editor();
  const bool inEditor = focus == editor;
  const bool editorSelection = inEditor && editor->textCursor().hasSelection();
  auto* table = qobject_cast<RowTable*>(focus);
  const bool tableSelection = table && table->selectionModel()->hasSelection();
  // mimeData can be null, which the Paste test checks.
  const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
  m_cut->setEnabled(editorSelection);
  m_copy->setEnabled(editorSelection || tableSelection);
  m_paste->setEnabled(inEditor && clipboard && clipboard->hasText());
  // Delete is enabled whenever the editor has focus, with or without a selection.
  m_delete->setEnabled(inEditor);
  // Select All always has a target: the editor, a table, or the current page's own select action.
  m_selectAll->setEnabled(true);
}

}  // namespace tamrel::gui
