// SPDX-License-Identifier: GPL-3.0-or-later
// Printing lines of 8-bit text through QPainter.
#include "gui/TextPrinter.h"

#include <QFontMetricsF>
#include <QPainter>

#include "gui/QtText.h"

namespace tamrel::gui {

bool PrintTextLines(QPrinter& printer, const QFont& font, const std::vector<std::string>& lines) {
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  painter.setFont(font);
  const QFontMetricsF metrics(painter.font(), &printer);
  const qreal pageHeight = printer.pageRect(QPrinter::DevicePixel).height();
  qreal top = 0;
  for (const std::string& line : lines) {
    // A new page starts only when something is already on the page and the next line would pass
    // its bottom, so a line taller than a page is still printed and no blank pages are started.
    if (top > 0 && top + metrics.lineSpacing() > pageHeight) {
      printer.newPage();
      top = 0;
    }
    // drawText takes the baseline, so the ascent is added to place the line's top at `top`.
    painter.drawText(QPointF(0, top + metrics.ascent()), ToQt(line));
    top += metrics.lineSpacing();
  }
  return painter.end();
}

}  // namespace tamrel::gui
