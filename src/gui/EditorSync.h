// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps the visible editor and the text buffer behind it in step. The view holds every
// paragraph as one block (an empty buffer as one empty block), decoded in the document's
// encoding; each edit in the view replaces exactly the paragraphs it touched, and within them
// only the characters that changed get new bytes: the rest keeps the bytes it was read with.
#pragma once

#include <QObject>
#include <QTextEdit>
#include <optional>
#include <string>
#include <vector>

#include "app/TextBuffer.h"
#include "gui/TextCodec.h"

namespace tamrel::gui {

class EditorSync : public QObject {
  Q_OBJECT

 public:
  EditorSync(QTextEdit& view, app::TextBuffer& buffer, QObject* parent = nullptr);

  // The buffer changed through a flow: show it again (its modified flag is left alone). A new
  // document is shown in the encoding its bytes show (UTF-8 when they are valid UTF-8, else
  // Windows-1252); the same document keeps its encoding while its bytes fit it.
  void Reload(bool newDocument);

  TextEncoding Encoding() const { return m_encoding; }
  // The bytes a view block's text stands for, and those of its first `position` UTF-16 units.
  std::string BlockBytes(const QString& text, int position, std::size_t& offset) const;

 signals:
  // The user's edit has reached the buffer.
  void Changed();
  // The user added a character Windows-1252 cannot hold: the whole text is UTF-8 from now on.
  void EncodingChanged();

 private:
  void ContentsChange(int position, int removed, int added);
  // The paragraphs that replace `count` stored ones from `from` (1-based) once the view shows
  // `blocks` in their place; nullopt when a new character has no place in the encoding.
  std::optional<std::vector<std::string>> Merge(std::size_t from, std::size_t count,
                                                const std::vector<QString>& blocks) const;
  void SwitchToUtf8();
  void ResyncModelFromView();

  QTextEdit& m_view;
  app::TextBuffer& m_buffer;
  TextEncoding m_encoding = TextEncoding::Utf8;
  int m_viewBlocks = 1;    // blocks of the view as the buffer last saw them
  bool m_loading = false;  // the view is being filled from the buffer
};

}  // namespace tamrel::gui
