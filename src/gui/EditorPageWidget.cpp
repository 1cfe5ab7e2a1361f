// SPDX-License-Identifier: GPL-3.0-or-later
// The "Editor" page: its parts put together, the view kept in step with the text buffer, the
// commands of its bars and menu, the editor's keys and mouse buttons, and dropped files.
#include "gui/EditorPageWidget.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>

#include "gui/BusyCursor.h"
#include "gui/DroppedFile.h"
#include "gui/EditorContextMenu.h"
#include "gui/EditorPrinter.h"
#include "gui/EditorStatusBar.h"
#include "gui/EditorSync.h"
#include "gui/EditorToolBar.h"
#include "gui/EditorView.h"
#include "gui/QtText.h"
#include "gui/TextCodec.h"
#include "gui/UntrustedText.h"

namespace tamrel::gui {

namespace {

// Where F10 opens the context menu, from the main window's top left corner.
constexpr QPoint kMenuOffset(75, 120);

}  // namespace

// The flow works on the same settings, interaction and text buffer as the page, and the printer is
// owned by the page. m_sync must exist before EditorChanged, which reloads through it.
EditorPageWidget::EditorPageWidget(app::SettingsState& settings, app::Interaction& ui, app::TextBuffer& text,
                                   QWidget* parent)
    : QWidget(parent), m_text(text), m_flow(settings, ui, text), m_printer(std::make_unique<EditorPrinter>(*this, ui)) {
  m_flow.showBusy = ShowBusyCursor;

  m_toolBar = new EditorToolBar(this);
  m_editor = new EditorView(this);
  // The page opens its own menu on the right button (EditorMousePressed).
  m_editor->setContextMenuPolicy(Qt::PreventContextMenu);
  m_statusBar = new EditorStatusBar(this);
  m_menu = new EditorContextMenu(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_toolBar);
  layout->addWidget(m_editor, 1);
  layout->addWidget(m_statusBar);

  connect(m_toolBar, &EditorToolBar::commandTriggered, this, &EditorPageWidget::Run);
  connect(m_menu, &EditorContextMenu::commandTriggered, this, &EditorPageWidget::Run);
  // Keys arrive at the editor, but a QTextEdit receives mouse and drag events on its viewport, so
  // both are filtered.
  m_editor->installEventFilter(this);
  m_editor->viewport()->installEventFilter(this);
  m_sync = new EditorSync(*m_editor, m_text, this);
  m_editor->SetSync(m_sync);
  connect(m_sync, &EditorSync::Changed, this, &EditorPageWidget::UpdateStatus);
  // Any encoding change reported by the sync makes the flow save as UTF-8.
  connect(m_sync, &EditorSync::EncodingChanged, this, [this] {
    m_flow.savesAsUtf8 = true;
    UpdateStatus();
  });
  connect(m_editor, &QTextEdit::cursorPositionChanged, this, &EditorPageWidget::UpdateStatus);
  // Keeps the buttons exact also after keys the editor handles itself (Ctrl+A, Shift+arrows).
  connect(m_editor, &QTextEdit::selectionChanged, this, &EditorPageWidget::UpdateEditButtons);
  // Paste availability follows the clipboard even when another program changes it.
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &EditorPageWidget::UpdateEditButtons);

  setAcceptDrops(true);
  EditorChanged();
}

EditorPageWidget::~EditorPageWidget() = default;

QTextEdit* EditorPageWidget::Editor() const { return m_editor; }

QMenu* EditorPageWidget::Menu() const { return m_menu; }

// One dispatch for both the tool bar and the context menu; each EditorCommand value has a case.
void EditorPageWidget::Run(EditorCommand command) {
  switch (command) {
    case EditorCommand::Clear:
      return onClearClicked();
    case EditorCommand::Open:
      return onOpenClicked();
    case EditorCommand::Save:
      return onSaveClicked();
    case EditorCommand::PrinterSetup:
      return onPrinterSetupClicked();
    case EditorCommand::Print:
      return onPrintClicked();
    case EditorCommand::Cut:
      return onCutClicked();
    case EditorCommand::Copy:
      return onCopyClicked();
    case EditorCommand::Paste:
      return onPasteClicked();
    case EditorCommand::Delete:
      return onDeleteClicked();
    case EditorCommand::SelectAll:
      return onSelectAllClicked();
  }
}

