// SPDX-License-Identifier: GPL-3.0-or-later
// The pages' shared button helper.
#include "gui/PageButtons.h"

namespace tamrel::gui {

// Creates the button already owned by parent. The caption and hint also serve as its accessible
// name and description, and fromLatin1 maps each byte of them to one character.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, const char* hint, bool enabled) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setToolTip(QString::fromLatin1(hint));
  button->setAccessibleName(QString::fromLatin1(caption));
  button->setAccessibleDescription(QString::fromLatin1(hint));
  button->setEnabled(enabled);
  return button;
}

}  // namespace tamrel::gui
