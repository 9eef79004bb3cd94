#include "ui/chart/trace_coverage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

namespace vesk::ui {
namespace {

// A convex polygon of at most a rectangle cut twice: four corners, two more per cut.
struct Polygon {
  std::array<TracePoint, 8> at{};
  int size = 0;
};

// `shape` on one side of the upright line x = `edge`: the left one, or the right.
Polygon CutAt(const Polygon& shape, double edge, bool keepLeft) {
  Polygon kept;
  auto inside = [&](const TracePoint& p) { return keepLeft ? p.x <= edge : p.x >= edge; };
  for (int i = 0; i < shape.size; ++i) {
    const TracePoint& p = shape.at[static_cast<std::size_t>(i)];
    const TracePoint& q = shape.at[static_cast<std::size_t>((i + 1) % shape.size)];
    if (inside(p)) kept.at[static_cast<std::size_t>(kept.size++)] = p;
    if (inside(p) != inside(q)) {
      const double t = (edge - p.x) / (q.x - p.x);
      kept.at[static_cast<std::size_t>(kept.size++)] = {edge, p.y + t * (q.y - p.y)};
    }
  }
  return kept;
}

// The width of convex `shape` along the level line at height `y`; its edges at that height
// count whole, so that at the top and the bottom it is the top and bottom edge's length.
double WidthAt(const Polygon& shape, double y) {
  double left = INFINITY;
  double right = -INFINITY;
  for (int i = 0; i < shape.size; ++i) {
    const TracePoint& p = shape.at[static_cast<std::size_t>(i)];
    const TracePoint& q = shape.at[static_cast<std::size_t>((i + 1) % shape.size)];
    if ((p.y - y) * (q.y - y) > 0) continue;
    if (p.y == q.y) {
      left = std::min({left, p.x, q.x});
      right = std::max({right, p.x, q.x});
      continue;
    }
    const double x = p.x + (y - p.y) / (q.y - p.y) * (q.x - p.x);
    left = std::min(left, x);
    right = std::max(right, x);
  }
  return right > left ? right - left : 0.0;
}

// On the raster's grid of 1/64 pixel, down and to the left, as it places a stroke's corners.
TracePoint OnGrid(double x, double y) { return {std::floor(x * 64) / 64, std::floor(y * 64) / 64}; }

// Runs of at least this many rows down a pixel column, under the middle of a segment, are only
// blended: a dense trace's long segments give most of its pixels, and there the order of the
// layers matters to a 255th of a channel at most.
constexpr int kLongRun = 32;
// No row of the box.
constexpr int kNoRow = std::numeric_limits<int>::min();
// Less than half a 255th: rounds to nothing.
constexpr float kNothing = 1.0f / 512;

}  // namespace

// Lays convex shapes over the pixels of a TraceCoverage, pixel column by pixel column.
class TraceCoverageBuilder {
 public:
  explicit TraceCoverageBuilder(TraceCoverage& coverage) : to_(coverage), box_(coverage.box_) {}

  void Cover(const Polygon& shape, int skippedRow) {
    skippedRow_ = skippedRow;
    double left = INFINITY;
    double right = -INFINITY;
    for (int i = 0; i < shape.size; ++i) {
      left = std::min(left, shape.at[static_cast<std::size_t>(i)].x);
      right = std::max(right, shape.at[static_cast<std::size_t>(i)].x);
    }
    const int first = std::max(box_.left, static_cast<int>(std::floor(left)));
    const int last = std::min(box_.left + box_.width - 1, static_cast<int>(std::floor(right)));
    for (int column = first; column <= last; ++column) {
      const Polygon strip =
          CutAt(CutAt(shape, column, false), static_cast<double>(column) + 1, true);
      if (strip.size >= 3) CoverColumn(strip, column);
    }
  }

