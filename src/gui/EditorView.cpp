// SPDX-License-Identifier: GPL-3.0-or-later
// The Editor page's visible editor.
#include "gui/EditorView.h"

#include <QFontMetricsF>
#include <QScrollBar>
#include <QStringList>
#include <QTextDocument>
#include <cmath>
#include <string>

#include "app/TextBuffer.h"
#include "gui/ClipboardText.h"
#include "gui/EditorSync.h"

namespace tamrel::gui {

QFont EditorFont(int points) {
  QFont font(QStringLiteral("Courier New"), points);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  return font;
}

EditorView::EditorView(QWidget* parent) : QTextEdit(parent), m_font(EditorFont(10)) {
  setObjectName(QStringLiteral("Editor1"));
  setAccessibleName(QStringLiteral("Editor text"));
  setAcceptRichText(false);
  // The display wraps at 80 columns of the font like the buffer (ApplyFont sets the width),
  // scrolling sideways in a narrower window; line numbers always come from the buffer's rule.
  setLineWrapMode(QTextEdit::FixedPixelWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  ApplyFont();
}

void EditorView::SetFontSize(int points) {
  m_font.setPointSize(points);
  ApplyFont();
}

void EditorView::ApplyFont() {
  setFont(m_font);
  const qreal column = QFontMetricsF(font()).horizontalAdvance(QLatin1Char('x'));
  setTabStopDistance(static_cast<qreal>(app::kTabSize) * column);
  // Qt's fixed column mode never wraps wider than the window, so the width is given in pixels.
  const qreal margins = 2 * document()->documentMargin();
  setLineWrapColumnOrWidth(static_cast<int>(std::ceil(static_cast<qreal>(app::kWrapColumn) * column + margins)) + 1);
}

QSize EditorView::sizeHint() const {
  const int frame = 2 * frameWidth();
  return {lineWrapColumnOrWidth() + frame + verticalScrollBar()->sizeHint().width(),
          fontMetrics().lineSpacing() * 25 + frame};
}

QMimeData* EditorView::createMimeDataFromSelection() const {
  if (!m_sync) return QTextEdit::createMimeDataFromSelection();
  std::string bytes;
  const QStringList blocks = textCursor().selectedText().split(QChar(QChar::ParagraphSeparator));
  for (qsizetype i = 0; i < blocks.size(); ++i) {
    std::size_t unused = 0;
    if (i > 0) bytes += "\r\n";
    bytes += m_sync->BlockBytes(blocks[i], 0, unused);
  }
  return TextMimeData(bytes, m_sync->Encoding());
}

}  // namespace tamrel::gui
