#include "ui/chart/chart_widget.h"

#include <QCategoryAxis>
#include <QChart>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopeGuard>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "core/frame_store.h"
#include "core/number_text.h"
#include "ui/chart/chart_maths.h"
#include "ui/chart/chart_overlay.h"
#include "ui/chart/dense_trace.h"
#include "ui/look/text_codec.h"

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

// Rows are drawn with point markers while each row has at least this many pixels.
constexpr double kMarkerSpacing = 6.0;
// The focus frame's width, in pixels: inside the chart's margins, clear of its labels.
constexpr int kFocusFrameWidth = 2;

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
      axisY_(new QCategoryAxis()),
      trace_(new DenseTrace(chart_, series_, axisX_, axisY_)) {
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
  labels_.Assign(count);
  zoomed_ = false;
  cursorRow_ = 0;
  Changed(Wait::kNo);
}

void ChartWidget::SetRow(int row) { row_ = row; }

void ChartWidget::SetColumn(int column) { column_ = column; }

// Cells outside the rows, and columns other than the one column the chart has, are ignored.
void ChartWidget::SetData(std::string_view /*text*/, double value) {
  if (column_ != 1 || row_ < 1 || row_ > RowCount()) return;
  values_[static_cast<std::size_t>(row_ - 1)] = value;
  Changed(Wait::kForInterval);
}

void ChartWidget::SetData(std::string_view text) {
  SetData(text, RegionalNumber(text, decimalMark_));
}

void ChartWidget::SetRowLabel(std::string_view label) {
  if (row_ < 1 || row_ > RowCount()) return;
  labels_.Set(static_cast<std::size_t>(row_ - 1), label);
  Changed(Wait::kForInterval);
}

void ChartWidget::FillRows(int first, std::span<const RowFill> rows) {
  if (rows.empty()) return;
  // Row by row as SetRow, SetColumn(1), SetData and SetRowLabel: rows outside the chart are
  // ignored (the loop runs over those inside it only), and the current row and column end as
  // those would leave them.
  const long long n = RowCount();
  const long long last = first + static_cast<long long>(rows.size()) - 1;
  const long long from = std::max<long long>(first, 1);
  const long long to = std::min(last, n);
  for (long long r = from; r <= to; ++r) {
    const RowFill& row = rows[static_cast<std::size_t>(r - first)];
    const auto i = static_cast<std::size_t>(r - 1);
    values_[i] = row.value;
    labels_.Set(i, row.label);
  }
  row_ = static_cast<int>(last);
  column_ = 1;
  if (from <= to) Changed(Wait::kForInterval);
}

void ChartWidget::AddRows(int count) {
  if (count < 1) return;
  const std::size_t rows = values_.size() + static_cast<std::size_t>(count);
  values_.resize(rows, 0.0);
  labels_.Resize(rows);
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
  return row >= 1 && row <= RowCount()
             ? FromWindows1252(labels_.At(static_cast<std::size_t>(row - 1)))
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

QList<QPointF> ChartWidget::DrawnPoints() const { return drawn_; }

void ChartWidget::SetDenseTraceDrawn(bool drawn) {
  denseTraceDrawn_ = drawn;
  Changed(Wait::kNo);
}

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

bool ChartWidget::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip && describe_) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (const std::optional<int> row = RowAt(help->pos())) {
      QToolTip::showText(help->globalPos(), describe_(*row), viewport());
      return true;
    }
  }
  return QChartView::viewportEvent(event);
}

std::optional<int> ChartWidget::RowAt(QPoint pos) const {
  // About a marker's size: close enough to mean that point, not its neighbour.
  constexpr double kPickRadius = 6.0;
  std::optional<int> nearest;
  double best = kPickRadius * kPickRadius;
  for (const QPointF& point : drawn_) {
    const QPointF at = chart_->mapToPosition(point, series_);
    const double dx = at.x() - pos.x();
    const double dy = at.y() - pos.y();
    if (dx * dx + dy * dy <= best) {
      best = dx * dx + dy * dy;
      nearest = static_cast<int>(point.x()) + 1;
    }
  }
  return nearest;
}

double ChartWidget::PlotWidth() const {
  const double width = chart_->plotArea().width();
  // Before the first layout the plot has no size yet; the view's width is close to it.
  return width >= 10.0 ? width : std::max(50.0, static_cast<double>(this->width()) - 60.0);
}

