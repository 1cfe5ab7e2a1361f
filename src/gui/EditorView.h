// SPDX-License-Identifier: GPL-3.0-or-later
// The Editor page's visible editor `Editor1`: plain text in a fixed-pitch font, wrapped at the
// buffer's 80 columns, asking for room for 80 columns and 25 lines. What it copies carries the
// bytes the selection stands for, not Qt's own reading of them.
#pragma once

#include <QFont>
#include <QTextEdit>

class QMimeData;

namespace tamrel::gui {

class EditorSync;

// The editor's font at this size; printing uses it too.
QFont EditorFont(int points);

class EditorView : public QTextEdit {
  Q_OBJECT

 public:
  explicit EditorView(QWidget* parent = nullptr);

  // Where copied text takes its bytes from.
  void SetSync(EditorSync* sync) { m_sync = sync; }
  // The narrow-screen font size; the wrap width and tab stops follow the font.
  void SetFontSize(int points);

  QSize sizeHint() const override;

 protected:
  QMimeData* createMimeDataFromSelection() const override;

 private:
  void ApplyFont();

  EditorSync* m_sync = nullptr;
  QFont m_font;
};

}  // namespace tamrel::gui
