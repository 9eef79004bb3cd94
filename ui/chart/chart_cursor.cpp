// The chart widget's point cursor and its note on saved pictures; the rest of the widget is in
// chart_widget.cpp.
#include "ui/chart/chart_widget.h"

#include <QCategoryAxis>
#include <QChart>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QToolTip>

#include <algorithm>

namespace vesk::ui {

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
