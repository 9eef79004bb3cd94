#pragma once

#include <QPointF>
#include <QRectF>

#include <cstddef>
#include <vector>

#include "ui/pane/pane_text.h"

class QFont;
class QPaintDevice;

namespace vesk::ui {

// The log pane's rows over its text store: where each line wraps at the pane's width, and where
// a place of the text is on screen and which place a point is on. Every character is one
// column of the font's own (fractional) advance, so that the highlight, the caret, a click and
// the wrapping agree to the character. Screen coordinates are the viewport's, with `top`, the
// row at the top of the view, given by the caller (the scroll bar's value).
class PaneLayout {
 public:
  // Pixels between the frame and the text.
  static constexpr int kTextMargin = 3;

  // A place's row of the layout, and its column on that row.
  struct RowPlace {
    std::size_t row = 0;
    std::size_t column = 0;
  };

  explicit PaneLayout(const PaneText& text) : text_(text) {}

  // Takes the measures of `font` as drawn on `device`.
  void Measure(const QFont& font, QPaintDevice* device);
  // Lays out every line at a viewport `width` pixels wide.
  void Wrap(int width);

  // A splice of the text at `line`: BeginSplice before the text store sets the lines after it
  // aside (they keep their rows, counted from the first of them); EndSplice once the lines from
  // `line` to `lastLine` hold the new text, which lays out only these.
  void BeginSplice(std::size_t line);
  void EndSplice(std::size_t line, std::size_t lastLine);

  [[nodiscard]] qreal Advance() const { return advance_; }
  [[nodiscard]] int LineHeight() const { return lineHeight_; }
  [[nodiscard]] int Ascent() const { return ascent_; }
  // Characters on a whole row.
  [[nodiscard]] std::size_t Columns() const { return columns_; }
  [[nodiscard]] std::size_t RowCount() const { return firstRow_.back(); }
  [[nodiscard]] std::size_t FirstRow(std::size_t line) const { return firstRow_[line]; }
  [[nodiscard]] std::size_t LineOfRow(std::size_t row) const;
  // The place of the first character of `row`.
  [[nodiscard]] TextPlace StartOfRow(std::size_t row) const;
  [[nodiscard]] RowPlace RowPlaceOf(TextPlace place) const;

  // The place a click at `point` puts the caret at: the character boundary nearest to it, on
  // the row it is on (the last row below the text).
  [[nodiscard]] TextPlace PlaceAt(const QPointF& point, std::size_t top) const;
  // The left edge of `column` on its row.
  [[nodiscard]] qreal X(std::size_t column) const {
    return kTextMargin + static_cast<qreal>(column) * advance_;
  }
  // The cell of the character at `place`.
  [[nodiscard]] QRectF CellOf(TextPlace place, std::size_t top) const;

 private:
  [[nodiscard]] std::size_t RowsOf(std::size_t length) const;

  const PaneText& text_;
  // The first row of each line, with the total at the end; during a splice, the rows of the
  // lines set aside, from the first of them.
  ReservedArray<std::size_t> firstRow_{0, 1};
  std::vector<std::size_t> tailRows_;
  std::size_t columns_ = 1;
  qreal advance_ = 8;
  int lineHeight_ = 16;
  int ascent_ = 12;
};

}  // namespace vesk::ui
