// SPDX-License-Identifier: GPL-3.0-or-later
// A page with text lines and a padlock, drawn in the sizes window systems ask for.
#include "gui/ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tamrel::gui {

namespace {

// The picture is laid out on a 64 by 64 grid and scaled to size; at 16 the factor is 0.25, so the
// 40 by 52 page becomes 10 by 13.
QPixmap Draw(int size) {
  QPixmap pixmap(size, size);
  // Transparent, so the corners around the rounded page show the background.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 64.0, size / 64.0);
  const QColor navy(0x1f, 0x3b, 0x73);
  const QColor paper(0xf4, 0xf4, 0xf0);
  p.setPen(QPen(navy, 3));
  p.setBrush(paper);
  p.drawRoundedRect(QRectF(10, 4, 40, 52), 3, 3);
  p.setPen(QPen(QColor(0x7a, 0x8a, 0xa8), 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(18, 16, 42, 16);
  p.drawLine(18, 23, 42, 23);
  // The third text line is shorter (to 32), like a paragraph's last line.
  p.drawLine(18, 30, 32, 30);
  p.setPen(QPen(navy, 4));
  p.setBrush(Qt::NoBrush);
  QPainterPath shackle;
  shackle.moveTo(34, 40);
  shackle.lineTo(34, 34);
  // The arc's rectangle is centred on (42, 34); it starts at its left point (34, 34) and sweeps
  // -180 degrees over the top to (50, 34).
  shackle.arcTo(QRectF(34, 26, 16, 16), 180, -180);
  shackle.lineTo(50, 40);
  p.drawPath(shackle);
  p.setPen(Qt::NoPen);
  p.setBrush(navy);
  // Drawn after the shackle, with its top at 39, so it hides the shackle's lower ends at 40.
  p.drawRoundedRect(QRectF(29, 39, 26, 21), 3, 3);
  p.setBrush(paper);
  // The keyhole is a circle and a slot, both 3 units wide around x = 42, cut out in the paper
  // colour.
  p.drawEllipse(QPointF(42, 48), 3, 3);
  p.drawRect(QRectF(40.5, 48, 3, 7));
  return pixmap;
}

}  // namespace

QIcon ProgramIcon() {
  QIcon icon;
  // Each size is drawn separately, so QIcon can pick an exact pixmap instead of scaling one.
  for (int size : {16, 24, 32, 48, 64, 128}) icon.addPixmap(Draw(size));
  return icon;
}

}  // namespace tamrel::gui
