// SPDX-License-Identifier: GPL-3.0-or-later
// A captioned group of radio buttons with one chosen item.
#include "gui/RadioGroup.h"

#include <QRadioButton>
#include <QVBoxLayout>

namespace tamrel::gui {

RadioGroup::RadioGroup(const QString& objectName, const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent) {
  setObjectName(objectName);
  auto* layout = new QVBoxLayout(this);
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], this);
    button->setObjectName(objectName + QString::number(i));
    m_buttons.addButton(button, i);
    layout->addWidget(button);
  }
  layout->addStretch();
  SetItemIndex(0);
}

void RadioGroup::SetItemIndex(int index) {
  if (QAbstractButton* button = m_buttons.button(index)) {
    button->setChecked(true);
    return;
  }
  // No item chosen: lift the exclusive rule for a moment to uncheck.
  m_buttons.setExclusive(false);
  for (QAbstractButton* b : m_buttons.buttons()) b->setChecked(false);
  m_buttons.setExclusive(true);
}

}  // namespace tamrel::gui
