// SPDX-License-Identifier: GPL-3.0-or-later
// Bundled SVG icons drawn in the palette's colours.
#include "gui/Icons.h"

#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSvgRenderer>
#include <mutex>

// Resources compiled into a static library register only when asked to.
static void RegisterResources() { Q_INIT_RESOURCE(gui); }

namespace tamrel::gui {

void UseBundledResources() {
  static std::once_flag once;
  std::call_once(once, RegisterResources);
}

namespace {

// The SVGs draw in "currentColor" and "accentColor"; both become palette colours when
// the icon is painted.
class PaletteSvgEngine : public QIconEngine {
 public:
  explicit PaletteSvgEngine(QByteArray svg) : m_svg(std::move(svg)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State /*state*/) override {
    const QPalette palette = QGuiApplication::palette();
    const QPalette::ColorGroup group = mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active;
    QByteArray svg = m_svg;
    svg.replace("currentColor", palette.color(group, QPalette::WindowText).name().toLatin1());
    svg.replace("accentColor", (mode == QIcon::Disabled ? palette.color(group, QPalette::WindowText)
                                                        : palette.color(group, QPalette::Highlight))
                                   .name()
                                   .toLatin1());
    QSvgRenderer renderer(svg);
    renderer.render(painter, rect);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return pixmap;
  }

  QIconEngine* clone() const override { return new PaletteSvgEngine(m_svg); }

 private:
  QByteArray m_svg;
};

}  // namespace

QIcon BundledIcon(const char* name) {
  UseBundledResources();
  QFile file(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name)));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QIcon(new PaletteSvgEngine(file.readAll()));
}

}  // namespace tamrel::gui
