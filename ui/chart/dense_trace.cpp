#include "ui/chart/dense_trace.h"

#include <QChart>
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

// Rows in a band of the pictures of later parts (see Paint).
constexpr int kBand = 8;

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
  shown_ = 0;
  const PixelBox box = coverage.Box();
  if (box.width <= 0 || box.height <= 0) return;
  colour |= 0xff000000u;
  std::array<QRgb, 256> shades{};
  for (unsigned a = 0; a < 256; ++a) shades[a] = Scaled(colour, a);
  const std::uint8_t* whole = coverage.Whole();
  const std::uint8_t* parts = coverage.Parts();
  const std::uint8_t* blended = coverage.Blended();
  const float* through = coverage.Through();
  // A picture of the pixels `x` to `right`, `y` to `bottom` of the box; those of the last
  // paint are kept for their memory.
  auto picture = [&](int x, int y, int right, int bottom) -> QImage& {
    if (shown_ == layers_.size()) layers_.emplace_back();
    Layer& layer = layers_[shown_++];
    const QSize size(right - x + 1, bottom - y + 1);
    if (layer.picture.size() != size) {
      layer.picture = QImage(size, QImage::Format_ARGB32_Premultiplied);
    }
    layer.at = QPoint(box.left + x, box.top + y);
    return layer.picture;
  };

  // The first picture: every pixel's first part, or the pixel finished. The later parts lie
  // mostly near a segment's ends, so their pictures go in bands of rows, each as wide as its
  // pixels need.
  const int layers = coverage.Layers();
  const int bands = (box.height + kBand - 1) / kBand;
  std::vector<TraceCoverage::Bounds> reach(static_cast<std::size_t>(layers * bands),
                                           {box.width, 0, -1, 0});
  QImage& first = picture(0, 0, box.width - 1, box.height - 1);
  auto* pixels = reinterpret_cast<QRgb*>(first.bits());
  const auto stride = static_cast<std::size_t>(first.bytesPerLine() / 4);
  for (int x = 0; x < box.width; ++x) {
    QRgb* out = pixels + x;
    for (int y = 0; y < box.height; ++y, out += stride) {
      const std::size_t i = coverage.Index(x, y);
      QRgb pixel = 0;
      if (blended[i] != 0) {
        pixel = shades[static_cast<std::size_t>(255 - static_cast<int>(through[i] * 255 + 0.5f))];
      } else if (whole[i] != 0) {
        pixel = colour;
        for (int p = 0; p < parts[i]; ++p) {
          const unsigned a = coverage.Layer(p)[i];
          pixel = shades[a] + Scaled(pixel, 255 - a);
        }
      } else if (parts[i] > 0) {
        pixel = shades[coverage.Layer(0)[i]];
        for (int k = 1; k < parts[i]; ++k) {
          TraceCoverage::Bounds& r = reach[static_cast<std::size_t>(k * bands + y / kBand)];
          r.left = std::min(r.left, x);
          r.right = std::max(r.right, x);
        }
      }
      *out = pixel;
    }
  }
  for (int k = 1; k < layers; ++k) {
    const std::uint8_t* part = coverage.Layer(k);
    for (int band = 0; band < bands; ++band) {
      const TraceCoverage::Bounds r = reach[static_cast<std::size_t>(k * bands + band)];
      if (r.right < r.left) continue;
      const int top = band * kBand;
      const int bottom = std::min(box.height, top + kBand) - 1;
      QImage& later = picture(r.left, top, r.right, bottom);
      for (int y = top; y <= bottom; ++y) {
        auto* line = reinterpret_cast<QRgb*>(later.scanLine(y - top));
        for (int x = r.left; x <= r.right; ++x) {
          const std::size_t i = coverage.Index(x, y);
          line[x - r.left] = blended[i] == 0 && whole[i] == 0 && k < parts[i] ? shades[part[i]] : 0;
        }
      }
    }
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
  const bool onPixels =
      painter->paintEngine()->type() == QPaintEngine::Raster &&
      painter->testRenderHint(QPainter::Antialiasing) && device.type() <= QTransform::TxTranslate &&
      device.dx() == std::round(device.dx()) && device.dy() == std::round(device.dy()) &&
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
    coverage_.Cover(points, pen.widthF(), {box.left(), box.top(), box.width(), box.height()});
    Paint(coverage_, pen.color().rgb());
    made_ = made;
    kept_ = true;
  }
  for (std::size_t k = 0; k < shown_; ++k) painter->drawImage(layers_[k].at, layers_[k].picture);
  painter->restore();
}

}  // namespace vesk::ui
