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
// Label steps tried, from the one that fits, for neighbouring labels that differ; each try
// compares the labels shown, and only where two are equal the rows between them.
constexpr int kStepTries = 16;
// Rows are drawn with point markers while each row has at least this many pixels.
constexpr double kMarkerSpacing = 6.0;
// The y axis has at most five steps between its ends, so at most six labels: in the window's
// plot, some 230 pixels high, they stand 45 pixels apart or more.
constexpr int kMaxValueSteps = 5;
// Rounding slack when placing data on multiples of a step, in steps.
constexpr double kStepSlack = 1e-9;

// The y axis: ends `first * step` and `last * step`, labels at every multiple of `step` between
// them, written with `decimals` decimals.
struct ValueScale {
  double first;
  double last;
  double step;
  int decimals;
};

// The decimals that write `step` exactly (0.25 -> 2, 5 -> 0).
int StepDecimals(double step) {
  double scaled = step;
  for (int decimals = 0; decimals < 17; ++decimals, scaled *= 10) {
    if (std::abs(scaled - std::round(scaled)) <= 1e-6 * scaled) return decimals;
  }
  return 17;
}

// The y axis for data from `low` to `high`, a function of these two only. The step is 1, 2,
// 2.5 or 5 times a power of ten, the smallest that needs at most kMaxValueSteps steps between
// ends on multiples of it (three to five steps, then); so each end lies less than one step
// beyond the data, and the range passes zero only where the data does, reaching it only where
// the data comes within a step of it. Flat data gets a range of a tenth of its leading power of
// ten to either side (11.5 to 13.5 for 12.5), or -1 to 1 at zero.
ValueScale FitValueScale(double low, double high) {
  if (!std::isfinite(low) || !std::isfinite(high)) {
    low = 0;
    high = 1;
  }
  if (!(high > low)) {
    const double pad = low == 0 ? 1.0 : std::pow(10.0, std::floor(std::log10(std::abs(low)))) / 10;
    low -= pad;
    high += pad;
  }
  const double unit = std::pow(10.0, std::floor(std::log10((high - low) / kMaxValueSteps)));
  ValueScale scale{};
  // The span is under 50 units, so a step of 20 units needs at most four steps.
  for (const double mantissa : {1.0, 2.0, 2.5, 5.0, 10.0, 20.0}) {
    const double step = mantissa * unit;
    scale = {std::floor(low / step + kStepSlack), std::ceil(high / step - kStepSlack), step,
             StepDecimals(step)};
    if (scale.last - scale.first <= kMaxValueSteps) break;
  }
  return scale;
}

// `value` with `decimals` decimals and `decimalMark`, without thousands separators and without
// a sign on zero ("1500,0", "-2.5", "0").
QString ScaleNumber(double value, int decimals, char decimalMark) {
  if (std::round(std::abs(value) * std::pow(10.0, decimals)) == 0) value = 0;
  return QString::number(value, 'f', decimals).replace(u'.', QChar::fromLatin1(decimalMark));
}

}  // namespace

ChartWidget::ChartWidget(char decimalMark, QWidget* parent)
    // The view owns the chart (a chart handed over later with setChart would leave the view's
    // first one to nobody), the chart its series and axes.
    : QChartView(new QChart(), parent),
      decimalMark_(decimalMark),
      chart_(QChartView::chart()),
      series_(new QLineSeries()),
      axisX_(new QCategoryAxis()),
      axisY_(new QCategoryAxis()) {
  setFrameShape(QFrame::NoFrame);
  setRenderHint(QPainter::Antialiasing);
  // Qt Charts paints point markers and label text partly outside the rectangles it reports as
  // changed, so repainting only those leaves pieces of the previous picture behind (half-erased
  // markers, old labels). The chart is small: every repaint redraws all of it.
  setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
  chart_->legend()->hide();
  chart_->setBackgroundRoundness(0);
  chart_->setMargins(QMargins(2, 6, 10, 2));
  chart_->layout()->setContentsMargins(0, 0, 0, 0);

  chart_->addSeries(series_);
  // Both axes carry labels made here: the row labels, and the y values written with the chart's
  // decimal mark at the steps FitValueScale chooses.
  axisX_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  axisY_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  chart_->addAxis(axisX_, Qt::AlignBottom);
  chart_->addAxis(axisY_, Qt::AlignLeft);
  series_->attachAxis(axisX_);
  series_->attachAxis(axisY_);
  QPen pen = series_->pen();
  pen.setWidthF(1.5);
  series_->setPen(pen);
  series_->setMarkerSize(5);
  DrawNoRows();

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
      Changed(Wait::kNo);
    }
  });

  // The reduction depends on the plot's width, which is known once the chart is laid out.
  // Once per change of the rows or the zoom: new labels change the plot's width a little, and
  // following that again could go back and forth for ever.
  connect(chart_, &QChart::plotAreaChanged, this, [this](const QRectF& area) {
    if (refitted_ || RowCount() == 0 || std::abs(area.width() - drawnWidth_) < 1.0) return;
    refitted_ = true;
    dirty_ = true;
    Post(Wait::kNo);
  });

  redrawTimer_.setSingleShot(true);
  redrawTimer_.setTimerType(Qt::PreciseTimer);
  connect(&redrawTimer_, &QTimer::timeout, this, &ChartWidget::Redraw);
}

