// SPDX-License-Identifier: GPL-3.0-or-later
// Texts and paths between the core's bytes and Qt's strings, for every widget that shows them.
#pragma once

#include <QString>
#include <string>

namespace tamrel::gui {

// Text bytes as the widgets show them (UTF-8 when valid, else Windows-1252).
QString ToQt(const std::string& text);
// A message's text: as ToQt, with "\r" as a line break.
QString MessageText(const std::string& text);
// File names are the file system's own bytes, whatever their encoding.
QString PathToQt(const std::string& path);
std::string PathFromQt(const QString& path);

}  // namespace tamrel::gui
