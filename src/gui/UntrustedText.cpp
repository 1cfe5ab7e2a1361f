// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding and escaping of names read from files.
#include "gui/UntrustedText.h"

#include "app/PrintableText.h"

namespace tamrel::gui {

QString ShownName(const std::string& bytes) { return QString::fromStdString(app::Printable(bytes)); }

}  // namespace tamrel::gui