void EditorPageWidget::SetEditorFontSize(int points) { m_editor->SetFontSize(points); }

// Tells Reload whether the flow now holds a different document from the one last shown, then
// records that document's number and redraws the status and buttons.
void EditorPageWidget::EditorChanged() {
  m_sync->Reload(m_flow.documentNumber != m_shownDocument);
  m_shownDocument = m_flow.documentNumber;
  Refresh();
}

// Starts a new document in the flow under the name, then shows that name in the status bar.
void EditorPageWidget::SetFileName(const std::string& name) {
  m_flow.NewDocument(name);
  m_statusBar->ShowFileName(ShownName(name));
}

// Returns whether the caller may go on, as the flow decided. The page is redrawn either way.
bool EditorPageWidget::QuerySaveEditor() {
  const bool goOn = m_flow.QuerySaveEditor().ok();
  Refresh();
  return goOn;
}

// The path goes to the flow through PathFromQt. Returns whether the read succeeded; the status bar
// is redrawn even on failure.
bool EditorPageWidget::OpenFile(const QString& path) {
  const bool read = m_flow.OpenFile(PathFromQt(path)).ok();
  Refresh();
  return read;
}

void EditorPageWidget::Refresh() {
  m_statusBar->ShowFileName(ShownName(m_flow.fileName));
  UpdateStatus();
  UpdateEditButtons();
}

void EditorPageWidget::UpdateStatus() {
  const QTextCursor cursor = m_editor->textCursor();
  const QTextBlock block = cursor.block();
  std::size_t offset = 0;
  // BlockBytes receives the caret's line text and column, and sets offset for CaretText.
  const std::string shown = m_sync->BlockBytes(block.text(), cursor.positionInBlock(), offset);
  m_statusBar->ShowState(QString::fromLatin1(EncodingName(m_sync->Encoding())), ToQt(m_flow.ModifiedText()),
                         ToQt(app::EditorFlow::InsertModeText(m_editor->overwriteMode())),
                         ToQt(m_flow.CaretText(static_cast<std::size_t>(block.blockNumber()) + 1, shown, offset)));
}

void EditorPageWidget::UpdateEditButtons() {
  const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
  // Paste needs text on the clipboard; Cut and Copy need a selection. The tool bar and the menu
  // get the same state.
  const bool canPaste = clipboard && clipboard->hasText();
  const bool selection = m_editor->textCursor().hasSelection();
  m_toolBar->SetEditState(selection, canPaste);
  m_menu->SetEditState(selection, canPaste);
}

void EditorPageWidget::onClearClicked() {
  (void)m_flow.ClearEditor();  // the flow has told what went wrong
  // Redrawn whether or not the flow cleared the editor.
  Refresh();
}

void EditorPageWidget::onOpenClicked() {
  (void)m_flow.Open();  // the flow has told what went wrong
  Refresh();
}

void EditorPageWidget::onSaveClicked() {
  (void)m_flow.SaveAs();  // the flow has told what went wrong
  Refresh();
}

void EditorPageWidget::onPrinterSetupClicked() { m_printer->Setup(); }

void EditorPageWidget::onPrintClicked() { m_printer->Print(m_text); }

void EditorPageWidget::onCutClicked() {
  m_editor->cut();
  // Refreshed at once, so the buttons match the new selection and clipboard right after the
  // action.
  UpdateEditButtons();
}

void EditorPageWidget::onCopyClicked() {
  m_editor->copy();
  UpdateEditButtons();
}

