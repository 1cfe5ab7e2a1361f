// SPDX-License-Identifier: GPL-3.0-or-later
// Help: the manual in a window of its own, and the About box with version and license.
#pragma once

class QWidget;

namespace tamrel::gui {

// Shows the manual shipped with the program (one window, raised when shown again).
void ShowManual(QWidget* mainWindow);
// The About box: program, version, license.
void ShowAbout(QWidget* mainWindow);

}  // namespace tamrel::gui
