/*
 * Draws one channel's passes against time and finds the pass under the pointer. SetTrend stores
 * the passes and fits the value axis; XOf and YOf then map times and values to pixels within Plot.
 * Painting, PointOf and PassAt share that mapping, so the pointer meets the marks where they are
 * drawn. Nothing is cached in pixels, so a new size or font needs no more than a repaint.
 */
#include "ui/archive/trend_chart.h"

#include <QDateTime>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimeZone>
#include <QToolTip>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "ui/chart/chart_maths.h"

namespace vesk::ui {
namespace {

constexpr std::int64_t kHourMs = 3600 * 1000;
constexpr std::int64_t kDayMs = 24 * kHourMs;

// A pass's mark answers the pointer this far from it, in pixels.
constexpr int kPointReach = 6;

const QColor kBar(150, 180, 220);
const QColor kLine(0, 0, 160);
const QColor kMarked(200, 0, 0);

QString TimeText(std::int64_t ms, const QString& format) {
  return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toString(format);
}

}  // namespace

QString TimeAxisFormat(std::int64_t spanMs) {
  if (spanMs <= kDayMs) return QStringLiteral("HH:mm");
  if (spanMs <= 7 * kDayMs) return QStringLiteral("MM-dd HH:mm");
  return QStringLiteral("yyyy-MM-dd");
}

std::vector<std::int64_t> TimeTicks(std::int64_t fromMs, std::int64_t toMs, int most) {
  // Must rise, since the first step that fits is taken. The steps of 7 days and more are multiples
  // of a week, so their ticks fall on Thursdays, the weekday of 1970-01-01.
  static constexpr std::array<std::int64_t, 15> kSteps = {
      kHourMs / 4, kHourMs / 2,  kHourMs,     2 * kHourMs,  3 * kHourMs,
      6 * kHourMs, 12 * kHourMs, kDayMs,      2 * kDayMs,   7 * kDayMs,
      14 * kDayMs, 28 * kDayMs,  91 * kDayMs, 182 * kDayMs, 364 * kDayMs};
  std::vector<std::int64_t> ticks;
  if (toMs <= fromMs || most < 1) return ticks;
  // Kept when even the longest step gives too many ticks; the count is then held to `most` by the
  // loop that adds them.
  std::int64_t step = kSteps.back();
  for (const std::int64_t candidate : kSteps) {
    // A range holds at most its length / step + 1 multiples of the step. For 24 hours and `most`
    // 6, 3 hours could give 9, so 6 hours is taken, with up to 5.
    if ((toMs - fromMs) / candidate + 1 <= most) {
      step = candidate;
      break;
    }
  }
  // Multiples of the step counted from 1970-01-01T00:00:00Z: whole hours and UTC midnights.
  std::int64_t at = fromMs >= 0 ? (fromMs + step - 1) / step * step : fromMs / step * step;
  // `at` begins at the first multiple not before fromMs. From 07:00 with a 6 hour step, (7 + 5) /
  // 6 * 6 gives 12:00. Before 1970 the division alone rounds up, as it truncates towards zero: -7
  // hours gives -6.
  for (; at <= toMs && static_cast<int>(ticks.size()) < most; at += step) ticks.push_back(at);
  return ticks;
}

TrendChart::TrendChart(char decimalMark, QWidget* parent)
    : QWidget(parent), decimalMark_(decimalMark) {
  setMouseTracking(true);
  // The focus comes by the Tab key, not by a click; paintEvent shows it with a dotted frame.
  setFocusPolicy(Qt::TabFocus);
  setMinimumSize(480, 220);
  // Qt fills the background with the palette's Window colour, made white below, so paintEvent
  // starts on a cleared widget.
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
}

void TrendChart::SetTrend(const QString& caption, const QString& unit,
                          std::vector<TrendPass> passes, std::int64_t fromMs, std::int64_t toMs) {
  caption_ = caption;
  unit_ = unit;
  passes_ = std::move(passes);
  fromMs_ = fromMs;
  // At least one millisecond long, because XOf divides by the length of the range.
  toMs_ = std::max(toMs, fromMs + 1);
  // The mark is an index into the old list, so a caller that wants one must set it again after
  // this call.
  marked_ = -1;
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (const TrendPass& pass : passes_) {
    // Passes without values keep their place in the list, so indexes still match the caller's, but
    // their figures must not stretch the axis. If no pass has values, FitValueScale is handed
    // infinity as low and minus infinity as high.
    if (!pass.values) continue;
    low = std::min(low, pass.min);
    high = std::max(high, pass.max);
  }
  const ValueScale scale = FitValueScale(low, high);
  // The ends are whole steps: first -2, last 3 and step 0.5 give an axis from -1 to 1.5.
  low_ = scale.first * scale.step;
  high_ = scale.last * scale.step;
  step_ = scale.step;
  decimals_ = scale.decimals;
  update();
}

void TrendChart::MarkPass(int index) {
  // An index outside the list clears the mark.
  marked_ = index >= 0 && static_cast<std::size_t>(index) < passes_.size() ? index : -1;
  update();
}

QRect TrendChart::Plot() const {
  const QFontMetrics metrics(font());
  // The left margin is sized by a sample text rather than the actual labels, so the plot does not
  // shift as the values change.
  const int left = metrics.horizontalAdvance(QStringLiteral("-00000.00")) + 12;
  const int top = metrics.height() * 2;
  // Room for two lines of text, the tick labels and "UTC" below them.
  const int bottom = metrics.height() * 2 + 10;
  // The lower limit keeps the plot's width and height positive in a very small widget.
  return QRect(left, top, std::max(10, width() - left - 16), std::max(10, height() - top - bottom));
}

double TrendChart::XOf(std::int64_t ms) const {
  const QRect plot = Plot();
  // Converted to double before dividing, as integers would give 0 all along the range. Times
  // outside the range land outside the plot; painting clips them.
  return plot.left() +
         static_cast<double>(ms - fromMs_) / static_cast<double>(toMs_ - fromMs_) * plot.width();
}

double TrendChart::YOf(double value) const {
  const QRect plot = Plot();
  // Pixels count downwards, so the value's share of the axis is taken off the bottom: on an axis
  // from 0 to 10 over 200 pixels, 2.5 lies 50 above it.
  return plot.bottom() - (value - low_) / (high_ - low_) * plot.height();
}

QPoint TrendChart::PointOf(int index) const {
  // `index` is not checked and must be within the passes shown.
  const TrendPass& pass = passes_[static_cast<std::size_t>(index)];
  return QPointF(XOf(pass.startMs), YOf(pass.mean)).toPoint();
}

std::optional<int> TrendChart::PassAt(QPoint pos) const {
  std::optional<int> nearest;
  // One more than the reach, so that a pass exactly kPointReach away still counts.
  double best = kPointReach + 1;
  for (std::size_t i = 0; i < passes_.size(); ++i) {
    const TrendPass& pass = passes_[i];
    if (!pass.values) continue;
    const double dx = std::abs(XOf(pass.startMs) - pos.x());
    // Anywhere along the bar, or near the mean's point.
    const double top = YOf(pass.max) - kPointReach;
    const double bottom = YOf(pass.min) + kPointReach;
    if (dx > kPointReach || pos.y() < top || pos.y() > bottom) continue;
    // Only the horizontal distance decides between passes; at equal distance the earlier one
    // stays.
    if (dx < best) {
      best = dx;
      nearest = static_cast<int>(i);
    }
  }
  return nearest;
}

QStringList TrendChart::TimeLabels() const {
  const QFontMetrics metrics(font());
  const QString format = TimeAxisFormat(toMs_ - fromMs_);
  // Any instant serves as the sample, as the format writes the same number of digits for each.
  // paintEvent works out its ticks the same way; change both together, or these labels will differ
  // from those drawn.
  const int widest = metrics.horizontalAdvance(TimeText(0, format)) + kLabelGap;
  QStringList labels;
  for (const std::int64_t at : TimeTicks(fromMs_, toMs_, std::max(1, Plot().width() / widest))) {
    labels << TimeText(at, format);
  }
  return labels;
}

QStringList TrendChart::ValueLabels() const {
  QStringList labels;
  // Rounded, because the quotient of two doubles may fall just short of a whole number. An axis
  // from -1 to 1.5 with step 0.5 gives 5 steps and so 6 labels.
  const int steps = static_cast<int>(std::lround((high_ - low_) / step_));
  for (int i = 0; i <= steps; ++i) {
    // Each value is computed from low_ rather than by repeated adding, so errors do not build up.
    // QString::number writes a point whatever the locale, which the next line replaces.
    QString text = QString::number(low_ + i * step_, 'f', std::min(decimals_, 16));
    labels << text.replace(u'.', QChar::fromLatin1(decimalMark_));
  }
  return labels;
}

void TrendChart::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRect plot = Plot();
  const QFontMetrics metrics(font());

