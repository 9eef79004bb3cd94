#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// How much of each pixel a line through many points covers, for the chart's dense trace: plain
// C++ without Qt, so that its tests need no Qt either.
namespace vesk::ui {

// A point on a device, in its pixels: pixel (i, j) covers x from i to i + 1, y from j to j + 1.
struct TracePoint {
  double x;
  double y;
};

// Pixels `left` to `left + width - 1` across, `top` to `top + height - 1` down.
struct PixelBox {
  int left;
  int top;
  int width;
  int height;
};

// How a line through `points` covers each pixel of `box`, as Qt's raster engine strokes the
// chart's series with an antialiased pen `penWidth` wide: each segment on its own, in order, a
// rectangle with square ends (half the width beyond each end point), its corners on a grid of
// 1/64 pixel; one level or upright to a 64th of a pixel as a level or upright rectangle off the
// grid; one whose top edge lies level on the grid leaves the row of that edge untouched, as the
// raster does; a point repeated as a square of the pen's width. A segment covers a pixel by the
// area of the rectangle inside it, in 255ths rounded down, so that a sliver under 1/255 of a
// pixel leaves it untouched.
//
// What a pixel shows then depends on the order of the segments over it: paint laid over paint
// lets through what it does not cover, rounded at each layer. So each pixel keeps whether a
// segment covered it whole, and the parts, 1 to 254, that the segments after the last such
// laid over it, in order. Except under the long middles of segments (a dense trace's many
// rows): there a pixel keeps only what shows through it, all its layers taken at once, which
// differs from the layers' rounding by a 255th or two of a channel.
class TraceCoverage {
 public:
  TraceCoverage() = default;
  TraceCoverage(std::span<const TracePoint> points, double penWidth, PixelBox box) {
    Cover(points, penWidth, box);
  }
  // The same again for other points or another box, in the memory of the last.
  void Cover(std::span<const TracePoint> points, double penWidth, PixelBox box);

  [[nodiscard]] const PixelBox& Box() const { return box_; }
  // Pixel (x, y), from the box's top left, is at Index(x, y) in what follows: pixels go column
  // by column, as a segment's pixels lie mostly down one column.
  [[nodiscard]] std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(x) * static_cast<std::size_t>(box_.height) +
           static_cast<std::size_t>(y);
  }
  // Each pixel's 1 where a segment covered it whole, else 0.
  [[nodiscard]] const std::uint8_t* Whole() const { return whole_.data(); }
  // Each pixel's count of parts laid over it after the last segment that covered it whole.
  [[nodiscard]] const std::uint8_t* Parts() const { return parts_.data(); }
  // Each pixel's 1 where a long run of a segment covered it: then only what shows through it
  // is kept, 0 to 1, and its parts are not.
  [[nodiscard]] const std::uint8_t* Blended() const { return blended_.data(); }
  [[nodiscard]] const float* Through() const { return through_.data(); }
  // The most parts over any pixel, and each pixel's part `k` (where it has that many).
  [[nodiscard]] int Layers() const { return static_cast<int>(layerCount_); }
  [[nodiscard]] const std::uint8_t* Layer(int k) const {
    return layers_[static_cast<std::size_t>(k)].data();
  }
  // A rectangle of pixels from the box's top left, the last column and row included.
  struct Bounds {
    int left;
    int top;
    int right;
    int bottom;
  };

 private:
  friend class TraceCoverageBuilder;
  // Lays a segment's part `covered` (1 to 255) over pixel (x, y).
  void Lay(int x, int y, int covered);

  PixelBox box_{};
  std::vector<std::uint8_t> whole_;
  std::vector<std::uint8_t> parts_;
  std::vector<std::vector<std::uint8_t>> layers_;
  std::size_t layerCount_ = 0;
  std::vector<float> through_;
  std::vector<std::uint8_t> blended_;
};

}  // namespace vesk::ui
