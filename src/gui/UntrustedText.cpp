// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding and escaping of names read from files.
#include "gui/UntrustedText.h"

#include "gui/TextCodec.h"

namespace tamrel::gui {

QString ShownName(const std::string& bytes) {
  const QString text = ShowBytes(bytes);
  QString shown;
  shown.reserve(text.size());
  for (const QChar c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || (c.unicode() >= 0x80 && c.unicode() < 0xA0))
      shown += QStringLiteral("\\x") + QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
    else
      shown += c;
  }
  return shown;
}

}  // namespace tamrel::gui
