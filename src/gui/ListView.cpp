// SPDX-License-Identifier: GPL-3.0-or-later
// The pages' shared list and button helpers.
#include "gui/ListView.h"

#include "gui/GuiInteraction.h"

namespace tamrel::gui {

// The pixel size is fixed at 15, so the list text does not follow the screen's point-size scaling.
QFont ListFont() {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPixelSize(15);
  font.setBold(true);
  return font;
}

// The three strings are read as Latin-1; any other encoding would show wrongly.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, const char* hint, bool enabled) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setToolTip(QString::fromLatin1(hint));
  button->setEnabled(enabled);
  return button;
}

void ShowLines(QListWidget& list, const std::vector<std::string>& lines, const std::vector<bool>& selected) {
  QStringList shown;
  for (const std::string& line : lines) shown << ToQt(line);
  // The list is rebuilt only if the number or text of any line differs, so an unchanged list keeps
  // its items as they were.
  bool same = list.count() == shown.size();
  for (int i = 0; same && i < shown.size(); ++i) same = list.item(i)->text() == shown[i];
  if (!same) {
    list.clear();
    list.addItems(shown);
  }
  for (int i = 0; i < list.count(); ++i) {
    const auto n = static_cast<std::size_t>(i);
    // Lines past the end of `selected` are shown unselected; for example three lines with flags
    // {true} select only the first.
    list.item(i)->setSelected(n < selected.size() && selected[n]);
  }
}

std::vector<bool> SelectedLines(const QListWidget& list) {
  std::vector<bool> selected(static_cast<std::size_t>(list.count()), false);
  for (int i = 0; i < list.count(); ++i) selected[static_cast<std::size_t>(i)] = list.item(i)->isSelected();
  return selected;
}

}  // namespace tamrel::gui
