#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <span>
#include <string>
#include <vector>

// The channel chart's arithmetic, apart from the widget that draws it: the y axis's scale, the
// rows drawn where rows outnumber pixels, the step between x axis labels, and the rows a zoom
// by keyboard shows.
namespace vesk::ui {

// The y axis: ends `first * step` and `last * step`, labels at every multiple of `step` between
// them, written with `decimals` decimals.
struct ValueScale {
  double first;
  double last;
  double step;
  int decimals;
};

// The y axis has at most five steps between its ends, so at most six labels: in the window's
// plot, some 230 pixels high, they stand 45 pixels apart or more.
inline constexpr int kMaxValueSteps = 5;

// The decimals that write `step` exactly (0.25 -> 2, 5 -> 0, 1e-3 -> 3); 17 for a step that
// no number of decimals up to 16 writes exactly.
[[nodiscard]] int StepDecimals(double step);

// The y axis for data from `low` to `high`, a function of these two only. The step is 1, 2,
// 2.5 or 5 times a power of ten, the smallest that needs at most kMaxValueSteps steps between
// ends on multiples of it (three to five steps, then); so each end lies less than one step
// beyond the data, and the range passes zero only where the data does, reaching it only where
// the data comes within a step of it. Flat data gets a range of a tenth of its leading power of
// ten to either side (11.5 to 13.5 for 12.5), or -1 to 1 at zero. Bounds that are not finite
// (no data) give the scale of 0 to 1.
[[nodiscard]] ValueScale FitValueScale(double low, double high);

// The rows to draw of `values`, as indexes into it in increasing order, for a plot `columns`
// pixels wide (at least 1). Every row while there are at most two per column; otherwise the
// rows are shared out evenly over the columns, and each column gives its lowest and its highest
// row (the first of equal ones), in row order, or one row where they are the same; so that a
// line through the rows drawn passes through every extreme, as one through all rows would.
[[nodiscard]] std::vector<int> ThinnedRows(std::span<const double> values, int columns);

// Space kept between two x axis labels, in pixels.
inline constexpr int kLabelGap = 16;
// Label steps tried, from the one that fits, for neighbouring labels that differ.
inline constexpr int kStepTries = 16;

// The step, in rows, between the x axis labels of the rows in view, `labels` (at least one),
// on a plot `width` pixels wide where the widest label takes `widest` pixels. It starts at the
// smallest step whose labels fit side by side with kLabelGap between them. Frame labels repeat
// (sequence numbers wrap at 1000), and a step that is a multiple of their period would show one
// label all along the axis; so the step grows, a row at a time, until neighbouring labels differ
// wherever the rows between them do. After kStepTries steps without, the one that fits.
// `labels` is any array of labels that compare with ==.
template <typename Labels>
[[nodiscard]] int LabelStep(const Labels& labels, double width, int widest) {
  const int count = static_cast<int>(std::size(labels));
  const int fit = std::max(1, static_cast<int>(width / (widest + kLabelGap)));
  const int fittingStep = std::max(1, (count + fit - 1) / fit);
  auto label = [&](int i) -> const auto& { return labels[static_cast<std::size_t>(i)]; };

  // Each try compares the labels shown, and only where two are equal the rows between them.
  auto neighboursDiffer = [&](int step) {
    for (int i = 0; i + step < count; i += step) {
      if (!(label(i) == label(i + step))) continue;
      for (int j = i + 1; j < i + step; ++j) {
        if (!(label(j) == label(i))) return false;
      }
    }
    return true;
  };
  for (int step = fittingStep; step < fittingStep + kStepTries; ++step) {
    if (neighboursDiffer(step)) return step;
  }
  return fittingStep;
}

// Rows `first` to `last` of a chart, counted from 1.
struct RowRange {
  int first;
  int last;

  friend bool operator==(const RowRange&, const RowRange&) = default;
};

// The rows in view zoomed in around their middle: half of `view` (rounded down, at least one
// row), left out evenly at both ends, one more at the end where they do not halve evenly.
[[nodiscard]] RowRange ZoomedIn(RowRange view);

// The rows in view zoomed out around their middle: twice as many as `view`, added evenly
// before and after it (one more after for an odd count), moved back inside rows 1 to `rows`
// where they would reach beyond; all rows once twice as many fill them. Zooming in and then
// out again gives the same rows where the count halves evenly.
[[nodiscard]] RowRange ZoomedOut(RowRange view, int rows);

}  // namespace vesk::ui
