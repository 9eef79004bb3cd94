#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vesk::ui {

// One pass on the trend chart: where it starts, and the channel's minimum, mean and maximum
// over its undamaged frames (`values` false when it had none: the pass is left off the chart).
struct TrendPass {
  std::int64_t startMs = 0;  // milliseconds since 1970-01-01T00:00:00Z
  double min = 0;
  double mean = 0;
  double max = 0;
  bool values = false;
};

// The time axis's label format for a chart over `spanMs`: "HH:mm" up to a day, "MM-dd HH:mm"
// up to 7 days, "yyyy-MM-dd" beyond.
[[nodiscard]] QString TimeAxisFormat(std::int64_t spanMs);

// The instants of the time axis's labels over [fromMs, toMs]: multiples of a round step (an
// hour, a few hours, a day, a week, a month's worth of days) in UTC, at most `most` of them.
[[nodiscard]] std::vector<std::int64_t> TimeTicks(std::int64_t fromMs, std::int64_t toMs, int most);

// A channel's trend against UTC time, one mark per pass: the pass's minimum-to-maximum as a bar
// of its own, and the means joined by a line with a point at each. Drawn with the painter: each
// bar stands alone, with nothing drawn across the gaps between passes. Pointing at a pass shows
// its description as the tool tip; one pass may be marked (the table's selected row).
class TrendChart : public QWidget {
  Q_OBJECT

 public:
  // `decimalMark` writes the value axis's labels.
  explicit TrendChart(char decimalMark, QWidget* parent = nullptr);

  // Shows `passes` (oldest first) over [fromMs, toMs), with `caption` above the plot; `unit` is
  // the values'. The marked pass is cleared.
  void SetTrend(const QString& caption, const QString& unit, std::vector<TrendPass> passes,
                std::int64_t fromMs, std::int64_t toMs);
  // Marks pass `index` of the passes shown, or none (-1).
  void MarkPass(int index);
  [[nodiscard]] int MarkedPass() const { return marked_; }

  // Says in words what pass `index` shows; the tool tip of a pass under the pointer.
  void SetPassDescription(std::function<QString(int index)> describe) {
    describe_ = std::move(describe);
  }
  // The pass whose mark is within a few pixels of `pos`, the nearest, or nothing.
  [[nodiscard]] std::optional<int> PassAt(QPoint pos) const;
  // Where pass `index`'s mean is drawn.
  [[nodiscard]] QPoint PointOf(int index) const;

  // What is shown, for tests and the accessible description.
  [[nodiscard]] const QString& Caption() const { return caption_; }
  [[nodiscard]] const QString& Unit() const { return unit_; }
  [[nodiscard]] QStringList TimeLabels() const;
  [[nodiscard]] QStringList ValueLabels() const;
  [[nodiscard]] const std::vector<TrendPass>& Passes() const { return passes_; }

  [[nodiscard]] QSize sizeHint() const override { return {720, 300}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  [[nodiscard]] QRect Plot() const;
  [[nodiscard]] double XOf(std::int64_t ms) const;
  [[nodiscard]] double YOf(double value) const;

  char decimalMark_;
  QString caption_;
  QString unit_;
  std::vector<TrendPass> passes_;
  std::int64_t fromMs_ = 0;
  std::int64_t toMs_ = 1;
  double low_ = 0;  // the value axis's ends
  double high_ = 1;
  double step_ = 1;
  int decimals_ = 0;
  int marked_ = -1;
  std::function<QString(int)> describe_;
};

}  // namespace vesk::ui
