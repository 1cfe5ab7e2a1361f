// SPDX-License-Identifier: GPL-3.0-or-later
// The "Editor" page: composes its tool bar, the visible editor `Editor1`, its status bar and
// context menu, and its printing. It keeps the view in step with the text buffer (the truth
// every flow reads and writes), forwards Clear, Open and Save to the page's flow, and handles
// the editor's keys, mouse buttons and dropped files.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "app/EditorFlow.h"
#include "app/Interaction.h"
#include "app/Settings.h"
#include "app/TextBuffer.h"
#include "gui/EditorCommand.h"

class QDragEnterEvent;
class QDropEvent;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QTextEdit;

namespace tamrel::gui {

class EditorContextMenu;
class EditorPrinter;
class EditorStatusBar;
class EditorSync;
class EditorToolBar;
class EditorView;

// The view holds every paragraph of the buffer as one block (an empty buffer as one empty
// block). Blanks and tabs typed at the end of a block stay in the view, so they can be typed
// at all; the buffer holds each block trimmed, so paragraph n always equals block n without
// its trailing blanks and tabs. Reloading from the buffer (EditorChanged) drops them.
class EditorPageWidget : public QWidget {
  Q_OBJECT

 public:
  // `text` is the editor's text buffer, shared with the other pages' flows.
  EditorPageWidget(app::SettingsState& settings, app::Interaction& ui, app::TextBuffer& text,
                   QWidget* parent = nullptr);
  ~EditorPageWidget() override;

  app::EditorFlow& Flow() { return m_flow; }
  QTextEdit* Editor() const;
  QMenu* Menu() const;

  // The buffer changed through a flow: show it again; the modified flag is left alone.
  void EditorChanged();
  void SetFileName(const std::string& name);
  // Whether the text may be discarded (asks to save a modified text).
  bool QuerySaveEditor();
  // Opens a dropped file after the save question; true when it was read.
  bool OpenFile(const QString& path);
  // The narrow-screen font size.
  void SetEditorFontSize(int points);

 public slots:
  void onClearClicked();
  void onOpenClicked();
  void onSaveClicked();
  void onPrinterSetupClicked();
  void onPrintClicked();
  void onCutClicked();
  void onCopyClicked();
  void onPasteClicked();
  void onDeleteClicked();
  void onSelectAllClicked();
  void UpdateStatus();
  void UpdateEditButtons();

 public:
  // Editor events; true when the event was used up.
  bool EditorKeyPressed(QKeyEvent* event);
  bool EditorMousePressed(QMouseEvent* event);
  void EditorMouseReleased(QMouseEvent* event);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // A tool bar button or menu item.
  void Run(EditorCommand command);
  void Refresh();

  app::TextBuffer& m_text;
  app::EditorFlow m_flow;
  std::unique_ptr<EditorPrinter> m_printer;
  std::size_t m_shownDocument = 0;  // the flow's document the view was last filled with

  EditorToolBar* m_toolBar = nullptr;
  EditorView* m_editor = nullptr;
  EditorStatusBar* m_statusBar = nullptr;
  EditorContextMenu* m_menu = nullptr;
  EditorSync* m_sync = nullptr;
};

}  // namespace tamrel::gui
