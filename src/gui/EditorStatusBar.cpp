// SPDX-License-Identifier: GPL-3.0-or-later
// The Editor page's status bar.
#include "gui/EditorStatusBar.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

namespace tamrel::gui {

// Builds one row of five sunken label panels: the file name first, taking whatever width is left,
// then encoding, modified, insert mode and caret panels, each at least as wide as a sample of its
// widest text.
EditorStatusBar::EditorStatusBar(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("EditorPanel2"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 1, 0, 0);
  row->setSpacing(2);
  // Widths are measured in the frame's own font, which the labels inherit, so a sample measured
  // here fits the label that shows it.
  const QFontMetrics metrics(font());
  // A panel as wide as its widest text; without one, the panel that takes the room left.
  const auto panel = [&](const char* name, const char* role, const char* widest) {
    auto* label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(name));
    label->setAccessibleName(QString::fromLatin1(role));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    if (widest) {
      // One average character width is added to the sample's advance as slack, so the widest text
      // still fits inside the panel's sunken frame.
      label->setMinimumWidth(metrics.horizontalAdvance(QString::fromLatin1(widest)) + metrics.averageCharWidth());
      row->addWidget(label);
    } else {
      // A long file name must not widen the window.
      label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      // Stretch factor 1 gives this panel all the spare width of the row; the other panels keep
      // their minimum.
      row->addWidget(label, 1);
    }
    return label;
  };
  m_fileNameLabel = panel("EditorPanel3", "File name", nullptr);
  m_encodingLabel = panel("EditorEncoding", "Encoding", "Windows-1252");
  m_modifiedLabel = panel("EditorPanel4", "Modified", "modified");
  m_insertModeLabel = panel("EditorPanel5", "Insert mode", "overwrite");
  // The caret sample holds a five-digit line number and count and a three-digit column, so caret
  // texts of that size fit without the panel growing.
  m_caretLabel = panel("EditorPanel6", "Caret position", "L: 00000 of 00000  C: 000");
}

void EditorStatusBar::ShowFileName(const QString& name) {
  m_fileNameLabel->setText(name);
  m_fileNameLabel->setToolTip(name);
}

// Only sets the four texts; an empty string clears its panel.
void EditorStatusBar::ShowState(const QString& encoding, const QString& modified, const QString& insertMode,
                                const QString& caret) {
  m_encodingLabel->setText(encoding);
  m_modifiedLabel->setText(modified);
  m_insertModeLabel->setText(insertMode);
  m_caretLabel->setText(caret);
}

}  // namespace tamrel::gui
