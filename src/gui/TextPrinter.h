// SPDX-License-Identifier: GPL-3.0-or-later
// The printer as a text device: lines in a fixed font, one after the other, a new page when
// the page is full.
#pragma once

#include <QFont>
#include <QPrinter>
#include <string>
#include <vector>

namespace tamrel::gui {

// False when the printer could not be opened; closing the device at the end ends the job.
bool PrintTextLines(QPrinter& printer, const QFont& font, const std::vector<std::string>& lines);

}  // namespace tamrel::gui
