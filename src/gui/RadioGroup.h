// SPDX-License-Identifier: GPL-3.0-or-later
// A captioned group of radio buttons with one chosen item, addressed by its index.
#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

namespace tamrel::gui {

class RadioGroup : public QGroupBox {
  Q_OBJECT

 public:
  RadioGroup(const QString& objectName, const QString& caption, const QStringList& items, QWidget* parent = nullptr);

  // -1 when no item is chosen.
  int ItemIndex() const { return m_buttons.checkedId(); }
  // An index outside the items chooses none.
  void SetItemIndex(int index);

 private:
  QButtonGroup m_buttons;
};

}  // namespace tamrel::gui
