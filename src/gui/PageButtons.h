// SPDX-License-Identifier: GPL-3.0-or-later
// What the pages share: their push buttons with hint and accessible name.
#pragma once

#include <QPushButton>

namespace tamrel::gui {

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, const char* hint, bool enabled);

}  // namespace tamrel::gui
