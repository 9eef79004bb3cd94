#include "ui/chart/dense_trace.h"

#include <QChart>
#include <QElapsedTimer>
#include <QLineSeries>
#include <QPaintEngine>
#include <QPainter>
#include <QValueAxis>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ui/chart/trace_coverage.h"

namespace vesk::ui {
namespace {

// Above everything Qt Charts draws in the plot, as its series are.
constexpr double kOverSeries = 100;

// The fraction of `v` beyond its whole part, as Qt Charts takes it for the series' clip.
double Fraction(double v) { return v - static_cast<int>(v); }

// `x` times `a` / 255 in each of the four bytes of `x`, rounded as the raster engine's blends
// round it.
QRgb Scaled(QRgb x, unsigned a) {
  // Two bytes at a time, apart by a byte of room.
  std::uint64_t t = ((x | (std::uint64_t{x} << 24)) & 0x00ff00ff00ff00ffull) * a;
  t = ((t + ((t >> 8) & 0x00ff00ff00ff00ffull) + 0x0080008000800080ull) >> 8) &
      0x00ff00ff00ff00ffull;
  return static_cast<QRgb>(t | (t >> 24));
}

}  // namespace

// The pictures that give each pixel what the series' segments laid over it one by one would:
// the first holds the pixels that one of them covered whole, finished, and the first part laid
// over each other pixel; each next picture the next parts. Drawn in order over what lies
// beneath, each blends as the series' next segment would have.
void DenseTrace::Paint(const TraceCoverage& coverage, QRgb colour) {
  layers_.clear();
  const PixelBox box = coverage.Box();
  colour |= 0xff000000u;
  std::array<QRgb, 256> shades{};
  for (unsigned a = 0; a < 256; ++a) shades[a] = Scaled(colour, a);
  const std::uint8_t* whole = coverage.Whole();
  const std::uint8_t* parts = coverage.Parts();
  const int count = coverage.Layers();
  for (int k = 0; k < std::max(count, 1); ++k) {
    const TraceCoverage::Bounds all{0, 0, box.width - 1, box.height - 1};
    const TraceCoverage::Bounds bound = k == 0 ? all : coverage.LayerBounds(k);
    const int width = bound.right - bound.left + 1;
    const int height = bound.bottom - bound.top + 1;
    if (width <= 0 || height <= 0) continue;
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    const std::uint8_t* part = count > 0 ? coverage.Layer(k) : nullptr;
    auto* pixels = reinterpret_cast<QRgb*>(picture.bits());
    const auto stride = static_cast<std::size_t>(picture.bytesPerLine() / 4);
    for (int x = bound.left; x <= bound.right; ++x) {
      QRgb* out = pixels + (x - bound.left);
      for (int y = bound.top; y <= bound.bottom; ++y, out += stride) {
        const std::size_t i = coverage.Index(x, y);
        QRgb pixel = 0;
        if (whole[i] != 0) {
          if (k == 0) {
            pixel = colour;
            for (int p = 0; p < parts[i]; ++p) {
              const unsigned a = coverage.Layer(p)[i];
              pixel = shades[a] + Scaled(pixel, 255 - a);
            }
          }
        } else if (k < parts[i]) {
          pixel = shades[part[i]];
        }
        *out = pixel;
      }
    }
    layers_.push_back(
        {picture, QPoint(box.left + bound.left, box.top + bound.top)});
  }
}

DenseTrace::DenseTrace(QChart* chart, QLineSeries* series, QValueAxis* x, QValueAxis* y)
    : QGraphicsObject(chart), chart_(chart), series_(series), x_(x), y_(y) {
  setZValue(kOverSeries);
  connect(chart, &QChart::plotAreaChanged, this, [this](const QRectF& plot) {
    prepareGeometryChange();
    bounds_ = plot.adjusted(-2, -2, 2, 2);
  });
}

void DenseTrace::SetPoints(QList<QPointF> points) {
  if (points.isEmpty() && points_.isEmpty()) return;
  points_ = std::move(points);
  kept_ = false;
  prepareGeometryChange();
  bounds_ = chart_->plotArea().adjusted(-2, -2, 2, 2);
  update();
}

QRectF DenseTrace::boundingRect() const { return bounds_; }

void DenseTrace::paint(QPainter* painter, const QStyleOptionGraphicsItem* /*option*/,
                       QWidget* /*widget*/) {
  if (points_.isEmpty()) return;
  const QRectF plot = chart_->plotArea();
  const Made made{plot, x_->min(), x_->max(), y_->min(), y_->max()};
  if (!(made.xMax > made.xMin) || !(made.yMax > made.yMin)) return;

  // Where the series puts its points and how it clips them: its item stands at the plot's
  // top left, the clip reaches out to whole pixels there and half a pixel at the far sides.
  const double dx = plot.width() / (made.xMax - made.xMin);
  const double dy = plot.height() / (made.yMax - made.yMin);
  auto at = [&](const QPointF& p) {
    return QPointF((p.x() - made.xMin) * dx, (p.y() - made.yMin) * -dy + plot.height());
  };
  const double x1 = Fraction(plot.left());
  const double y1 = Fraction(plot.top());
  const double x2 = Fraction(plot.width() + 0.5);
  const double y2 = Fraction(plot.height() + 0.5);
  const QRectF clip =
      QRectF(QPointF(), plot.size()).adjusted(-x1, -y1, std::max(x1, x2), std::max(y1, y2));
  const QPen pen = series_->pen();
  const QTransform device = painter->deviceTransform();
  const bool onPixels = painter->paintEngine()->type() == QPaintEngine::Raster &&
                        painter->testRenderHint(QPainter::Antialiasing) &&
                        device.type() <= QTransform::TxTranslate &&
                        device.dx() == std::round(device.dx()) &&
                        device.dy() == std::round(device.dy()) &&
                        pen.style() == Qt::SolidLine && pen.capStyle() == Qt::SquareCap;
  painter->save();
  painter->translate(plot.topLeft());
  painter->setClipRect(clip);
  if (!onPixels) {
    painter->setPen(pen);
    for (qsizetype i = 1; i < points_.size(); ++i) {
      painter->drawLine(at(points_[i - 1]), at(points_[i]));
    }
    painter->restore();
    return;
  }
  painter->translate(-plot.topLeft());

  // The transform moves by whole pixels only: the pictures are made in the item's coordinates
  // and land on the same pixels.
  if (!kept_ || !(made == made_)) {
    std::vector<TracePoint> points;
    points.reserve(static_cast<std::size_t>(points_.size()));
    for (const QPointF& p : std::as_const(points_)) {
      const QPointF g = at(p);
      points.push_back({g.x() + plot.left(), g.y() + plot.top()});
    }
    const QRect box = clip.translated(plot.topLeft()).toAlignedRect();
    QElapsedTimer t0; t0.start();
    TraceCoverage cov(points, pen.widthF(), {box.left(), box.top(), box.width(), box.height()});
    const qint64 a = t0.nsecsElapsed();
    Paint(cov, pen.color().rgb());
    if (qEnvironmentVariableIsSet("DT_DEBUG")) qInfo("points %d box %dx%d layers %d cov %.2f ms paint %.2f ms", int(points.size()), box.width(), box.height(), cov.Layers(), a / 1e6, (t0.nsecsElapsed() - a) / 1e6);
    made_ = made;
    kept_ = true;
  }
  for (const Layer& layer : layers_) painter->drawImage(layer.at, layer.picture);
  painter->restore();
}

}  // namespace vesk::ui
