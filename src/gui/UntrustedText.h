// SPDX-License-Identifier: GPL-3.0-or-later
// Names from files (file names, user IDs) as the window shows them: UTF-8 when they are valid
// UTF-8, else Windows-1252, with control characters escaped.
#pragma once

#include <QString>
#include <string>

namespace tamrel::gui {

QString ShownName(const std::string& bytes);

}  // namespace tamrel::gui
