// SPDX-License-Identifier: GPL-3.0-or-later
// The "Editor" page: its tool bar, status bar and context menu, the view kept in step with the
// text buffer, the editor's keys and mouse buttons, dropped files and printing.
#include "gui/EditorPageWidget.h"

#include "gui/ClipboardText.h"
#include "gui/EditorSync.h"
#include "gui/Icons.h"
#include "gui/QtText.h"
#include "gui/TextPrinter.h"
#include "gui/UntrustedText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

namespace tamrel::gui {

namespace {

// Where F10 opens the context menu, from the main window's top left corner.
constexpr QPoint kMenuOffset(75, 120);

void ShowBusyCursor(bool busy) {
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

// The one local file a drop carries, or nothing.
QString DroppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls() || data->urls().size() != 1) return {};
  const QUrl url = data->urls().front();
  return url.isLocalFile() ? url.toLocalFile() : QString();
}

// The editor asks for room for its 80 columns (the wrap width ApplyFont sets) and 25 lines.
// What it copies carries the bytes the selection stands for.
class EditorView : public QTextEdit {
 public:
  using QTextEdit::QTextEdit;

  EditorSync* sync = nullptr;

  QSize sizeHint() const override {
    const int frame = 2 * frameWidth();
    return {lineWrapColumnOrWidth() + frame + verticalScrollBar()->sizeHint().width(),
            fontMetrics().lineSpacing() * 25 + frame};
  }

 protected:
  QMimeData* createMimeDataFromSelection() const override {
    if (!sync) return QTextEdit::createMimeDataFromSelection();
    std::string bytes;
    const QStringList blocks = textCursor().selectedText().split(QChar(QChar::ParagraphSeparator));
    for (qsizetype i = 0; i < blocks.size(); ++i) {
      std::size_t unused = 0;
      if (i > 0) bytes += "\r\n";
      bytes += sync->BlockBytes(blocks[i], 0, unused);
    }
    return TextMimeData(bytes, sync->Encoding());
  }
};

QFont EditorFont(int points) {
  QFont font(QStringLiteral("Courier New"), points);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  return font;
}

}  // namespace

EditorPageWidget::EditorPageWidget(app::SettingsState& settings, app::Interaction& ui, app::TextBuffer& editor1,
                                   QWidget* parent)
    : QWidget(parent), m_editor1(editor1), m_ui(ui), m_flow(settings, ui, editor1), m_font(EditorFont(10)) {
  m_flow.showBusy = ShowBusyCursor;

  auto* toolBar = new QFrame(this);
  toolBar->setObjectName(QStringLiteral("EditorPanel1"));
  BuildToolBar(toolBar);

  auto* view = new EditorView(this);
  m_editor = view;
  m_editor->setObjectName(QStringLiteral("Editor1"));
  m_editor->setAccessibleName(QStringLiteral("Editor text"));
  m_editor->setAcceptRichText(false);
  // The display wraps at 80 columns of the font like the buffer (ApplyFont sets the width),
  // scrolling sideways in a narrower window; line numbers always come from the buffer's rule.
  m_editor->setLineWrapMode(QTextEdit::FixedPixelWidth);
  m_editor->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // The page opens its own menu on the right button (EditorMousePressed).
  m_editor->setContextMenuPolicy(Qt::PreventContextMenu);
  ApplyFont();

  auto* statusBar = new QFrame(this);
  statusBar->setObjectName(QStringLiteral("EditorPanel2"));
  BuildStatusBar(statusBar);
  BuildMenu();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(toolBar);
  layout->addWidget(m_editor, 1);
  layout->addWidget(statusBar);

  m_editor->installEventFilter(this);
  m_editor->viewport()->installEventFilter(this);
  m_sync = new EditorSync(*m_editor, m_editor1, this);
  view->sync = m_sync;
  connect(m_sync, &EditorSync::Changed, this, &EditorPageWidget::UpdateStatus);
  connect(m_sync, &EditorSync::EncodingChanged, this, [this] {
    m_flow.savesAsUtf8 = true;
    UpdateStatus();
  });
  connect(m_editor, &QTextEdit::cursorPositionChanged, this, &EditorPageWidget::UpdateStatus);
  // Keeps the buttons exact also after keys the editor handles itself (Ctrl+A, Shift+arrows).
  connect(m_editor, &QTextEdit::selectionChanged, this, &EditorPageWidget::UpdateEditButtons);
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &EditorPageWidget::UpdateEditButtons);

  setAcceptDrops(true);
  EditorChanged();
}

