// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own icons, drawn as small SVGs in the resources: no icon theme needed. They
// are drawn in the palette's text colour at any size, so they follow light and dark palettes
// and show disabled where their control is.
#pragma once

#include <QIcon>

namespace tamrel::gui {

// Makes the compiled-in resources (icons, manual) available; any number of calls.
void UseBundledResources();
// ":/icons/<name>.svg" as an icon; a null icon for an unknown name.
QIcon BundledIcon(const char* name);

}  // namespace tamrel::gui
