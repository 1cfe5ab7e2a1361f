// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding and escaping of names read from files.
#include "gui/UntrustedText.h"

#include <QStringDecoder>

namespace tamrel::gui {

QString ShownName(const std::string& bytes) {
  const QByteArray raw(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(raw);
  if (utf8.hasError()) text = QString::fromLatin1(raw);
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
