// SPDX-License-Identifier: GPL-3.0-or-later
// Replaying the view's edits on the text buffer.
#include "gui/EditorSync.h"

#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <string>
#include <vector>

#include "gui/GuiInteraction.h"

namespace tamrel::gui {

EditorSync::EditorSync(QTextEdit& view, app::TextBuffer& buffer, QObject* parent)
    : QObject(parent), m_view(view), m_buffer(buffer) {
  connect(m_view.document(), &QTextDocument::contentsChange, this, &EditorSync::ContentsChange);
}

void EditorSync::Reload() {
  m_loading = true;
  m_view.setPlainText(ToQt(m_buffer.Text("\n")));
  m_loading = false;
  m_viewBlocks = m_view.document()->blockCount();
}

void EditorSync::ContentsChange(int position, int removed, int added) {
  if (m_loading) return;
  const QTextDocument* document = m_view.document();
  const int blocks = document->blockCount();
  // Blocks before `position` and after the added text are the old ones, so the blocks the
  // change now spans replace as many old ones as are left once the difference in the block
  // count is taken off. Qt may overstate `added`; that only widens the range replaced.
  const int first = document->findBlock(position).blockNumber();
  const int end = std::min(position + added, document->characterCount() - 1);
  const int last = document->findBlock(end).blockNumber();
  const int replaced = (last - first + 1) - (blocks - m_viewBlocks);
  const std::size_t stored = m_buffer.ParagraphCount();
  // An empty buffer is shown as one empty block.
  const bool consistent = stored == static_cast<std::size_t>(m_viewBlocks) || (stored == 0 && m_viewBlocks == 1);
  if (!consistent || first < 0 || replaced < 0 || first + replaced > m_viewBlocks) {
    ResyncModelFromView();
  } else {
    std::vector<std::string> paragraphs;
    for (QTextBlock block = document->findBlockByNumber(first); block.isValid() && block.blockNumber() <= last;
         block = block.next()) {
      paragraphs.push_back(FromQt(block.text()));
    }
    const auto from = static_cast<std::size_t>(first) + 1;
    const std::size_t count = stored == 0 ? 0 : static_cast<std::size_t>(replaced);
    bool same = count == paragraphs.size();
    for (std::size_t i = 0; same && i < count; ++i)
      same = m_buffer.Paragraph(from + i) == app::NormalizeParagraph(paragraphs[i]);
    if (!same) {
      m_buffer.ReplaceParagraphs(from, count, std::move(paragraphs));
      m_buffer.SetModified(true);
    } else if (added != removed) {
      m_buffer.SetModified(true);  // blanks typed at a line's end
    }
  }
  m_viewBlocks = blocks;
  emit Changed();
}

void EditorSync::ResyncModelFromView() {
  std::vector<std::string> paragraphs;
  for (QTextBlock block = m_view.document()->begin(); block.isValid(); block = block.next())
    paragraphs.push_back(FromQt(block.text()));
  m_buffer.ReplaceParagraphs(std::move(paragraphs));
  m_buffer.SetModified(true);
}

}  // namespace tamrel::gui
