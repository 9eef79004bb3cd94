#pragma once

#include <QChartView>
#include <QElapsedTimer>
#include <QList>
#include <QPointF>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/chart/chart_control.h"
#include "ui/chart/row_labels.h"

class QCategoryAxis;
class QChart;
class QLineSeries;
class QValueAxis;

namespace vesk::ui {

class DenseTrace;

// The chart control MSChart1: Qt Charts behind the five operations of ChartControl. All rows are
// kept here; the drawn series is rebuilt once after the operations (when the event loop next runs,
// or on Redraw()), with at most two points per pixel column of the plot: where rows outnumber
// the pixels, each column shows the minimum and maximum of its rows, which gives the same
// picture as all rows; from kDenseRowsPerColumn rows per column a DenseTrace draws that line in
// place of the series. The x axis carries the row labels, thinned to what fits; the y axis
// fits the rows in view on round steps. A drag with the left button zooms to the rows dragged
// over; a right click or a double click returns to all rows. The chart takes the focus by Tab
// and by click and shows a frame while it has it; then "+" and "-" zoom in and out around the
// middle of the rows in view, "0" or Home return to all rows, and Left and Right move a point
// cursor. The marks of points on the plot's top and bottom edges are drawn whole.
class ChartWidget : public QChartView, public ChartControl {
  Q_OBJECT

 public:
  // Cell data given as text alone is read back with `decimalMark`, the mark it is written with;
  // the y axis labels are written with it too.
  explicit ChartWidget(char decimalMark, QWidget* parent = nullptr);

  // A new set of rows, all empty; shows all rows.
  void SetRowCount(int rows) override;
  void SetRow(int row) override;
  void SetColumn(int column) override;
  void SetData(std::string_view text, double value) override;
  // The same, reading `text` back with the chart's decimal mark.
  void SetData(std::string_view text);
  void SetRowLabel(std::string_view label) override;
  // The four operations a row at once, with one redraw after them all.
  void FillRows(int first, std::span<const RowFill> rows) override;

  // Appends `count` empty rows after the last one (none for a count below 1). The rows held and
  // the zoom stay as they are: a zoomed chart keeps showing the same rows, an unzoomed one
  // shows all rows, the new ones included.
  void AddRows(int count) override;

  // The redraws that follow SetData, SetRowLabel and AddRows come at least `ms` after the last
  // redraw (0, the default: as soon as the event loop runs); the changes meanwhile are drawn
  // together. A new row count, a zoom and Redraw() are drawn at once.
  void SetMinimumRedrawInterval(int ms);

  // What the rows hold; rows count from 1.
  [[nodiscard]] int RowCount() const { return static_cast<int>(values_.size()); }
  [[nodiscard]] double RowValue(int row) const;
  [[nodiscard]] QString RowLabel(int row) const;

  // Rebuilds the drawn series, axes and labels now if anything changed since the last time.
  void Redraw();

  // What the last Redraw spent, in milliseconds: reducing the rows in view to the points drawn,
  // and the rest (the series, the axes and their labels). For the bench.
  struct RedrawCost {
    double reductionMs = 0;
    double layoutMs = 0;
  };
  [[nodiscard]] RedrawCost LastRedrawCost() const { return cost_; }

  // Says in words what the point of row `row` (from 1) shows; its text is the tool tip of a
  // point under the pointer. Elsewhere on the chart the chart's own tool tip stays.
  void SetPointDescription(std::function<QString(int row)> describe) {
    describe_ = std::move(describe);
  }
  // The row (from 1) of the drawn point within a few pixels of `pos` (viewport coordinates),
  // the nearest, or nothing.
  [[nodiscard]] std::optional<int> RowAt(QPoint pos) const;

  // The row (from 1) of the point cursor, which Left and Right move over the rows in view while
  // the chart has the focus; 0 before the first move and after a new row count. Each move
  // tells the point as its tool tip does, also as the focused view's description, which a
  // screen reader reads.
  [[nodiscard]] int CursorRow() const { return cursorRow_; }

  // A line of text under the chart group's caption, at the top of the chart (for a picture
  // saved); empty for none, as the window shows it.
  void SetNote(const QString& note);

  // Shows rows `first` to `last` (from 1), or all rows again.
  void ZoomToRows(int first, int last);
  void ShowAllRows();
  // The rows in view, from 1; 0 and 0 without rows.
  [[nodiscard]] int FirstRowInView() const;
  [[nodiscard]] int LastRowInView() const;

  // The drawn picture, for tests: the points of the line, a dense trace's too.
  [[nodiscard]] QList<QPointF> DrawnPoints() const;
  // Whether a dense view is drawn as a trace of its own (true, the default) or through the
  // series' line as any other view is; for comparing the two pictures.
  void SetDenseTraceDrawn(bool drawn);
  // The x axis labels as shown (plain text) with the row (from 1) each stands at.
  [[nodiscard]] QList<std::pair<int, QString>> AxisLabels() const;
  // The y axis labels as shown, bottom to top, with the value each stands at.
  [[nodiscard]] QList<std::pair<double, QString>> ValueLabels() const;
  // The y axis, for its range.
  [[nodiscard]] QValueAxis* ValueAxis() const;

 signals:
  // The series, axes and labels have been rebuilt.
  void Redrawn();

 protected:
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // Data changes wait for the minimum redraw interval; everything else is drawn at once.
  enum class Wait { kNo, kForInterval };
  void Changed(Wait wait);
  void Post(Wait wait);
  [[nodiscard]] double PlotWidth() const;
  void DrawNoRows();
  void SetValueScale(double low, double high);
  void SetRowLabels(int first, int last, double width);
  // Moves the point cursor `step` rows (-1 or 1) within the rows in view; from outside them it
  // starts at their first row going right, at their last going left.
  void MoveCursor(int step);
  [[nodiscard]] QPointF InView(QPointF point) const;

  char decimalMark_;
  std::function<QString(int)> describe_;
  std::vector<double> values_;
  RowLabels labels_;
  int row_ = 1;
  int column_ = 1;
  int cursorRow_ = 0;

  // Rows in view, 0-based; all rows when not zoomed.
  bool zoomed_ = false;
  int zoomFirst_ = 0;
  int zoomLast_ = 0;

  bool dirty_ = false;
  bool redrawPosted_ = false;
  bool refitted_ = false;  // redrawn for the plot's width since the last change
  double drawnWidth_ = 0;
  QList<std::pair<int, QString>> axisLabels_;
  QList<std::pair<double, QString>> valueLabels_;

  RedrawCost cost_;

  int minimumInterval_ = 0;
  QElapsedTimer lastRedraw_;
  QTimer redrawTimer_;

  QChart* chart_;
  QLineSeries* series_;
  QCategoryAxis* axisX_;
  QCategoryAxis* axisY_;
  DenseTrace* trace_;
  bool denseTraceDrawn_ = true;
  // The points of the line, the series' or the trace's.
  QList<QPointF> drawn_;
  bool settingRange_ = false;
};

}  // namespace vesk::ui