EditorPageWidget::~EditorPageWidget() = default;

void EditorPageWidget::BuildToolBar(QWidget* bar) {
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(2, 2, 2, 2);
  row->setSpacing(1);
  AddButton(bar, "EditorNewSB", "Clear editor", "clear", &EditorPageWidget::onClearClicked);
  AddButton(bar, "EditorOpenSB", "Open a file", "open", &EditorPageWidget::onOpenClicked);
  AddButton(bar, "EditorSaveSB", "Save file", "save", &EditorPageWidget::onSaveClicked);
  AddButton(bar, "EditorSetupSB", "Setup printer", "printer-setup", &EditorPageWidget::onPrinterSetupClicked);
  AddButton(bar, "EditorPrintSB", "Print file", "print", &EditorPageWidget::onPrintClicked);
  row->addSpacing(fontMetrics().averageCharWidth() * 2);
  m_cutButton = AddButton(bar, "EditorCutSB", "Cut text on to clipboard", "cut", &EditorPageWidget::onCutClicked);
  m_copyButton = AddButton(bar, "EditorCopySB", "Copy text on to clipboard", "copy", &EditorPageWidget::onCopyClicked);
  m_pasteButton =
      AddButton(bar, "EditorPasteSB", "Paste text from clipboard", "paste", &EditorPageWidget::onPasteClicked);
  m_deleteButton = AddButton(bar, "EditorDeleteSB", "Delete text", "delete", &EditorPageWidget::onDeleteClicked);
  AddButton(bar, "EditorSelectAllSB", "Select all text", "select-all", &EditorPageWidget::onSelectAllClicked);
  row->addSpacing(fontMetrics().averageCharWidth() * 2);
  auto* menuHint = new QLabel(QStringLiteral("F10=menu"), bar);
  menuHint->setObjectName(QStringLiteral("EditorMenuHint"));
  row->addWidget(menuHint);
  row->addStretch(1);
}

QToolButton* EditorPageWidget::AddButton(QWidget* bar, const char* name, const char* hint, const char* icon,
                                         void (EditorPageWidget::*handler)()) const {
  auto* button = new QToolButton(bar);
  button->setObjectName(QString::fromLatin1(name));
  button->setToolTip(QString::fromLatin1(hint));
  button->setIcon(BundledIcon(icon));
  button->setAccessibleName(QString::fromLatin1(hint));
  button->setAutoRaise(true);
  // The caret and selection stay in the editor while its buttons are used.
  button->setFocusPolicy(Qt::NoFocus);
  bar->layout()->addWidget(button);
  connect(button, &QToolButton::clicked, this, handler);
  return button;
}

void EditorPageWidget::BuildStatusBar(QWidget* bar) {
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 1, 0, 0);
  row->setSpacing(2);
  const QFontMetrics metrics(font());
  const auto panel = [&](const char* name, const char* role, const char* widest) {
    auto* label = new QLabel(bar);
    label->setObjectName(QString::fromLatin1(name));
    label->setAccessibleName(QString::fromLatin1(role));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    if (widest) {
      label->setMinimumWidth(metrics.horizontalAdvance(QString::fromLatin1(widest)) + metrics.averageCharWidth());
      row->addWidget(label);
    } else {
      // A long file name must not widen the window.
      label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      row->addWidget(label, 1);
    }
    return label;
  };
  m_fileNameLabel = panel("EditorPanel3", "File name", nullptr);
  m_encodingLabel = panel("EditorEncoding", "Encoding", "Windows-1252");
  m_modifiedLabel = panel("EditorPanel4", "Modified", "modified");
  m_insertModeLabel = panel("EditorPanel5", "Insert mode", "overwrite");
  m_caretLabel = panel("EditorPanel6", "Caret position", "L: 00000 of 00000  C: 000");
}