 private:
  // `strip`, a part of a shape within one pixel column: the area it covers of each pixel is
  // the integral of its width over the pixel's height. The width is linear between the
  // heights of its corners, so a pixel between two of them takes the width at its middle.
  void CoverColumn(const Polygon& strip, int column) {
    std::array<double, 8> heights{};
    for (int i = 0; i < strip.size; ++i) {
      heights[static_cast<std::size_t>(i)] = strip.at[static_cast<std::size_t>(i)].y;
    }
    std::sort(heights.begin(), heights.begin() + strip.size);
    const int count = static_cast<int>(std::unique(heights.begin(), heights.begin() + strip.size) -
                                       heights.begin());
    if (count < 2) return;
    std::array<double, 8> widths{};
    std::array<double, 8> slopes{};
    for (int i = 0; i < count; ++i) {
      widths[static_cast<std::size_t>(i)] = WidthAt(strip, heights[static_cast<std::size_t>(i)]);
    }
    for (int i = 0; i + 1 < count; ++i) {
      const auto k = static_cast<std::size_t>(i);
      slopes[k] = (widths[k + 1] - widths[k]) / (heights[k + 1] - heights[k]);
    }
    auto width = [&](int piece, double y) {
      const auto k = static_cast<std::size_t>(piece);
      return widths[k] + (y - heights[k]) * slopes[k];
    };
    const double top = heights[0];
    const double bottom = heights[static_cast<std::size_t>(count - 1)];
    const int firstRow = std::max(box_.top, static_cast<int>(std::floor(top)));
    const int lastRow =
        std::min(box_.top + box_.height - 1, static_cast<int>(std::ceil(bottom)) - 1);
    const int x = column - box_.left;
    int piece = 0;
    int row = firstRow;
    while (row <= lastRow) {
      while (piece + 2 < count && heights[static_cast<std::size_t>(piece) + 1] <= row) ++piece;
      const auto k = static_cast<std::size_t>(piece);
      if (row >= heights[k] && row + 1 <= heights[k + 1]) {
        // Rows wholly within one piece: the width at each middle, a step of the slope apart.
        const int end = std::min(lastRow, static_cast<int>(std::floor(heights[k + 1])) - 1);
        double w = width(piece, row + 0.5);
        if (end - row + 1 >= kLongRun && (skippedRow_ < row || skippedRow_ > end)) {
          LayLong(x, row, end, w, slopes[k]);
          row = end + 1;
          continue;
        }
        for (; row <= end; ++row, w += slopes[k]) Lay(x, row, w);
        continue;
      }
      const double from = std::max<double>(row, top);
      const double to = std::min<double>(row + 1, bottom);
      double area = 0;
      double y = from;
      for (int p = piece; p + 1 < count && y < to; ++p) {
        const double end = std::min(to, heights[static_cast<std::size_t>(p) + 1]);
        if (end > y) area += (width(p, y) + width(p, end)) / 2 * (end - y);
        y = std::max(y, end);
      }
      Lay(x, row, area);
      ++row;
    }
  }

  // In 255ths, rounded down, as the raster's coverage is.
  void Lay(int x, int row, double area) {
    const int covered = static_cast<int>(area * 255 + 1e-6);
    if (covered > 0 && row != skippedRow_) to_.Lay(x, row - box_.top, std::min(covered, 255));
  }

  // Rows `first` to `last` of a long run down pixel column `x`, the first covered by `width`,
  // each next by `slope` more: only what shows through each is kept (see TraceCoverage).
  void LayLong(int x, int first, int last, double width, double slope) {
    const std::size_t at = to_.Index(x, first - box_.top);
    float* through = to_.through_.data() + at;
    std::uint8_t* blended = to_.blended_.data() + at;
    const int count = last - first + 1;
    const double lastWidth = width + slope * (count - 1);
    if (std::min(width, lastWidth) >= 1) {
      // Covered whole all down: nothing shows through.
      std::fill(through, through + count, 0.0f);
      std::fill(blended, blended + count, std::uint8_t{1});
      return;
    }
    if (std::max(width, lastWidth) * 255 < 1) return;  // a sliver that covers no 255th
    const auto w = static_cast<float>(width);
    const auto step = static_cast<float>(slope);
    // Without branches, so that the compiler can take several rows at a time.
    for (int j = 0; j < count; ++j) {
      const int covered =
          std::clamp(static_cast<int>((w + step * static_cast<float>(j)) * 255 + 1e-4f), 0, 255);
      // What shows through under 1/512 shows as nothing, and stays clear of the slow arithmetic
      // of tiny floats.
      const float shown = through[j] * static_cast<float>(255 - covered) * (1.0f / 255);
      through[j] = shown >= kNothing ? shown : 0.0f;
    }
    std::fill(blended, blended + count, std::uint8_t{1});
  }

