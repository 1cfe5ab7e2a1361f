// SPDX-License-Identifier: GPL-3.0-or-later
// Texts and paths between bytes and Qt strings.
#include "gui/QtText.h"

#include <QFile>

#include "gui/TextCodec.h"

namespace tamrel::gui {

QString ToQt(const std::string& text) { return ShowBytes(text); }

QString MessageText(const std::string& text) {
  QString shown = ToQt(text);
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

QString PathToQt(const std::string& path) {
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string PathFromQt(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace tamrel::gui