void EditorPageWidget::BuildMenu() {
  m_menu = new QMenu(this);
  m_menu->setObjectName(QStringLiteral("EditorMenu"));
  AddMenuItem("EdPop01", "Clear &editor", nullptr, &EditorPageWidget::onClearClicked);
  AddMenuItem("EdPop02", "&Open a file", nullptr, &EditorPageWidget::onOpenClicked);
  AddMenuItem("EdPop03", "&Save file", nullptr, &EditorPageWidget::onSaveClicked);
  AddMenuItem("EdPop04", "Setup printe&r", nullptr, &EditorPageWidget::onPrinterSetupClicked);
  AddMenuItem("EdPop05", "Pri&nt file", nullptr, &EditorPageWidget::onPrintClicked);
  m_menu->addSeparator()->setObjectName(QStringLiteral("N1"));
  m_cutItem = AddMenuItem("EdPop06", "Cu&t text", "Ctrl+X", &EditorPageWidget::onCutClicked);
  m_copyItem = AddMenuItem("EdPop07", "&Copy text", "Ctrl+C", &EditorPageWidget::onCopyClicked);
  m_pasteItem = AddMenuItem("EdPop08", "&Paste text", "Ctrl+V", &EditorPageWidget::onPasteClicked);
  AddMenuItem("EdPop09", "&Delete text", "Del", &EditorPageWidget::onDeleteClicked);
  AddMenuItem("EdPop10", "Select &all text", "Ctrl+A", &EditorPageWidget::onSelectAllClicked);
}

QAction* EditorPageWidget::AddMenuItem(const char* name, const char* caption, const char* shortcut,
                                       void (EditorPageWidget::*handler)()) {
  QAction* item = m_menu->addAction(QString::fromLatin1(caption));
  item->setObjectName(QString::fromLatin1(name));
  if (shortcut) {
    // Shown in the menu; the editor itself owns these keys, so the item only answers them
    // while it has the focus and never competes with the editor.
    item->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    item->setShortcutContext(Qt::WidgetShortcut);
    item->setShortcutVisibleInContextMenu(true);
  }
  connect(item, &QAction::triggered, this, handler);
  return item;
}

void EditorPageWidget::ApplyFont() {
  m_editor->setFont(m_font);
  const qreal column = QFontMetricsF(m_editor->font()).horizontalAdvance(QLatin1Char('x'));
  m_editor->setTabStopDistance(static_cast<qreal>(app::kTabSize) * column);
  // Qt's fixed column mode never wraps wider than the window, so the width is given in pixels.
  const qreal margins = 2 * m_editor->document()->documentMargin();
  m_editor->setLineWrapColumnOrWidth(
      static_cast<int>(std::ceil(static_cast<qreal>(app::kWrapColumn) * column + margins)) + 1);
}

void EditorPageWidget::SetEditorFontSize(int points) {
  m_font.setPointSize(points);
  ApplyFont();
}

QPrinter& EditorPageWidget::Printer() {
  if (!m_printer) m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *m_printer;
}

void EditorPageWidget::EditorChanged() {
  m_sync->Reload(m_flow.documentNumber != m_shownDocument);
  m_shownDocument = m_flow.documentNumber;
  Refresh();
}

void EditorPageWidget::SetFileName(const std::string& name) {
  m_flow.NewDocument(name);
  m_fileNameLabel->setText(ShownName(name));
}

bool EditorPageWidget::QuerySaveEditor() {
  const bool goOn = m_flow.QuerySaveEditor();
  Refresh();
  return goOn;
}

bool EditorPageWidget::OpenFile(const QString& path) {
  const bool read = m_flow.OpenFile(PathFromQt(path));
  Refresh();
  return read;
}

void EditorPageWidget::Refresh() {
  m_fileNameLabel->setText(ShownName(m_flow.fileName));
  m_fileNameLabel->setToolTip(m_fileNameLabel->text());
  UpdateStatus();
  UpdateEditButtons();
}

void EditorPageWidget::UpdateStatus() {
  m_modifiedLabel->setText(ToQt(m_flow.ModifiedText()));
  m_insertModeLabel->setText(ToQt(app::EditorFlow::InsertModeText(m_editor->overwriteMode())));
  m_encodingLabel->setText(QString::fromLatin1(EncodingName(m_sync->Encoding())));
  const QTextCursor cursor = m_editor->textCursor();
  const QTextBlock block = cursor.block();
  std::size_t offset = 0;
  const std::string shown = m_sync->BlockBytes(block.text(), cursor.positionInBlock(), offset);
  m_caretLabel->setText(ToQt(m_flow.CaretText(static_cast<std::size_t>(block.blockNumber()) + 1, shown, offset)));
}

