// SPDX-License-Identifier: GPL-3.0-or-later
// Replaying the view's edits on the text buffer.
#include "gui/EditorSync.h"

#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

namespace tamrel::gui {

namespace {

constexpr QChar kBreak(QChar::ParagraphSeparator);  // never in a block: it ends one

// Paragraphs as one text, with kBreak between them, and where each unit of it lies in bytes.
struct Joined {
  QString text;
  std::vector<std::size_t> starts;                  // index in `text` where each paragraph starts
  std::vector<std::vector<std::uint32_t>> offsets;  // byte offset of each unit of each paragraph
};

Joined Join(const app::TextBuffer& buffer, std::size_t from, std::size_t count, TextEncoding encoding) {
  Joined joined;
  for (std::size_t k = 0; k < count; ++k) {
    if (k > 0) joined.text += kBreak;
    joined.starts.push_back(static_cast<std::size_t>(joined.text.size()));
    joined.offsets.emplace_back();
    joined.text += ShowParagraph(buffer.Paragraph(from + k), encoding, &joined.offsets.back());
  }
  return joined;
}

// The paragraph and byte offset of unit `at` of a joined text; a break belongs to the end of
// the paragraph before it.
std::pair<std::size_t, std::size_t> BytePoint(const Joined& joined, std::size_t at) {
  std::size_t k = joined.starts.size() - 1;
  while (k > 0 && joined.starts[k] > at) --k;
  return {k, joined.offsets[k][at - joined.starts[k]]};
}

bool SplitsPair(const QString& text, qsizetype at) { return at > 0 && at < text.size() && text[at].isLowSurrogate(); }

}  // namespace

EditorSync::EditorSync(QTextEdit& view, app::TextBuffer& buffer, QObject* parent)
    : QObject(parent), m_view(view), m_buffer(buffer) {
  connect(m_view.document(), &QTextDocument::contentsChange, this, &EditorSync::ContentsChange);
}

void EditorSync::Reload(bool newDocument) {
  bool utf8 = true;
  for (std::size_t n = 1; n <= m_buffer.ParagraphCount() && utf8; ++n) utf8 = IsValidUtf8(m_buffer.Paragraph(n));
  if (!utf8)
    m_encoding = TextEncoding::Windows1252;
  else if (newDocument)
    m_encoding = TextEncoding::Utf8;

  QString text;
  for (std::size_t n = 1; n <= m_buffer.ParagraphCount(); ++n) {
    if (n > 1) text += QLatin1Char('\n');
    text += ShowParagraph(m_buffer.Paragraph(n), m_encoding);
  }
  m_loading = true;
  m_view.setPlainText(text);
  m_loading = false;
  m_viewBlocks = m_view.document()->blockCount();
}

std::string EditorSync::BlockBytes(const QString& text, int position, std::size_t& offset) const {
  const auto store = [this](QStringView shown) {
    return StoreParagraph(shown, m_encoding).value_or(StoreParagraph(shown, TextEncoding::Utf8).value_or(""));
  };
  offset = store(QStringView(text).left(std::clamp<qsizetype>(position, 0, text.size()))).size();
  return store(text);
}

std::optional<std::vector<std::string>> EditorSync::Merge(std::size_t from, std::size_t count,
                                                          const std::vector<QString>& blocks) const {
  const Joined old = Join(m_buffer, from, count, m_encoding);
  QString now;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (i > 0) now += kBreak;
    now += blocks[i];
  }
  // What stayed the same at both ends keeps its bytes; only what lies between is new.
  qsizetype prefix = 0;
  while (prefix < old.text.size() && prefix < now.size() && old.text[prefix] == now[prefix]) ++prefix;
  if (SplitsPair(old.text, prefix) || SplitsPair(now, prefix)) --prefix;
  qsizetype suffix = 0;
  while (suffix < old.text.size() - prefix && suffix < now.size() - prefix &&
         old.text[old.text.size() - 1 - suffix] == now[now.size() - 1 - suffix])
    ++suffix;
  if (SplitsPair(old.text, old.text.size() - suffix) || SplitsPair(now, now.size() - suffix)) --suffix;

  std::vector<std::string> paragraphs(1);
  if (count > 0) {
    const auto [lastKept, keptBytes] = BytePoint(old, static_cast<std::size_t>(prefix));
    for (std::size_t k = 0; k < lastKept; ++k) {
      paragraphs.back() += m_buffer.Paragraph(from + k);
      paragraphs.emplace_back();
    }
    paragraphs.back() += m_buffer.Paragraph(from + lastKept).substr(0, keptBytes);
  }
  const QStringList added = now.mid(prefix, now.size() - suffix - prefix).split(kBreak);
  for (qsizetype i = 0; i < added.size(); ++i) {
    if (i > 0) paragraphs.emplace_back();
    const std::optional<std::string> bytes = EncodeText(added[i], m_encoding);
    if (!bytes) return std::nullopt;
    paragraphs.back() += *bytes;
  }
  if (count > 0) {
    const auto [firstKept, keptFrom] = BytePoint(old, static_cast<std::size_t>(old.text.size() - suffix));
    paragraphs.back() += m_buffer.Paragraph(from + firstKept).substr(keptFrom);
    for (std::size_t k = firstKept + 1; k < count; ++k) paragraphs.push_back(m_buffer.Paragraph(from + k));
  }
  return paragraphs;
}

void EditorSync::SwitchToUtf8() {
  std::vector<std::string> paragraphs;
  paragraphs.reserve(m_buffer.ParagraphCount());
  for (std::size_t n = 1; n <= m_buffer.ParagraphCount(); ++n)
    paragraphs.push_back(*EncodeText(DecodeText(m_buffer.Paragraph(n), m_encoding), TextEncoding::Utf8));
  m_buffer.ReplaceParagraphs(std::move(paragraphs));
  m_encoding = TextEncoding::Utf8;
  emit EncodingChanged();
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
    std::vector<QString> texts;
    for (QTextBlock block = document->findBlockByNumber(first); block.isValid() && block.blockNumber() <= last;
         block = block.next())
      texts.push_back(block.text());
    const auto from = static_cast<std::size_t>(first) + 1;
    const std::size_t count = stored == 0 ? 0 : static_cast<std::size_t>(replaced);
    std::optional<std::vector<std::string>> paragraphs = Merge(from, count, texts);
    if (!paragraphs) {
      SwitchToUtf8();
      paragraphs = Merge(from, count, texts);
    }
    bool same = count == paragraphs->size();
    for (std::size_t i = 0; same && i < count; ++i)
      same = m_buffer.Paragraph(from + i) == app::NormalizeParagraph((*paragraphs)[i]);
    if (!same) {
      m_buffer.ReplaceParagraphs(from, count, std::move(*paragraphs));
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
  for (QTextBlock block = m_view.document()->begin(); block.isValid(); block = block.next()) {
    std::optional<std::string> bytes = StoreParagraph(block.text(), m_encoding);
    if (!bytes) {
      SwitchToUtf8();
      return ResyncModelFromView();
    }
    paragraphs.push_back(std::move(*bytes));
  }
  m_buffer.ReplaceParagraphs(std::move(paragraphs));
  m_buffer.SetModified(true);
}

}  // namespace tamrel::gui
