// SPDX-License-Identifier: GPL-3.0-or-later
// The program's window icon, drawn at run time (the same picture as the installed SVG icon),
// so no image format plug-in is needed.
#pragma once

#include <QIcon>

namespace tamrel::gui {

QIcon ProgramIcon();

}  // namespace tamrel::gui
