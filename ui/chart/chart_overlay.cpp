#include "ui/chart/chart_overlay.h"

#include <QCategoryAxis>
#include <QChart>
#include <QColor>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QPainter>
#include <QPen>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "ui/chart/chart_widget.h"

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

// The chart widget's point cursor and note, beside what it draws over the picture.

void ChartWidget::MoveCursor(int step) {
  if (RowCount() == 0) return;
  const int first = FirstRowInView();
  const int last = LastRowInView();
  if (cursorRow_ < first || cursorRow_ > last) {
    cursorRow_ = step > 0 ? first : last;
  } else {
    cursorRow_ = std::clamp(cursorRow_ + step, first, last);
  }
  viewport()->update();
  if (!describe_) return;
  const QString text = describe_(cursorRow_);
  viewport()->setAccessibleDescription(text);
  const QPointF at = InView(QPointF(cursorRow_ - 1, RowValue(cursorRow_)));
  QToolTip::showText(viewport()->mapToGlobal(at.toPoint()), text, viewport());
}

// The chart fills the view from its top left corner, as RowAt takes it too.
QPointF ChartWidget::InView(QPointF point) const { return chart_->mapToPosition(point, series_); }

void ChartWidget::SetNote(const QString& note) {
  if (note == chart_->title()) return;
  QFont font = axisX_->labelsFont();
  font.setBold(true);
  chart_->setTitleFont(font);
  chart_->setTitle(note);
  // Laid out at once: the note is set just before the chart is drawn into a picture.
  chart_->layout()->activate();
}

}  // namespace vesk::ui
