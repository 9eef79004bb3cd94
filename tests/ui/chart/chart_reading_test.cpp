// Reading the chart: the point cursor that Left and Right move, the entry numbers beside the x
// axis labels where labels repeat, and the marks of points on the plot's edges drawn whole.
#include <QApplication>
#include <QLineSeries>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <string>
#include <vector>

#include "ui/chart/chart_widget.h"

namespace vesk::ui {
namespace {

// The size of MSChart1 in the window.
constexpr QSize kChartSize(617, 265);

std::string Label(std::size_t i) {
  return "T#" + QStringLiteral("%1").arg(i % 1000, 3, 10, QChar(u'0')).toStdString();
}

void Fill(ChartWidget& chart, const std::vector<double>& values) {
  chart.SetRowCount(static_cast<int>(values.size()));
  for (std::size_t i = 0; i < values.size(); ++i) {
    chart.SetRow(static_cast<int>(i) + 1);
    chart.SetColumn(1);
    chart.SetData(std::to_string(values[i]));
    chart.SetRowLabel(Label(i));
  }
}

// Shown at the window's size and drawn to the end: its redraw, the layout that follows and the
// redraw for the plot's width.
bool ShowSettled(ChartWidget& chart) {
  chart.resize(kChartSize);
  chart.show();
  if (!QTest::qWaitForWindowExposed(&chart)) return false;
  QSignalSpy redrawn(&chart, &ChartWidget::Redrawn);
  for (int quiet = 0, round = 0; quiet < 3; ++round) {
    if (round == 1000) return false;
    QCoreApplication::processEvents();
    quiet = redrawn.isEmpty() ? quiet + 1 : 0;
    redrawn.clear();
  }
  return true;
}

QImage Painted(QWidget& widget) {
  return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class ChartReadingTest : public QObject {
  Q_OBJECT

 private slots:
  // Left and Right move the cursor over the rows in view, telling each point as its tool tip
  // does, to the eye and to a screen reader; other keys with them do not.
  void leftAndRightMoveAPointCursorOverTheRowsInView() {
    ChartWidget chart('.');
    chart.SetPointDescription([](int row) { return QStringLiteral("point %1").arg(row); });
    Fill(chart, std::vector<double>(40, 1.0));
    QVERIFY(ShowSettled(chart));
    chart.clearFocus();  // shown alone, it took the focus
    QVERIFY(ShowSettled(chart));
    const QImage plain = Painted(chart);
    chart.setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), &chart);
    const QImage before = Painted(chart);
    QCOMPARE(chart.CursorRow(), 0);

    auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
      QTest::keyClick(QApplication::focusWidget(), key, modifiers);
      return chart.CursorRow();
    };
    QCOMPARE(press(Qt::Key_Right), 1);
    QCOMPARE(chart.viewport()->accessibleDescription(), QStringLiteral("point 1"));
    QCOMPARE(QToolTip::text(), QStringLiteral("point 1"));
    QVERIFY(Painted(chart) != before);
    QCOMPARE(press(Qt::Key_Left), 1);  // the first row in view stays
    QCOMPARE(press(Qt::Key_Right), 2);
    QCOMPARE(press(Qt::Key_Right, Qt::ControlModifier), 2);
    QCOMPARE(chart.viewport()->accessibleDescription(), QStringLiteral("point 2"));

    // A zoom that leaves the cursor out: it starts again at an end of the rows in view.
    chart.ZoomToRows(10, 20);
    QCOMPARE(press(Qt::Key_Left), 20);
    QCOMPARE(press(Qt::Key_Right), 20);
    chart.ZoomToRows(10, 20);
    QCOMPARE(press(Qt::Key_Left), 19);
    chart.ShowAllRows();
    QCOMPARE(press(Qt::Key_Left), 18);

    // A new set of rows has no cursor; without the focus none is drawn.
    Fill(chart, std::vector<double>(40, 1.0));
    QCOMPARE(chart.CursorRow(), 0);
    QCOMPARE(press(Qt::Key_Right), 1);
    chart.clearFocus();
    QVERIFY(ShowSettled(chart));
    QCOMPARE(Painted(chart), plain);
  }

  // Sequence numbers wrap at 1000: where the rows in view are more, labels repeat along the
  // axis, and each gets its entry number beside it; fewer rows keep the plain labels.
  void repeatedLabelsGetTheirEntryNumbers_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("first");  // zoomed to rows first to first + 299; 0: all rows
    QTest::addColumn<bool>("numbered");
    QTest::newRow("50,000 rows") << 50000 << 0 << true;
    QTest::newRow("1001 rows") << 1001 << 0 << true;
    QTest::newRow("1000 rows") << 1000 << 0 << false;
    QTest::newRow("300 of 50,000 rows") << 50000 << 12001 << false;
  }
  void repeatedLabelsGetTheirEntryNumbers() {
    QFETCH(int, rows);
    QFETCH(int, first);
    QFETCH(bool, numbered);
    ChartWidget chart('.');
    Fill(chart, std::vector<double>(static_cast<std::size_t>(rows), 1.0));
    if (first > 0) chart.ZoomToRows(first, first + 299);
    QVERIFY(ShowSettled(chart));
    const auto labels = chart.AxisLabels();
    QVERIFY(labels.size() >= 3);
    for (const auto& [row, text] : labels) {
      const QString plain = QString::fromStdString(Label(static_cast<std::size_t>(row - 1)));
      QCOMPARE(text, numbered ? QStringLiteral("%1 %2").arg(row).arg(plain) : plain);
    }
  }

  // A point at the value scale's top or bottom was drawn half, cut off by the plot's edge; its
  // mark is drawn whole, beyond the edge too.
  void marksOnThePlotsEdgesAreWhole() {
    ChartWidget chart('.');
    Fill(chart, {11.0, 12.5, 13.0});
    QVERIFY(ShowSettled(chart));
    QCOMPARE(chart.ValueLabels().first().first, 11.0);
    QCOMPARE(chart.ValueLabels().last().first, 13.0);
    auto* series = qobject_cast<QLineSeries*>(chart.chart()->series().first());
    QVERIFY(series->pointsVisible());
    const QImage picture = Painted(chart);
    const QColor mark = series->color();
    // Three pixels beyond the edge, inside the mark's radius of five.
    for (const auto& [point, beyond] :
         {std::pair(QPointF(0, 11.0), 3), std::pair(QPointF(2, 13.0), -3)}) {
      const QPoint at = chart.chart()->mapToPosition(point, series).toPoint();
      QCOMPARE(picture.pixelColor(at + QPoint(0, beyond)), mark);
    }
  }
};

}  // namespace vesk::ui

QTEST_MAIN(vesk::ui::ChartReadingTest)
#include "chart_reading_test.moc"