void ChartWidget::SetRowCount(int rows) {
  const auto count = static_cast<std::size_t>(std::max(rows, 0));
  values_.assign(count, 0.0);
  labels_.assign(count, std::string());
  zoomed_ = false;
  Changed(Wait::kNo);
}

void ChartWidget::SetRow(int row) { row_ = row; }

void ChartWidget::SetColumn(int column) { column_ = column; }

// Cells outside the rows, and columns other than the one column the chart has, are ignored.
void ChartWidget::SetData(std::string_view text) {
  if (column_ != 1 || row_ < 1 || row_ > RowCount()) return;
  values_[static_cast<std::size_t>(row_ - 1)] = RegionalNumber(text, decimalMark_);
  Changed(Wait::kForInterval);
}

void ChartWidget::SetRowLabel(std::string_view label) {
  if (row_ < 1 || row_ > RowCount()) return;
  labels_[static_cast<std::size_t>(row_ - 1)] = label;
  Changed(Wait::kForInterval);
}

void ChartWidget::AddRows(int count) {
  if (count < 1) return;
  const std::size_t rows = values_.size() + static_cast<std::size_t>(count);
  values_.resize(rows, 0.0);
  labels_.resize(rows);
  Changed(Wait::kForInterval);
}

void ChartWidget::SetMinimumRedrawInterval(int ms) {
  minimumInterval_ = std::max(ms, 0);
  // A redraw already waiting waits for the new interval instead.
  if (redrawTimer_.isActive()) {
    redrawTimer_.stop();
    Post(Wait::kForInterval);
  }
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
  Changed(Wait::kNo);
}

