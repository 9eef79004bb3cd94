/*
 * Maps lines of text to screen rows and back through running totals: firstRow_ holds the row each
 * line starts on, then the total, so a row's line is found by binary search. Measure has to come
 * before Wrap, which derives the columns from the advance and rebuilds the table. A splice lays
 * out only the changed lines and shifts the saved totals after them.
 */
#include "ui/pane/pane_layout.h"

#include <QFontMetrics>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace vesk::ui {

void PaneLayout::Measure(const QFont& font, QPaintDevice* device) {
  const QFontMetricsF metrics(font, device);
  advance_ = std::max<qreal>(1, metrics.horizontalAdvance(QLatin1Char('M')));
  const QFontMetrics whole(font, device);
  lineHeight_ = std::max(1, whole.lineSpacing());
  ascent_ = whole.ascent();
}

std::size_t PaneLayout::RowsOf(std::size_t length) const {
  // Rounds up, and gives an empty line one row: at 80 columns, 81 characters take 2.
  return std::max<std::size_t>(1, (length + columns_ - 1) / columns_);
}

void PaneLayout::Wrap(int width) {
  // A small allowance, so that a width of exactly n characters holds n.
  const qreal characters = (width - 2 * kTextMargin) / advance_ + 1e-6;
  columns_ = static_cast<std::size_t>(std::max<qreal>(1, std::floor(characters)));
  const std::size_t lines = text_.LineCount();
  firstRow_.resize(lines + 1);
  std::size_t row = 0;
  for (std::size_t i = 0; i < lines; ++i) {
    firstRow_[i] = row;
    row += RowsOf(text_.LineLength(i));
  }
  firstRow_[lines] = row;
  std::vector<std::size_t>().swap(tailRows_);
}

void PaneLayout::BeginSplice(std::size_t line) {
  const std::size_t lines = text_.LineCount();
  tailRows_.clear();
  if (line + 1 < lines) {
    for (std::size_t i = line + 1; i <= lines; ++i) {
      tailRows_.push_back(firstRow_[i] - firstRow_[line + 1]);
    }
  }
  firstRow_.resize(line + 1);
}

void PaneLayout::EndSplice(std::size_t line, std::size_t lastLine) {
  std::size_t row = firstRow_[line];
  firstRow_.resize(line);
  for (std::size_t i = line; i <= lastLine; ++i) {
    firstRow_.push_back(row);
    row += RowsOf(text_.LineLength(i));
  }
  // No tail means the splice was on the last line, so the total is added here; otherwise the last
  // tail entry supplies it.
  if (tailRows_.empty()) firstRow_.push_back(row);
  for (const std::size_t tailRow : tailRows_) firstRow_.push_back(row + tailRow);
  std::vector<std::size_t>().swap(tailRows_);
}

std::size_t PaneLayout::LineOfRow(std::size_t row) const {
  // Leaving the closing total out of the search makes a row past the end fall on the last line.
  const auto found = std::upper_bound(firstRow_.begin(), firstRow_.end() - 1, row);
  return static_cast<std::size_t>(found - firstRow_.begin()) - 1;
}

TextPlace PaneLayout::StartOfRow(std::size_t row) const {
  const std::size_t line = LineOfRow(row);
  return {line, (row - firstRow_[line]) * columns_};
}

PaneLayout::RowPlace PaneLayout::RowPlaceOf(TextPlace place) const {
  // A line end right at the wrap width stands at the end of the line's last row.
  const std::size_t rowInLine =
      std::min(place.column / columns_, RowsOf(text_.LineLength(place.line)) - 1);
  return {firstRow_[place.line] + rowInLine, place.column - rowInLine * columns_};
}

TextPlace PaneLayout::PlaceAt(const QPointF& point, std::size_t top) const {
  const auto rowOnScreen =
      static_cast<std::size_t>(std::max(0.0, std::floor((point.y() - kTextMargin) / lineHeight_)));
  const std::size_t row = std::min(top + rowOnScreen, firstRow_.back() - 1);
  const std::size_t line = LineOfRow(row);
  // Adding a half before the floor picks the nearer boundary: at an advance of 8, 11 pixels into
  // the text gives 1 and 13 gives 2.
  const qreal column = std::floor((point.x() - kTextMargin) / advance_ + 0.5);
  const auto onRow =
      static_cast<std::size_t>(std::clamp(column, 0.0, static_cast<qreal>(columns_)));
  const std::size_t offset = (row - firstRow_[line]) * columns_ + onRow;
  return {line, std::min(offset, text_.LineLength(line))};
}

QRectF PaneLayout::CellOf(TextPlace place, std::size_t top) const {
  const RowPlace at = RowPlaceOf(place);
  // Signed, because a place above the view has a negative row on screen.
  const auto row = static_cast<qint64>(at.row) - static_cast<qint64>(top);
  return {X(at.column), static_cast<qreal>(kTextMargin + row * lineHeight_), advance_,
          static_cast<qreal>(lineHeight_)};
}

}  // namespace vesk::ui