  TraceCoverage& to_;
  PixelBox box_;
  int skippedRow_ = 0;
};

void TraceCoverage::Lay(int x, int y, int covered) {
  const std::size_t i = Index(x, y);
  const float shown = through_[i] * static_cast<float>(255 - covered) * (1.0f / 255);
  through_[i] = shown < kNothing ? 0.0f : shown;
  if (covered >= 255) {
    whole_[i] = 1;
    parts_[i] = 0;
    return;
  }
  std::uint8_t& parts = parts_[i];
  if (parts == layerCount_) {
    // A part deeper than any so far: a new layer, its store kept from an earlier cover where
    // there was one (the parts counts say which of its bytes hold anything).
    if (layers_.size() == layerCount_) layers_.emplace_back();
    layers_[layerCount_].resize(whole_.size());
    ++layerCount_;
  }
  layers_[parts][i] = static_cast<std::uint8_t>(covered);
  ++parts;
}

void TraceCoverage::Cover(std::span<const TracePoint> points, double penWidth, PixelBox box) {
  box_ = {box.left, box.top, std::max(box.width, 0), std::max(box.height, 0)};
  const std::size_t pixels =
      static_cast<std::size_t>(box_.width) * static_cast<std::size_t>(box_.height);
  whole_.assign(pixels, 0);
  parts_.assign(pixels, 0);
  through_.assign(pixels, 1.0f);
  blended_.assign(pixels, 0);
  layerCount_ = 0;
  TraceCoverageBuilder layers(*this);
  const double half = penWidth / 2;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const TracePoint a = points[i - 1];
    const TracePoint b = points[i];
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    Polygon rectangle;
    rectangle.size = 4;
    int skipped = kNoRow;
    // Along the segment and across it, half the pen's width each.
    const double ux = length > 0 ? dx / length * half : half;
    const double uy = length > 0 ? dy / length * half : 0;
    // The ends with the square caps.
    const TracePoint p{a.x - ux, a.y - uy};
    const TracePoint q{b.x + ux, b.y + uy};
    auto within64th = [](double from, double to) {
      return static_cast<int>((to - from) * 64) == 0;
    };
    if (length == 0) {
      rectangle.at = {{{a.x - half, a.y - half},
                       {a.x + half, a.y - half},
                       {a.x + half, a.y + half},
                       {a.x - half, a.y + half}}};
    } else if (within64th(p.y, q.y)) {
      // Level to a 64th of a pixel: a level rectangle at the first end's height, off the grid.
      const double middle = (p.x + q.x) / 2;
      const double reach = std::abs(q.x - p.x) / 2;
      rectangle.at = {{{middle - reach, p.y - half},
                       {middle + reach, p.y - half},
                       {middle + reach, p.y + half},
                       {middle - reach, p.y + half}}};
    } else if (within64th(p.x, q.x)) {
      // Upright to a 64th of a pixel: an upright rectangle under the upper end, off the grid.
      const double across = p.y > q.y ? q.x : p.x;
      const double top = std::min(p.y, q.y);
      const double bottom = std::max(p.y, q.y);
      rectangle.at = {{{across - half, top},
                       {across + half, top},
                       {across + half, bottom},
                       {across - half, bottom}}};
    } else {
      rectangle.at = {{OnGrid(p.x + uy, p.y - ux), OnGrid(q.x + uy, q.y - ux),
                       OnGrid(q.x - uy, q.y + ux), OnGrid(p.x - uy, p.y + ux)}};
      // A top edge level on the grid leaves the row it lies in untouched: the raster takes
      // the rectangle's sides from its top corner, and a level edge gives them no slope.
      std::array<double, 4> heights{};
      for (std::size_t c = 0; c < 4; ++c) heights[c] = rectangle.at[c].y;
      std::sort(heights.begin(), heights.end());
      if (heights[0] == heights[1]) skipped = static_cast<int>(std::floor(heights[0]));
    }
    layers.Cover(rectangle, skipped);
  }
}

}  // namespace vesk::ui