void ChartWidget::ShowAllRows() {
  if (!zoomed_) return;
  zoomed_ = false;
  Changed(Wait::kNo);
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

QList<std::pair<double, QString>> ChartWidget::ValueLabels() const { return valueLabels_; }

QValueAxis* ChartWidget::ValueAxis() const { return axisY_; }

void ChartWidget::Changed(Wait wait) {
  dirty_ = true;
  refitted_ = false;
  Post(wait);
}

void ChartWidget::Post(Wait wait) {
  if (redrawPosted_) return;
  const qint64 left = wait == Wait::kForInterval && minimumInterval_ > 0 && lastRedraw_.isValid()
                          ? minimumInterval_ - lastRedraw_.elapsed()
                          : 0;
  if (left > 0) {
    if (!redrawTimer_.isActive()) redrawTimer_.start(static_cast<int>(left));
    return;
  }
  redrawTimer_.stop();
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

// What a new chart shows, and a chart without rows again whatever it showed before.
void ChartWidget::DrawNoRows() {
  series_->clear();
  series_->setPointsVisible(false);
  for (const QString& label : axisX_->categoriesLabels()) axisX_->remove(label);
  axisLabels_.clear();
  axisX_->setStartValue(0);
  axisX_->setRange(0, 1);
  // Qt lays out an axis without categories not at all and keeps the lines of its last layout;
  // one blank category gives a new chart and an emptied one the same axis.
  axisX_->append(QString(), 1);
  SetValueScale(0, 1);
}

void ChartWidget::SetValueScale(double low, double high) {
  const ValueScale scale = FitValueScale(low, high);
  for (const QString& label : axisY_->categoriesLabels()) axisY_->remove(label);
  valueLabels_.clear();
  // A category ends at each label: the first one below the range, so that its label stands on
  // the bottom end.
  axisY_->setStartValue((scale.first - 1) * scale.step);
  axisY_->setRange(scale.first * scale.step, scale.last * scale.step);
  for (double i = scale.first; i <= scale.last; ++i) {
    const double value = i * scale.step;
    const QString text = ScaleNumber(value, scale.decimals, decimalMark_);
    axisY_->append(text, value);
    valueLabels_.append({value, text});
  }
}

void ChartWidget::SetRowLabels(int first, int last, double width) {
  // The start value only moves while there are no categories; left in place, it would keep a
  // grid line of an earlier range.
  for (const QString& label : axisX_->categoriesLabels()) axisX_->remove(label);
  axisLabels_.clear();
  axisX_->setStartValue(first - 0.5);
  const int count = last - first + 1;
  auto label = [this](int i) -> const std::string& { return labels_[static_cast<std::size_t>(i)]; };

  // Labels at evenly spaced rows, as many as fit side by side.
  const QFontMetrics metrics(axisX_->labelsFont());
  int widest = 0;
  const int samples = std::min(count, 64);
  for (int s = 0; s < samples; ++s) {
    const int i = first + static_cast<int>(static_cast<long long>(count) * s / samples);
    widest = std::max(widest, metrics.horizontalAdvance(FromWindows1252(label(i))));
  }
  const int fit = std::max(1, static_cast<int>(width / (widest + kLabelGap)));
  const int fittingStep = std::max(1, (count + fit - 1) / fit);

  // Frame labels repeat (sequence numbers wrap at 1000), and a step that is a multiple of
  // their period shows one label all along the axis. The step grows, a row at a time, until
  // neighbouring labels differ wherever the rows between them do.
  auto neighboursDiffer = [&](int step) {
    for (int i = first; i + step <= last; i += step) {
      if (label(i) != label(i + step)) continue;
      for (int j = i + 1; j < i + step; ++j) {
        if (label(j) != label(i)) return false;
      }
    }
    return true;
  };
  int step = fittingStep;
  for (int candidate = fittingStep; candidate < fittingStep + kStepTries; ++candidate) {
    if (neighboursDiffer(candidate)) {
      step = candidate;
      break;
    }
  }

  // A label is centred on its row; one that would stick out of the chart at either side (the
  // last row's, usually) is left out rather than cut off.
  const QRectF plot = chart_->plotArea();
  const bool placed = plot.width() >= 10.0;
  const double rowWidth = plot.width() / count;
  // QCategoryAxis wants distinct labels; a numbered comment keeps repeated frame labels apart
  // without showing.
  int k = 0;
  for (int i = first; i <= last; i += step) {
    const QString shown = FromWindows1252(label(i));
    if (placed) {
      const double centre = plot.left() + (i - first + 0.5) * rowWidth;
      // Qt adds a margin around the text and rounds the label's place to a pixel.
      const double half = metrics.horizontalAdvance(shown) / 2.0 + 2.0;
      if (centre - half < 0 || centre + half > this->width()) continue;
    }
    axisX_->append(HtmlLiteral(shown) + QStringLiteral("<!--%1-->").arg(k++), i);
    axisLabels_.append({i + 1, shown});
  }
}

void ChartWidget::Redraw() {
  if (!dirty_) return;
  dirty_ = false;
  redrawTimer_.stop();
  const double width = PlotWidth();
  drawnWidth_ = width;

  settingRange_ = true;
  const auto done = qScopeGuard([this] {
    settingRange_ = false;
    lastRedraw_.start();
    emit Redrawn();
  });
  const int n = RowCount();
  if (n == 0) {
    DrawNoRows();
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
  SetValueScale(low, high);

  axisX_->setRange(first - 0.5, last + 0.5);
  series_->setPointsVisible(width / count >= kMarkerSpacing);
  series_->replace(points);
  SetRowLabels(first, last, width);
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