void EditorPageWidget::onPasteClicked() {
  m_editor->paste();
  UpdateEditButtons();
}

void EditorPageWidget::onDeleteClicked() {
  // As the Del key: the selection, or the character after the caret.
  QTextCursor cursor = m_editor->textCursor();
  if (cursor.hasSelection()) {
    cursor.removeSelectedText();
  } else {
    cursor.deleteChar();
  }
  // The edited cursor is written back, so the view's caret and selection match the change.
  m_editor->setTextCursor(cursor);
  UpdateEditButtons();
}

void EditorPageWidget::onSelectAllClicked() {
  // Focus goes to the editor first, so a Select All from the tool bar shows its highlight there.
  m_editor->setFocus();
  m_editor->selectAll();
  UpdateEditButtons();
}

// Returns true for keys the page consumes; all other keys go on to the editor. The buttons are
// refreshed before every key; selectionChanged covers changes the key makes.
bool EditorPageWidget::EditorKeyPressed(QKeyEvent* event) {
  UpdateEditButtons();
  if (event->key() == Qt::Key_F10) {
    // The menu opens at a fixed offset from the window's frame: a window at (100, 50) puts it at
    // (175, 170).
    m_menu->popup(window()->frameGeometry().topLeft() + kMenuOffset);
    return true;
  }
  // Only a plain Insert toggles overwrite mode; Insert with modifiers reaches the editor.
  if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
    m_editor->setOverwriteMode(!m_editor->overwriteMode());
    UpdateStatus();
    return true;
  }
  if (event->matches(QKeySequence::InsertLineSeparator)) {
    // A line break inside a block would be a paragraph the buffer cannot see: a new block.
    QTextCursor cursor = m_editor->textCursor();
    cursor.insertText(QStringLiteral("\n"));
    m_editor->setTextCursor(cursor);
    return true;
  }
  return false;
}

bool EditorPageWidget::EditorMousePressed(QMouseEvent* event) {
  // Only the right button is handled. Consuming the press keeps the editor from moving the caret
  // or dropping the selection before the menu acts on it.
  if (event->button() != Qt::RightButton) return false;
  m_menu->popup(event->globalPosition().toPoint());
  return true;
}

// A mouse selection is complete on release, so Cut and Copy are updated here.
void EditorPageWidget::EditorMouseReleased(QMouseEvent* /*event*/) { UpdateEditButtons(); }

bool EditorPageWidget::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // Swallowed for both the editor and its viewport.
  if (type == QEvent::ContextMenu) return true;  // the menu opens on the mouse button instead
  if (watched == m_editor && type == QEvent::KeyPress) return EditorKeyPressed(static_cast<QKeyEvent*>(event));
  // Only viewport events go on to the mouse and drag handling below.
  if (watched != m_editor->viewport()) return QWidget::eventFilter(watched, event);
  switch (type) {
    case QEvent::MouseButtonPress:
      return EditorMousePressed(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
      EditorMouseReleased(static_cast<QMouseEvent*>(event));
      // Returning false lets the editor finish its own handling of the release.
      return false;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // A dropped file opens instead of landing in the text as its name.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      // A drag without exactly one local file goes to the editor, which handles text drops itself.
      if (DroppedFile(drag->mimeData()).isEmpty()) return false;
      drag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QString file = DroppedFile(drop->mimeData());
      if (file.isEmpty()) return false;
      drop->acceptProposedAction();
      // The result is ignored: the flow reports a failed read, and the page is redrawn inside
      // OpenFile.
      OpenFile(file);
      return true;
    }
    default:
      return false;
  }
}

// Covers drops on the page outside the editor's viewport, such as the tool bar or status bar, with
// the same one-local-file rule.
void EditorPageWidget::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void EditorPageWidget::dropEvent(QDropEvent* event) {
  const QString file = DroppedFile(event->mimeData());
  if (file.isEmpty()) return;
  event->acceptProposedAction();
  OpenFile(file);
}

}  // namespace tamrel::gui
