// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps the visible editor and the text buffer behind it in step. The view holds every
// paragraph as one block (an empty buffer as one empty block); each edit in the view replaces
// exactly the paragraphs it touched, so the buffer is always what the user sees, trimmed.
#pragma once

#include <QObject>
#include <QTextEdit>

#include "app/TextBuffer.h"

namespace tamrel::gui {

class EditorSync : public QObject {
  Q_OBJECT

 public:
  EditorSync(QTextEdit& view, app::TextBuffer& buffer, QObject* parent = nullptr);

  // The buffer changed through a flow: show it again (its modified flag is left alone).
  void Reload();

 signals:
  // The user's edit has reached the buffer.
  void Changed();

 private:
  void ContentsChange(int position, int removed, int added);
  void ResyncModelFromView();

  QTextEdit& m_view;
  app::TextBuffer& m_buffer;
  int m_viewBlocks = 1;    // blocks of the view as the buffer last saw them
  bool m_loading = false;  // the view is being filled from the buffer
};

}  // namespace tamrel::gui
