#include "ui/chart/chart_overlay.h"

#include <QColor>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace vesk::ui {
namespace {

// A point mapped onto an edge lies within rounding of it.
constexpr double kOnEdge = 0.5;

}  // namespace

void DrawEdgeMarks(QPainter& painter, const QList<QPointF>& points, const QRectF& plot,
                   double radius, const QColor& colour) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  for (const QPointF& at : points) {
    if (std::abs(at.y() - plot.top()) <= kOnEdge || std::abs(at.y() - plot.bottom()) <= kOnEdge) {
      painter.drawEllipse(at, radius, radius);
    }
  }
  painter.restore();
}

void DrawPointCursor(QPainter& painter, QPointF at, const QRectF& plot, const QColor& colour) {
  // Outside a point's mark, which has a radius of five.
  constexpr double kRingRadius = 8.0;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(colour, 1.0, Qt::DashLine));
  painter.drawLine(QPointF(at.x(), plot.top()), QPointF(at.x(), plot.bottom()));
  painter.setPen(QPen(colour, 2.0));
  painter.drawEllipse(at, kRingRadius, kRingRadius);
  painter.restore();
}

}  // namespace vesk::ui
