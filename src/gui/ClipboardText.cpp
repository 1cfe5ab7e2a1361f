// SPDX-License-Identifier: GPL-3.0-or-later
// Clipboard text with its bytes.
#include "gui/ClipboardText.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tamrel::gui {

namespace {

// Decodes the bytes and turns every "\r\n" into "\n". Both the clipboard's plain text and the
// read-back check in PlaceOnClipboard go through this one function, so the two always agree.
QString PlainText(const std::string& bytes, TextEncoding encoding) {
  QString text = DecodeText(bytes, encoding);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

}  // namespace

// The caller receives a new object. Handing it to QClipboard::setMimeData passes ownership to the
// clipboard.
QMimeData* TextMimeData(const std::string& bytes, TextEncoding encoding) {
  auto* data = new QMimeData;
  data->setText(PlainText(bytes, encoding));
  // Keeps the raw bytes under the program's own format, including any "\r\n" the plain text lost,
  // so ClipboardBytes can return them unchanged.
  data->setData(QString::fromLatin1(kTextBytesFormat), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  return data;
}

bool PlaceOnClipboard(const std::string& bytes) {
  const TextEncoding encoding = DetectEncoding(bytes);
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setMimeData(TextMimeData(bytes, encoding));
  // Reads the text back and compares it with exactly what was set, so a clipboard that refused or
  // altered the data gives false.
  return clipboard->text() == PlainText(bytes, encoding);
}

std::optional<std::string> ClipboardBytes() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  // The own bytes format is only consulted when text is present as well.
  if (!data || !data->hasText()) return std::nullopt;
  if (data->hasFormat(QString::fromLatin1(kTextBytesFormat))) {
    const QByteArray bytes = data->data(QString::fromLatin1(kTextBytesFormat));
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  }
  // Text from any other source comes back as UTF-8 and keeps its "\n" line breaks.
  return EncodeText(data->text(), TextEncoding::Utf8);
}

}  // namespace tamrel::gui
