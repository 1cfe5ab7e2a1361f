// SPDX-License-Identifier: GPL-3.0-or-later
// The "Editor" page: tool bar, the visible editor `Editor1`, status bar and context menu. It
// keeps the Qt editor in step with the text buffer (the truth every flow reads and writes),
// forwards Clear, Open and Save to the page's flows, and prints the text.
#pragma once

#include <QFont>
#include <QLabel>
#include <QMenu>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>
#include <memory>
#include <string>

#include "app/EditorFlow.h"
#include "app/Interaction.h"
#include "app/Settings.h"
#include "app/TextBuffer.h"

class QAction;
class QDragEnterEvent;
class QDropEvent;
class QKeyEvent;
class QMouseEvent;
class QPrinter;

namespace tamrel::gui {

class EditorSync;

// The view holds every paragraph of the buffer as one block (an empty buffer as one empty
// block). Blanks and tabs typed at the end of a block stay in the view, so they can be typed
// at all; the buffer holds each block trimmed, so paragraph n always equals block n without
// its trailing blanks and tabs. Reloading from the buffer (EditorChanged) drops them.
class EditorPageWidget : public QWidget {
  Q_OBJECT

 public:
  EditorPageWidget(app::SettingsState& settings, app::Interaction& ui, app::TextBuffer& editor1,
                   QWidget* parent = nullptr);
  ~EditorPageWidget() override;

  app::EditorFlow& Flow() { return m_flow; }
  QTextEdit* Editor() const { return m_editor; }
  QMenu* Menu() const { return m_menu; }
  QPrinter& Printer();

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
  void BuildToolBar(QWidget* bar);
  void BuildStatusBar(QWidget* bar);
  void BuildMenu();
  QToolButton* AddButton(QWidget* bar, const char* name, const char* hint, const char* icon,
                         void (EditorPageWidget::*handler)()) const;
  QAction* AddMenuItem(const char* name, const char* caption, const char* shortcut,
                       void (EditorPageWidget::*handler)());
  void ApplyFont();
  void Refresh();
  // The print dialog; true when the user chose a printer (or a file) and pressed Print.
  bool ChoosePrinter(const QString& title);

  app::TextBuffer& m_editor1;
  app::Interaction& m_ui;
  app::EditorFlow m_flow;
  QFont m_font;
  std::unique_ptr<QPrinter> m_printer;
  bool m_printerChosen = false;     // set up or chosen for printing once in this run
  std::size_t m_shownDocument = 0;  // the flow's document the view was last filled with
  EditorSync* m_sync = nullptr;

  QTextEdit* m_editor = nullptr;
  QMenu* m_menu = nullptr;
  QToolButton* m_cutButton = nullptr;
  QToolButton* m_copyButton = nullptr;
  QToolButton* m_pasteButton = nullptr;
  QToolButton* m_deleteButton = nullptr;
  QAction* m_cutItem = nullptr;
  QAction* m_copyItem = nullptr;
  QAction* m_pasteItem = nullptr;
  QLabel* m_fileNameLabel = nullptr;
  QLabel* m_encodingLabel = nullptr;
  QLabel* m_modifiedLabel = nullptr;
  QLabel* m_insertModeLabel = nullptr;
  QLabel* m_caretLabel = nullptr;
};

}  // namespace tamrel::gui
