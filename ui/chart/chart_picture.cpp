#include "ui/chart/chart_picture.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QWidget>

namespace vesk::ui {
namespace {

// Twice the pixels, for print.
constexpr int kPngScale = 2;

// On white all through: the caption's background too, which the window draws in its own colour.
void Draw(QWidget& group, QPainter& painter) {
  const QPalette shown = group.palette();
  QPalette white = shown;
  white.setColor(QPalette::Window, Qt::white);
  group.setPalette(white);
  group.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
  group.setPalette(shown);
}

}  // namespace

std::optional<PictureFormat> PictureFormatOf(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("png")) return PictureFormat::kPng;
  if (suffix == QLatin1String("svg")) return PictureFormat::kSvg;
  return std::nullopt;
}

bool SaveChartPicture(QWidget& group, const QString& title, const QString& path,
                      PictureFormat format, QString& error) {
  // Drawn in memory first and written in one go, so that a failed write leaves no half picture.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  const QSize size = group.size();
  if (format == PictureFormat::kPng) {
    QImage image(size * kPngScale, QImage::Format_RGB32);
    image.setDevicePixelRatio(kPngScale);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      Draw(group, painter);
    }
    image.save(&buffer, "PNG");
  } else {
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setTitle(title);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(), size));
    QPainter painter(&svg);
    painter.fillRect(QRect(QPoint(), size), Qt::white);
    Draw(group, painter);
  }
  buffer.close();

  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    error = file.errorString();
    return false;
  }
  return true;
}

}  // namespace vesk::ui