void EditorPageWidget::UpdateEditButtons() {
  const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
  const bool canPaste = clipboard && clipboard->hasText();
  m_pasteButton->setEnabled(canPaste);
  m_pasteItem->setEnabled(canPaste);
  const bool selection = m_editor->textCursor().hasSelection();
  for (QWidget* button : {m_cutButton, m_copyButton, m_deleteButton}) button->setEnabled(selection);
  for (QAction* item : {m_cutItem, m_copyItem}) item->setEnabled(selection);
}

void EditorPageWidget::onClearClicked() {
  m_flow.ClearEditor();
  Refresh();
}

void EditorPageWidget::onOpenClicked() {
  m_flow.Open();
  Refresh();
}

void EditorPageWidget::onSaveClicked() {
  m_flow.SaveAs();
  Refresh();
}

bool EditorPageWidget::ChoosePrinter(const QString& title) {
  QPrintDialog dialog(&Printer(), this);
  dialog.setObjectName(QStringLiteral("PrintDialog"));
  dialog.setWindowTitle(title);
  // Printing to a PDF file needs no printer at all, so it is always offered.
  dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
  if (dialog.exec() != QDialog::Accepted) return false;
  m_printerChosen = true;
  return true;
}

void EditorPageWidget::onPrinterSetupClicked() { ChoosePrinter(QStringLiteral("Setup printer")); }

void EditorPageWidget::onPrintClicked() {
  // Without a printer set up there is nothing to print on yet: ask for one first.
  if (!m_printerChosen && !ChoosePrinter(QStringLiteral("Print file"))) return;
  const std::vector<std::string> lines = app::PrintLines(m_editor1);
  QPrinter& printer = Printer();
  ShowBusyCursor(true);
  const bool printed = PrintTextLines(printer, EditorFont(10), lines);
  ShowBusyCursor(false);
  if (printed) return;
  const bool toFile = printer.outputFormat() == QPrinter::PdfFormat;
  const QString where = toFile ? printer.outputFileName() : printer.printerName();
  std::string text = "The text could not be printed";
  if (!where.isEmpty()) text += (toFile ? " to " : " on ") + PathFromQt(where);
  text += toFile ? ".\rThe file cannot be written." : ".\rThe printer is not available.";
  m_ui.ShowError(app::MessageId::PrintFailed, text);
}

void EditorPageWidget::onCutClicked() {
  m_editor->cut();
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
  m_editor->setTextCursor(cursor);
  UpdateEditButtons();
}

void EditorPageWidget::onSelectAllClicked() {
  m_editor->setFocus();
  m_editor->selectAll();
  UpdateEditButtons();
}

bool EditorPageWidget::EditorKeyPressed(QKeyEvent* event) {
  UpdateEditButtons();
  if (event->key() == Qt::Key_F10) {
    m_menu->popup(window()->frameGeometry().topLeft() + kMenuOffset);
    return true;
  }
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
  if (event->button() != Qt::RightButton) return false;
  m_menu->popup(event->globalPosition().toPoint());
  return true;
}

void EditorPageWidget::EditorMouseReleased(QMouseEvent* /*event*/) { UpdateEditButtons(); }

bool EditorPageWidget::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::ContextMenu) return true;  // the menu opens on the mouse button instead
  if (watched == m_editor && type == QEvent::KeyPress) return EditorKeyPressed(static_cast<QKeyEvent*>(event));
  if (watched != m_editor->viewport()) return QWidget::eventFilter(watched, event);
  switch (type) {
    case QEvent::MouseButtonPress:
      return EditorMousePressed(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
      EditorMouseReleased(static_cast<QMouseEvent*>(event));
      return false;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // A dropped file opens instead of landing in the text as its name.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (DroppedFile(drag->mimeData()).isEmpty()) return false;
      drag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QString file = DroppedFile(drop->mimeData());
      if (file.isEmpty()) return false;
      drop->acceptProposedAction();
      OpenFile(file);
      return true;
    }
    default:
      return false;
  }
}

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