// What a new chart shows, and a chart without rows again whatever it showed before.
void ChartWidget::DrawNoRows() {
  series_->clear();
  trace_->SetPoints({});
  drawn_.clear();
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
  auto label = [this](int i) { return labels_.At(static_cast<std::size_t>(i)); };
  // More rows in view than there are sequence numbers: labels repeat, and "T#000" to "T#009"
  // along a pass of 50,000 frames would read as ten frames. Each label gets its entry number
  // beside it ("12345 T#345").
  const bool numbered = count > kFrameSlots;
  auto shownText = [&](int i) {
    const QString text = FromWindows1252(label(i));
    return numbered ? QString::number(i + 1) + u' ' + text : text;
  };

  // The widest of labels at evenly spaced rows stands for all.
  const QFontMetrics metrics(axisX_->labelsFont());
  int widest = 0;
  const int samples = std::min(count, 64);
  for (int s = 0; s < samples; ++s) {
    const int i = first + static_cast<int>(static_cast<long long>(count) * s / samples);
    widest = std::max(widest, metrics.horizontalAdvance(shownText(i)));
  }
  int step = 0;
  if (numbered) {
    // The last entry's number is the longest. Numbered labels always differ, so the step is the
    // one that fits, as LabelStep starts from.
    widest = std::max(widest, metrics.horizontalAdvance(shownText(last)));
    const int fit = std::max(1, static_cast<int>(width / (widest + kLabelGap)));
    step = std::max(1, (count + fit - 1) / fit);
  } else {
    step = LabelStep(
        labels_.Cells().subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(count)),
        width, widest);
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
    const QString shown = shownText(i);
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
  QElapsedTimer clock;
  clock.start();
  qint64 reduced = 0;
  const double width = PlotWidth();
  drawnWidth_ = width;

  settingRange_ = true;
  const auto done = qScopeGuard([&] {
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    cost_ = {static_cast<double>(reduced) / 1e6, ms - static_cast<double>(reduced) / 1e6};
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

  QList<QPointF> points;
  const std::vector<int> rows = ThinnedRows(
      std::span(values_).subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(count)),
      columns);
  points.reserve(static_cast<qsizetype>(rows.size()));
  for (const int row : rows) {
    const int i = first + row;
    points.append(QPointF(i, values_[static_cast<std::size_t>(i)]));
  }
  reduced = clock.nsecsElapsed();

  // Qt lays out the drawn series again at each change of an axis's range; emptied first, the
  // series is laid out once, with its new points.
  series_->clear();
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
  // A dense view goes to the trace (see DenseTrace), any other to the series.
  const bool dense = denseTraceDrawn_ && count >= kDenseRowsPerColumn * columns;
  trace_->SetPoints(dense ? points : QList<QPointF>());
  if (!dense) series_->replace(points);
  drawn_ = std::move(points);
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

void ChartWidget::keyPressEvent(QKeyEvent* event) {
  // The keys with Shift too, which some layouts need for "+", and on the keypad.
  const bool plain =
      (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier;
  const RowRange view{FirstRowInView(), LastRowInView()};
  auto zoomTo = [&](RowRange rows) {
    if (RowCount() > 0 && rows != view) ZoomToRows(rows.first, rows.last);
  };
  switch (plain ? event->key() : Qt::Key_unknown) {
    case Qt::Key_Plus:
      zoomTo(ZoomedIn(view));
      break;
    case Qt::Key_Minus:
      zoomTo(ZoomedOut(view, RowCount()));
      break;
    case Qt::Key_0:
    case Qt::Key_Home:
      ShowAllRows();
      break;
    case Qt::Key_Left:
    case Qt::Key_Right:
      MoveCursor(event->key() == Qt::Key_Left ? -1 : 1);
      break;
    default:
      QChartView::keyPressEvent(event);
      return;
  }
  event->accept();
}

// The whole picture is repainted at every change (see the constructor), the frame with it.
void ChartWidget::focusInEvent(QFocusEvent* event) {
  QChartView::focusInEvent(event);
  viewport()->update();
}

void ChartWidget::focusOutEvent(QFocusEvent* event) {
  QChartView::focusOutEvent(event);
  viewport()->update();
}

void ChartWidget::paintEvent(QPaintEvent* event) {
  QChartView::paintEvent(event);
  const QRectF plot = chart_->plotArea();
  if (series_->pointsVisible()) {
    QList<QPointF> points = series_->points();
    for (QPointF& point : points) point = InView(point);
    QPainter marks(viewport());
    DrawEdgeMarks(marks, points, plot, series_->markerSize(), series_->color());
  }
  if (!hasFocus()) return;
  if (cursorRow_ >= FirstRowInView() && cursorRow_ <= LastRowInView()) {
    QPainter cursor(viewport());
    DrawPointCursor(cursor, InView(QPointF(cursorRow_ - 1, RowValue(cursorRow_))), plot,
                    palette().color(QPalette::Highlight));
  }
  // A frame in the colour the style marks the focus with, as an edit box shows it.
  const QRect all = viewport()->rect();
  QPainterPath frame;
  frame.addRect(all);
  frame.addRect(
      all.adjusted(kFocusFrameWidth, kFocusFrameWidth, -kFocusFrameWidth, -kFocusFrameWidth));
  QPainter painter(viewport());
  painter.fillPath(frame, palette().color(QPalette::Highlight));
}

}  // namespace vesk::ui
