/*
 * Computes what the chart draws from plain numbers, keeping no state between calls. A redraw first
 * thins the rows in view, then fits the y axis to the points kept, so the scale is right only
 * because thinning preserves the extremes. Thinned rows are indexes from 0, whereas the zoom
 * ranges count from 1 and include both ends.
 */
#include "ui/chart/chart_maths.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vesk::ui {
namespace {

// Rounding slack when placing data on multiples of a step, in steps.
constexpr double kStepSlack = 1e-9;

}  // namespace

int StepDecimals(double step) {
  double scaled = step;
  for (int decimals = 0; decimals < 17; ++decimals, scaled *= 10) {
    // The tolerance is relative, so a tiny step such as 1e-3 is not taken for zero.
    if (std::abs(scaled - std::round(scaled)) <= 1e-6 * scaled) return decimals;
  }
  return 17;
}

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
  // For 0 to 12 the unit is 1: steps 1 and 2 need 12 and 6 steps, 2.5 needs five and is taken.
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

std::vector<int> ThinnedRows(std::span<const double> values, int columns) {
  const int count = static_cast<int>(values.size());
  columns = std::max(columns, 1);
  std::vector<int> rows;
  if (count <= 2 * columns) {
    rows.resize(values.size());
    for (int i = 0; i < count; ++i) rows[static_cast<std::size_t>(i)] = i;
    return rows;
  }
  rows.reserve(2 * static_cast<std::size_t>(columns));
  auto value = [&](int i) { return values[static_cast<std::size_t>(i)]; };
  for (int c = 0; c < columns; ++c) {
    // Widened because count times column can overflow an int. Over two rows per column remain
    // here, so no column is empty.
    const int begin = static_cast<int>(static_cast<long long>(count) * c / columns);
    const int end = static_cast<int>(static_cast<long long>(count) * (c + 1) / columns);
    int low = begin;
    int high = begin;
    double lowest = value(begin);
    double highest = lowest;
    for (int i = begin + 1; i < end; ++i) {
      const double v = value(i);
      if (v < lowest) {
        low = i;
        lowest = v;
      }
      if (v > highest) {
        high = i;
        highest = v;
      }
    }
    rows.push_back(std::min(low, high));
    if (low != high) rows.push_back(std::max(low, high));
  }
  return rows;
}

RowRange ZoomedIn(RowRange view) {
  const int count = view.last - view.first + 1;
  const int kept = std::max(1, count / 2);
  // Rows 1 to 5 become 2 to 3.
  const int first = view.first + (count - kept) / 2;
  return {first, first + kept - 1};
}

RowRange ZoomedOut(RowRange view, int rows) {
  const int count = view.last - view.first + 1;
  if (2 * static_cast<long long>(count) >= rows) return {1, rows};
  // The early return keeps the upper bound above 1, as clamp requires; rows 9 to 10 of 10 become 7
  // to 10.
  const int first = std::clamp(view.first - count / 2, 1, rows - 2 * count + 1);
  return {first, first + 2 * count - 1};
}

}  // namespace vesk::ui