  painter.setPen(Qt::black);
  QFont bold = font();
  bold.setBold(true);
  painter.setFont(bold);
  painter.drawText(QRect(0, 0, width(), plot.top()), Qt::AlignCenter, caption_);
  painter.setFont(font());

  // The value axis: its labels on the left, a light rule across at each.
  const QStringList values = ValueLabels();
  for (int i = 0; i < values.size(); ++i) {
    // Must use the same formula as ValueLabels, so that each rule lies at the value its label
    // tells.
    const int y = static_cast<int>(std::lround(YOf(low_ + i * step_)));
    painter.setPen(QColor(225, 225, 225));
    painter.drawLine(plot.left(), y, plot.right(), y);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, y - metrics.height() / 2, plot.left() - 6, metrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, values[i]);
  }
  // The time axis, in UTC.
  const QString format = TimeAxisFormat(toMs_ - fromMs_);
  const int widest = metrics.horizontalAdvance(TimeText(0, format)) + kLabelGap;
  for (const std::int64_t at : TimeTicks(fromMs_, toMs_, std::max(1, plot.width() / widest))) {
    const int x = static_cast<int>(std::lround(XOf(at)));
    painter.setPen(Qt::black);
    painter.drawLine(x, plot.bottom(), x, plot.bottom() + 4);
    const QString text = TimeText(at, format);
    const int w = metrics.horizontalAdvance(text);
    // Kept inside the picture at its ends.
    const int left = std::clamp(x - w / 2, 0, std::max(0, width() - w - 1));
    painter.drawText(QRect(left, plot.bottom() + 5, w, metrics.height()), Qt::AlignCenter, text);
  }
  painter.drawText(
      QRect(plot.left(), plot.bottom() + 5 + metrics.height(), plot.width(), metrics.height()),
      Qt::AlignCenter, QStringLiteral("UTC"));
  painter.setPen(Qt::black);
  painter.setBrush(Qt::NoBrush);
  // Drawn after the light rules, so that the frame covers their ends.
  painter.drawRect(plot);

  // Each pass's bar, then the means' line and points over them; narrower where passes crowd,
  // so that neighbouring bars stay apart.
  const double room = passes_.empty() ? plot.width() : plot.width() / double(passes_.size());
  // With 100 passes over 600 pixels the room is 6, the bar 3 and the radius 2.4; with 1000 passes
  // the lower limits of 1 and 1.2 apply.
  const double barWidth = std::clamp(room * 0.5, 1.0, 5.0);
  const double radius = std::clamp(room * 0.4, 1.2, 2.5);
  // Keeps marks outside the time range off the labels, with 4 pixels spare above and below for
  // points at the axis's ends.
  painter.setClipRect(plot.adjusted(0, -4, 0, 4));
  painter.setPen(Qt::NoPen);
  for (std::size_t i = 0; i < passes_.size(); ++i) {
    const TrendPass& pass = passes_[i];
    if (!pass.values) continue;
    const double x = XOf(pass.startMs);
    const double top = YOf(pass.max);
    // A pass whose minimum equals its maximum still gets a bar one pixel high.
    const double height = std::max(1.0, YOf(pass.min) - top);
    painter.setBrush(static_cast<int>(i) == marked_ ? kMarked : kBar);
    painter.drawRect(QRectF(x - barWidth / 2, top, barWidth, height));
  }
  QPainterPath line;
  bool started = false;
  for (const TrendPass& pass : passes_) {
    // A pass without values does not break the line, which runs straight on to the next pass that
    // has some.
    if (!pass.values) continue;
    const QPointF at(XOf(pass.startMs), YOf(pass.mean));
    if (started) {
      line.lineTo(at);
    } else {
      line.moveTo(at);
      started = true;
    }
  }
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(kLine, 1.5));
  painter.drawPath(line);
  painter.setBrush(kLine);
  // A loop of its own, after the line, so that the points lie on top of it.
  for (std::size_t i = 0; i < passes_.size(); ++i) {
    const TrendPass& pass = passes_[i];
    if (!pass.values) continue;
    const QPointF at(XOf(pass.startMs), YOf(pass.mean));
    const bool marked = static_cast<int>(i) == marked_;
    painter.setPen(marked ? QPen(kMarked, 2) : Qt::NoPen);
    painter.setBrush(marked ? QBrush(kMarked) : QBrush(kLine));
    const double r = marked ? 4.5 : radius;
    painter.drawEllipse(at, r, r);
  }
  if (hasFocus()) {
    // The clip would hide this frame, which runs along the widget's edge.
    painter.setClipping(false);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // One pixel less each way, because drawRect's outline reaches one pixel past the rectangle's
    // width and height.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

bool TrendChart::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const std::optional<int> index = PassAt(help->pos());
    // `describe_` may be unset, and calling an empty std::function throws.
    if (index && describe_) {
      QToolTip::showText(help->globalPos(), describe_(*index), this);
    } else {
      QToolTip::hideText();
      // An ignored tool tip event is passed on by Qt to the parent widget, which may show its own.
      event->ignore();
    }
    return true;
  }
  return QWidget::event(event);
}

}  // namespace vesk::ui
