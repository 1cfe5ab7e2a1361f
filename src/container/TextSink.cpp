// SPDX-License-Identifier: GPL-3.0-or-later
// Decrypted text for the editor page and the clipboard.
#include "container/TextSink.h"

#include <algorithm>
#include <string_view>

namespace tamrel::container {

// Clears all per-file state, so one sink can take several files in turn.
app::Status TextSink::Begin(const std::string& name) {
  m_lines.Clear();
  m_pending.clear();
  m_received = 0;
  m_name = name;
  return app::Ok();
}

app::Status TextSink::Write(std::span<const std::uint8_t> bytes) {
  const auto tooLarge = [] { return app::Error::Make(app::ErrorCode::BadArgument, "the text is too large"); };
  // The count grows before the bytes are scanned. A Write that passes kMaxTextBytes therefore
  // fails before any of its bytes are collected.
  m_received += bytes.size();
  if (m_received > kMaxTextBytes) return tooLarge();
  for (const std::uint8_t byte : bytes) {
    if (byte != '\n') {
      m_pending.push_back(static_cast<char>(byte));
      continue;
    }
    // "\r\n" ends a line just as "\n" does. A carriage return anywhere else stays in the text.
    if (!m_pending.empty() && m_pending.back() == '\r') m_pending.pop_back();
    AppendPendingLine();
    if (m_lines.ParagraphCount() > kMaxTextLines) return tooLarge();
  }
  return app::Ok();
}

void TextSink::AppendPendingLine() {
  // A line longer than a paragraph may be is kept whole as several paragraphs.
  std::string_view rest = m_pending;
  // The do-while appends one empty paragraph for an empty line. With a paragraph limit L, a line
  // of 2L+1 characters becomes three paragraphs: L, L and 1.
  do {
    m_lines.AppendParagraph(rest.substr(0, app::kMaxParagraphLength));
    rest.remove_prefix(std::min(rest.size(), app::kMaxParagraphLength));
  } while (!rest.empty());
  m_pending.clear();
}

app::Status TextSink::Keep(std::uint32_t /*dosDate*/, bool /*replace*/) {
  // A last line with no line feed after it is still kept.
  if (!m_pending.empty()) AppendPendingLine();
  if (m_place == Place::Editor) {
    m_editor.Clear();
    // Wrapped lines are numbered from 1 through WrappedLineCount.
    for (std::size_t n = 1; n <= m_lines.WrappedLineCount(); ++n) m_editor.AppendParagraph(m_lines.WrappedLine(n));
    m_lines.Clear();
    m_editor.SetModified(true);
    m_ui.SetEditorFileName(m_name);
    m_ui.EditorChanged();
    return app::Ok();
  }
  // The hidden buffer is cleared whether or not the clipboard took the text.
  const bool placed = m_ui.SetClipboardText(m_lines.Text());
  m_lines.Clear();
  if (!placed) return app::Error::Make(app::ErrorCode::BadArgument, "the clipboard refused the text");
  return app::Ok();
}

void TextSink::Drop() {
  m_lines.Clear();
  m_pending.clear();
}

}  // namespace tamrel::container
