// SPDX-License-Identifier: GPL-3.0-or-later
// What the Decrypt and Keys pages share: their buttons, and a multi-select list drawn from a
// page's lines and selection flags and read back when the user changes the selection.
#pragma once

#include <QFont>
#include <QListWidget>
#include <QPushButton>
#include <string>
#include <vector>

namespace tamrel::gui {

// The fixed-pitch bold font of the file and key lists.
QFont ListFont();

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, const char* hint, bool enabled);

// Shows the lines (rebuilding the list only when they changed) with the given selection.
void ShowLines(QListWidget& list, const std::vector<std::string>& lines, const std::vector<bool>& selected);
// One flag per line: whether the user has it selected.
std::vector<bool> SelectedLines(const QListWidget& list);

}  // namespace tamrel::gui
