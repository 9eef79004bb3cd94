#include "ui/chart_widget.h"

#include <QCategoryAxis>
#include <QChart>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/number_text.h"
#include "ui/text_codec.h"

namespace vesk::ui {
namespace {

QEvent::Type RedrawEvent() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

// Qt Charts draws axis labels as rich text: the label is escaped, blanks included, so that it
// shows exactly as it stands in the log.
QString HtmlLiteral(const QString& text) {
  return text.toHtmlEscaped().replace(u' ', QStringLiteral("&nbsp;"));
}

// Space kept between two x axis labels, in pixels.
constexpr int kLabelGap = 16;
// Rows are drawn with point markers while each row has at least this many pixels.
constexpr double kMarkerSpacing = 6.0;

}  // namespace

ChartWidget::ChartWidget(char decimalMark, QWidget* parent)
    // The view owns the chart (a chart handed over later with setChart would leave the view's
    // first one to nobody), the chart its series and axes.
    : QChartView(new QChart(), parent),
      decimalMark_(decimalMark),
      chart_(QChartView::chart()),
      series_(new QLineSeries()),
      axisX_(new QCategoryAxis()),
      axisY_(new QValueAxis()) {
  setFrameShape(QFrame::NoFrame);
  setRenderHint(QPainter::Antialiasing);
  chart_->legend()->hide();
  chart_->setBackgroundRoundness(0);
  chart_->setMargins(QMargins(2, 6, 10, 2));
  chart_->layout()->setContentsMargins(0, 0, 0, 0);
  chart_->setLocalizeNumbers(true);  // the y axis with the regional decimal mark

  chart_->addSeries(series_);
  axisX_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  axisX_->setRange(0, 1);
  axisY_->setRange(0, 1);
  chart_->addAxis(axisX_, Qt::AlignBottom);
  chart_->addAxis(axisY_, Qt::AlignLeft);
  series_->attachAxis(axisX_);
  series_->attachAxis(axisY_);
  QPen pen = series_->pen();
  pen.setWidthF(1.5);
  series_->setPen(pen);
  series_->setMarkerSize(5);

  // A drag with the left button zooms the x axis (Qt's own rubber band); the rows inside the
  // new range become the rows in view, redrawn with their reduction, y axis and labels. A range
  // without a row in it, or a zoom of the empty chart, puts back the range drawn before.
  setRubberBand(QChartView::HorizontalRubberBand);
  connect(axisX_, &QValueAxis::rangeChanged, this, [this](qreal min, qreal max) {
    if (settingRange_) return;
    const int first = static_cast<int>(std::ceil(min));
    const int last = static_cast<int>(std::floor(max));
    if (RowCount() > 0 && first <= last) {
      ZoomToRows(first + 1, last + 1);
    } else {
      Changed();
    }
  });

  // The reduction depends on the plot's width, which is known once the chart is laid out.
  // Once per change of the rows or the zoom: new labels change the plot's width a little, and
  // following that again could go back and forth for ever.
  connect(chart_, &QChart::plotAreaChanged, this, [this](const QRectF& area) {
    if (refitted_ || RowCount() == 0 || std::abs(area.width() - drawnWidth_) < 1.0) return;
    refitted_ = true;
    dirty_ = true;
    Post();
  });
}

void ChartWidget::SetRowCount(int rows) {
  const auto count = static_cast<std::size_t>(std::max(rows, 0));
  values_.assign(count, 0.0);
  labels_.assign(count, std::string());
  zoomed_ = false;
  Changed();
}

void ChartWidget::SetRow(int row) { row_ = row; }

void ChartWidget::SetColumn(int column) { column_ = column; }

// Cells outside the rows, and columns other than the one column the chart has, are ignored.
void ChartWidget::SetData(std::string_view text) {
  if (column_ != 1 || row_ < 1 || row_ > RowCount()) return;
  values_[static_cast<std::size_t>(row_ - 1)] = RegionalNumber(text, decimalMark_);
  Changed();
}

void ChartWidget::SetRowLabel(std::string_view label) {
  if (row_ < 1 || row_ > RowCount()) return;
  labels_[static_cast<std::size_t>(row_ - 1)] = label;
  Changed();
}

double ChartWidget::RowValue(int row) const {
  return row >= 1 && row <= RowCount() ? values_[static_cast<std::size_t>(row - 1)] : 0.0;
}

QString ChartWidget::RowLabel(int row) const {
  return row >= 1 && row <= RowCount() ? FromWindows1252(labels_[static_cast<std::size_t>(row - 1)])
                                       : QString();
}

void ChartWidget::ZoomToRows(int first, int last) {
  const int n = RowCount();
  if (n == 0) return;
  if (first > last) std::swap(first, last);
  first = std::clamp(first, 1, n);
  last = std::clamp(last, 1, n);
  zoomed_ = first > 1 || last < n;
  zoomFirst_ = first - 1;
  zoomLast_ = last - 1;
  Changed();
}

void ChartWidget::ShowAllRows() {
  if (!zoomed_) return;
  zoomed_ = false;
  Changed();
}

int ChartWidget::FirstRowInView() const {
  if (RowCount() == 0) return 0;
  return zoomed_ ? zoomFirst_ + 1 : 1;
}

int ChartWidget::LastRowInView() const {
  if (RowCount() == 0) return 0;
  return zoomed_ ? zoomLast_ + 1 : RowCount();
}

QList<QPointF> ChartWidget::DrawnPoints() const { return series_->points(); }

QList<std::pair<int, QString>> ChartWidget::AxisLabels() const { return axisLabels_; }

void ChartWidget::Changed() {
  dirty_ = true;
  refitted_ = false;
  Post();
}

void ChartWidget::Post() {
  if (redrawPosted_) return;
  redrawPosted_ = true;
  QCoreApplication::postEvent(this, new QEvent(RedrawEvent()));
}

bool ChartWidget::event(QEvent* event) {
  if (event->type() == RedrawEvent()) {
    redrawPosted_ = false;
    Redraw();
    return true;
  }
  return QChartView::event(event);
}

double ChartWidget::PlotWidth() const {
  const double width = chart_->plotArea().width();
  // Before the first layout the plot has no size yet; the view's width is close to it.
  return width >= 10.0 ? width : std::max(50.0, static_cast<double>(this->width()) - 60.0);
}

void ChartWidget::Redraw() {
  if (!dirty_) return;
  dirty_ = false;
  const double width = PlotWidth();
  drawnWidth_ = width;
  for (const QString& label : axisX_->categoriesLabels()) axisX_->remove(label);
  axisLabels_.clear();

  settingRange_ = true;
  const auto done = qScopeGuard([this] { settingRange_ = false; });
  const int n = RowCount();
  if (n == 0) {
    series_->clear();
    axisX_->setStartValue(0);
    axisX_->setRange(0, 1);
    axisY_->setRange(0, 1);
    return;
  }
  const int first = zoomed_ ? zoomFirst_ : 0;
  const int last = zoomed_ ? zoomLast_ : n - 1;
  const int count = last - first + 1;
  const int columns = std::max(1, static_cast<int>(width));

  // Every row while there are few; otherwise per pixel column the lowest and the highest row,
  // in row order, so that the line passes through both as it would through all rows.
  QList<QPointF> points;
  auto add = [&](int i) { points.append(QPointF(i, values_[static_cast<std::size_t>(i)])); };
  if (count <= 2 * columns) {
    points.reserve(count);
    for (int i = first; i <= last; ++i) add(i);
  } else {
    points.reserve(2 * columns);
    for (int c = 0; c < columns; ++c) {
      const int begin = first + static_cast<int>(static_cast<long long>(count) * c / columns);
      const int end = first + static_cast<int>(static_cast<long long>(count) * (c + 1) / columns);
      int low = begin;
      int high = begin;
      for (int i = begin + 1; i < end; ++i) {
        const double v = values_[static_cast<std::size_t>(i)];
        if (v < values_[static_cast<std::size_t>(low)]) low = i;
        if (v > values_[static_cast<std::size_t>(high)]) high = i;
      }
      add(std::min(low, high));
      if (low != high) add(std::max(low, high));
    }
  }

  // The y axis fits the rows in view; the reduction keeps every extreme, so the points do.
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (const QPointF& p : points) {
    low = std::min(low, p.y());
    high = std::max(high, p.y());
  }
  const double span = high - low;
  const double pad = span > 0 ? span * 0.05 : (high != 0 ? std::abs(high) * 0.1 : 1.0);
  axisY_->setRange(low - pad, high + pad);
  axisY_->applyNiceNumbers();

  axisX_->setStartValue(first - 0.5);
  axisX_->setRange(first - 0.5, last + 0.5);
  series_->setPointsVisible(width / count >= kMarkerSpacing);
  series_->replace(points);

  // Labels at evenly spaced rows, as many as fit side by side. QCategoryAxis wants distinct
  // labels; a numbered comment keeps repeated frame labels apart without showing.
  const QFontMetrics metrics(axisX_->labelsFont());
  int widest = 0;
  const int samples = std::min(count, 64);
  for (int s = 0; s < samples; ++s) {
    const int i = first + static_cast<int>(static_cast<long long>(count) * s / samples);
    widest = std::max(
        widest, metrics.horizontalAdvance(FromWindows1252(labels_[static_cast<std::size_t>(i)])));
  }
  const int fit = std::max(1, static_cast<int>(width / (widest + kLabelGap)));
  const int step = std::max(1, (count + fit - 1) / fit);
  int k = 0;
  for (int i = first; i <= last; i += step) {
    const QString shown = FromWindows1252(labels_[static_cast<std::size_t>(i)]);
    axisX_->append(HtmlLiteral(shown) + QStringLiteral("<!--%1-->").arg(k++), i);
    axisLabels_.append({i + 1, shown});
  }
}

void ChartWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    ShowAllRows();
    event->accept();
    return;
  }
  QChartView::mousePressEvent(event);
}

void ChartWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    event->accept();
    return;
  }
  QChartView::mouseReleaseEvent(event);
}

void ChartWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  ShowAllRows();
  event->accept();
}

}  // namespace vesk::ui
