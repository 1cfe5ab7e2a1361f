// SPDX-License-Identifier: GPL-3.0-or-later
// The Editor page's status bar `EditorPanel2`: the text's file name, its encoding, whether it
// was modified, insert or overwrite mode, and the caret's line and column. It shows the texts
// it is given; the page and the editor flow word them.
#pragma once

#include <QFrame>

class QLabel;

namespace tamrel::gui {

class EditorStatusBar : public QFrame {
  Q_OBJECT

 public:
  explicit EditorStatusBar(QWidget* parent = nullptr);

  // Also the panel's tool tip, since a long name is cut off.
  void ShowFileName(const QString& name);
  void ShowState(const QString& encoding, const QString& modified, const QString& insertMode, const QString& caret);

 private:
  QLabel* m_fileNameLabel = nullptr;
  QLabel* m_encodingLabel = nullptr;
  QLabel* m_modifiedLabel = nullptr;
  QLabel* m_insertModeLabel = nullptr;
  QLabel* m_caretLabel = nullptr;
};

}  // namespace tamrel::gui
