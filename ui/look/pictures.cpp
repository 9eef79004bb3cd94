/*
 * Renders SVG resources into pixmaps through one helper, at the picture's own size or once per
 * icon size; a name that gives no valid SVG yields a null result.
 */
#include "ui/look/pictures.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace vesk::ui {
namespace {

QPixmap Draw(QSvgRenderer& renderer, const QSize& size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has uninitialised pixels, which would show wherever the picture paints nothing.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter);
  painter.end();
  return QPixmap::fromImage(image);
}

}  // namespace

QPixmap Picture(const QString& name) {
  QSvgRenderer renderer(QStringLiteral(":/pictures/%1.svg").arg(name));
  if (!renderer.isValid()) return {};
  return Draw(renderer, renderer.defaultSize());
}

QIcon PictureIcon(const QString& name) {
  QSvgRenderer renderer(QStringLiteral(":/pictures/%1.svg").arg(name));
  QIcon icon;
  if (!renderer.isValid()) return icon;
  for (const int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
    icon.addPixmap(Draw(renderer, QSize(side, side)));
  }
  return icon;
}

}  // namespace vesk::ui
