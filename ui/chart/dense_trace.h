#pragma once

#include <QGraphicsObject>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>

#include <vector>

#include "ui/chart/trace_coverage.h"

class QChart;
class QLineSeries;
class QValueAxis;

namespace vesk::ui {

// Rows in view per pixel column from which the chart draws its line as a dense trace. Far
// below it the series' own line is cheap enough; at it and above, every pixel column of the
// line is covered from its top to its bottom, the case the trace is made for.
inline constexpr int kDenseRowsPerColumn = 16;

// The line of a dense chart, drawn in place of its series: the series' segments, pen and clip.
// Qt Charts strokes each segment on its own and keeps a stroked outline of the whole line for
// the mouse; at two points per pixel column each segment spans much of the plot's height, and
// the two took most of a redraw. On the screen's pixels the trace makes the same picture from
// the same segments by TraceCoverage, as a few pictures laid over what the chart draws beneath
// (see Paint), once per change of its points or of the plot, and keeps them for the repaints in
// between. On any other device (a picture at twice the pixels, an SVG file) it strokes the
// segments as the series does.
class DenseTrace : public QGraphicsObject {
  Q_OBJECT

 public:
  // Over `chart`, in the place of `series`, which `x` and `y` scale.
  DenseTrace(QChart* chart, QLineSeries* series, QValueAxis* x, QValueAxis* y);

  // The points of the line, in the series' values; none for no trace.
  void SetPoints(QList<QPointF> points);
  [[nodiscard]] bool IsEmpty() const { return points_.isEmpty(); }

  [[nodiscard]] QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 private:
  void Paint(const TraceCoverage& coverage, QRgb colour);

  // What the picture kept was made for: the plot and the axes' ranges.
  struct Made {
    QRectF plot;
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    bool operator==(const Made&) const = default;
  };

  QChart* chart_;
  QLineSeries* series_;
  QValueAxis* x_;
  QValueAxis* y_;
  QList<QPointF> points_;
  QRectF bounds_;
  bool kept_ = false;
  Made made_;
  struct Layer {
    QImage picture;
    QPoint at;
  };
  std::vector<Layer> layers_;
  std::size_t shown_ = 0;
  TraceCoverage coverage_;
};

}  // namespace vesk::ui
