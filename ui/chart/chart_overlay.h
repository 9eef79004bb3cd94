#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

class QColor;
class QPainter;

namespace vesk::ui {

// What the chart draws over the picture Qt Charts paints, in the view's coordinates.

// The point marks of `points` that lie on the top or the bottom edge of `plot` (the value
// scale's maximum or minimum), whole: Qt Charts clips a series to its plot, which cuts them in
// half. Each is a disc of `radius` in `colour`, as Qt draws a point.
void DrawEdgeMarks(QPainter& painter, const QList<QPointF>& points, const QRectF& plot,
                   double radius, const QColor& colour);

// The point cursor at `at`: a line across `plot` through it and a ring around it, in `colour`.
void DrawPointCursor(QPainter& painter, QPointF at, const QRectF& plot, const QColor& colour);

}  // namespace vesk::ui
