// The Qt Charts adapter on screen: what a zoom, its reset and an emptied chart leave in the
// window, the y axis's range and labels, where the x axis labels go, and a growing chart.
#include <QApplication>
#include <QCategoryAxis>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/ui/chart/chart_settle.h"
#include "ui/chart/chart_maths.h"
#include "ui/chart/chart_widget.h"

namespace vesk::ui {

namespace {

// The size of MSChart1 in the window.
constexpr QSize kChartSize(617, 265);

using Labeller = std::function<std::string(std::size_t)>;

// Fills `chart` with `values`, row i labelled `label(i)` ("L1", "L2", ... by default).
void Fill(ChartWidget& chart, const std::vector<double>& values, const Labeller& label = {}) {
  chart.SetRowCount(static_cast<int>(values.size()));
  for (std::size_t i = 0; i < values.size(); ++i) {
    chart.SetRow(static_cast<int>(i) + 1);
    chart.SetColumn(1);
    chart.SetData(std::to_string(values[i]));
    chart.SetRowLabel(label ? label(i) : "L" + std::to_string(i + 1));
  }
}

// A zigzag from -4 to 2 with a period of seven rows: a zoom to a few rows draws them with
// markers, highs and lows at new places.
std::vector<double> Zigzag(std::size_t rows) {
  std::vector<double> values(rows);
  for (std::size_t i = 0; i < rows; ++i) values[i] = static_cast<double>((i * 2) % 7) - 4.0;
  return values;
}

bool Show(ChartWidget& chart) {
  chart.resize(kChartSize);
  chart.show();
  return QTest::qWaitForWindowExposed(&chart);
}

using test::Settle;

// What the window system holds for the chart: everything painted into it so far, where a
// repaint that missed a spot leaves the old picture.
QImage OnScreen(ChartWidget& chart) {
  return chart.screen()->grabWindow(chart.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The chart painted afresh, from its current state.
QImage Painted(QWidget& widget) {
  return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// `picture` without its two outermost pixels, where a chart with the focus shows its frame: a
// drag gives a chart the focus, and what it leaves is compared with charts that have none.
QImage InsideFocusFrame(const QImage& picture) {
  return picture.copy(picture.rect().adjusted(2, 2, -2, -2));
}

// Drags the left button across the plot from `from` to `to` (fractions of its width).
void Drag(ChartWidget& chart, double from, double to) {
  const QRectF plot = chart.chart()->plotArea();
  const int y = static_cast<int>(plot.center().y());
  const QPoint start(static_cast<int>(plot.left() + plot.width() * from), y);
  const QPoint end(static_cast<int>(plot.left() + plot.width() * to), y);
  QTest::mousePress(chart.viewport(), Qt::LeftButton, {}, start);
  QTest::mouseMove(chart.viewport(), (start + end) / 2);
  QTest::mouseMove(chart.viewport(), end);
  QTest::mouseRelease(chart.viewport(), Qt::LeftButton, {}, end);
}

// The x axis labels as drawn: plain text and place in the view.
QList<std::pair<QString, QRect>> DrawnRowLabels(ChartWidget& chart) {
  QList<std::pair<QString, QRect>> drawn;
  const double bottom = chart.chart()->plotArea().bottom();
  for (QGraphicsItem* item : chart.scene()->items()) {
    auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(item);
    if (text == nullptr || !text->isVisible() || text->toPlainText().isEmpty()) continue;
    const QRectF area = text->sceneBoundingRect();
    if (area.top() < bottom) continue;
    drawn.append({text->toPlainText(), chart.mapFromScene(area).boundingRect()});
  }
  return drawn;
}

// Every label the chart chose is drawn, inside the chart.
bool RowLabelsDrawnInside(ChartWidget& chart) {
  const auto drawn = DrawnRowLabels(chart);
  if (drawn.isEmpty() || drawn.size() != chart.AxisLabels().size()) return false;
  return std::all_of(drawn.begin(), drawn.end(),
                     [&](const auto& label) { return chart.rect().contains(label.second); });
}

}  // namespace

class ChartWidgetTest : public QObject {
  Q_OBJECT

 private:
  // Shows `chart` (40 rows) and zooms it twice with the mouse, as an operator narrows down.
  static void ShowZoomedTwice(ChartWidget& chart) {
    QVERIFY(Show(chart));
    QTRY_VERIFY(chart.chart()->plotArea().width() > 100);
    Drag(chart, 0.2, 0.8);
    QTRY_VERIFY(chart.LastRowInView() < 40);
    Drag(chart, 0.3, 0.6);
    QTRY_VERIFY(chart.LastRowInView() - chart.FirstRowInView() < 20);
    QVERIFY(Settle(chart));
  }

 private slots:
  // Qt Charts paints markers partly outside what it reports as changed: after a zoom, and
  // after its reset, the window showed pieces of the earlier picture until it was covered. The
  // window must hold exactly what a new chart of the same rows and range paints.
  void zoomAndResetLeaveNothingBehind() {
    const std::vector<double> values = Zigzag(40);
    ChartWidget chart('.');
    Fill(chart, values);
    ShowZoomedTwice(chart);
    if (QTest::currentTestFailed()) return;
    ChartWidget zoomed('.');
    Fill(zoomed, values);
    zoomed.ZoomToRows(chart.FirstRowInView(), chart.LastRowInView());
    QVERIFY(Show(zoomed));
    QTRY_COMPARE(InsideFocusFrame(Painted(chart)), InsideFocusFrame(Painted(zoomed)));
    QTRY_COMPARE(InsideFocusFrame(OnScreen(chart)), InsideFocusFrame(Painted(zoomed)));

    QTest::mouseClick(chart.viewport(), Qt::RightButton, {}, QPoint(100, 100));
    ChartWidget all('.');
    Fill(all, values);
    QVERIFY(Show(all));
    QTRY_COMPARE(InsideFocusFrame(Painted(chart)), InsideFocusFrame(Painted(all)));
    QTRY_COMPARE(InsideFocusFrame(OnScreen(chart)), InsideFocusFrame(Painted(all)));
  }

  // A run without frames after zooms left blue marks in the empty chart.
  void emptiedChartIsANewOne() {
    ChartWidget chart('.');
    Fill(chart, Zigzag(40));
    ShowZoomedTwice(chart);
    if (QTest::currentTestFailed()) return;
    chart.SetRowCount(0);

    ChartWidget fresh('.');
    QVERIFY(Show(fresh));
    QTRY_COMPARE(InsideFocusFrame(Painted(chart)), InsideFocusFrame(Painted(fresh)));
    QTRY_COMPARE(InsideFocusFrame(OnScreen(chart)), InsideFocusFrame(Painted(fresh)));
    QVERIFY(chart.DrawnPoints().isEmpty());
    QVERIFY(chart.AxisLabels().isEmpty());
  }

  // The range depends on the rows in view alone: the axis used to keep the tick count of an
  // earlier picture, and the same log was charted from -20 to 60 first and from -50 to 100
  // later.
  void sameRowsGiveTheSameRange() {
    const std::vector<double> temps = {14.5, 22.25, 31.75, 12.0, 27.5, 19.0};
    ChartWidget chart('.');
    Fill(chart, temps);
    chart.Redraw();
    const auto first = chart.ValueLabels();
    const std::pair<double, double> range(chart.ValueAxis()->min(), chart.ValueAxis()->max());

    Fill(chart, Zigzag(500));
    chart.Redraw();
    for (const auto& [from, to] : {std::pair(10, 400), std::pair(30, 35), std::pair(31, 32)}) {
      chart.ZoomToRows(from, to);
      chart.Redraw();
    }
    chart.ShowAllRows();
    chart.Redraw();
    Fill(chart, temps);
    chart.Redraw();
    QCOMPARE(chart.ValueLabels(), first);
    QCOMPARE(std::pair(chart.ValueAxis()->min(), chart.ValueAxis()->max()), range);
    QCOMPARE(range, std::pair(10.0, 35.0));
  }

  // The y axis shows the scale of the rows in view: its ends, and a label at every step between
  // them (the scale's own rules are tested with the chart's arithmetic).
  void valueRangeIsTight_data() {
    QTest::addColumn<std::vector<double>>("values");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::newRow("bus voltage") << std::vector<double>{11.0, 13.9, 12.4} << 11.0 << 14.0;
    QTest::newRow("far from zero") << std::vector<double>{1012, 1047} << 1010.0 << 1050.0;
    QTest::newRow("down to zero") << std::vector<double>{0, 160, 40} << 0.0 << 200.0;
    QTest::newRow("within a step of zero") << std::vector<double>{3, 42} << 0.0 << 50.0;
    QTest::newRow("negative") << std::vector<double>{-35, -12} << -35.0 << -10.0;
    QTest::newRow("across zero") << std::vector<double>{-20, 35} << -20.0 << 40.0;
    QTest::newRow("small") << std::vector<double>{0.0012, 0.0047} << 0.001 << 0.005;
    QTest::newRow("flat") << std::vector<double>{12.5, 12.5, 12.5} << 11.5 << 13.5;
    QTest::newRow("one row") << std::vector<double>{7} << 6.9 << 7.1;
    QTest::newRow("flat zero") << std::vector<double>{0, 0} << -1.0 << 1.0;
  }
  void valueRangeIsTight() {
    QFETCH(std::vector<double>, values);
    QFETCH(double, low);
    QFETCH(double, high);
    ChartWidget chart('.');
    Fill(chart, values);
    chart.Redraw();
    const double min = chart.ValueAxis()->min();
    const double max = chart.ValueAxis()->max();
    QVERIFY2(std::abs(min - low) < 1e-9 && std::abs(max - high) < 1e-9,
             qPrintable(QStringLiteral("%1 .. %2").arg(min).arg(max)));

    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    const ValueScale scale = FitValueScale(*lowest, *highest);
    const auto labels = chart.ValueLabels();
    QCOMPARE(labels.size(), static_cast<qsizetype>(scale.last - scale.first) + 1);
    QCOMPARE(labels.front().first, min);
    QCOMPARE(labels.back().first, max);
    for (qsizetype i = 1; i < labels.size(); ++i) {
      QVERIFY(std::abs(labels[i].first - labels[i - 1].first - scale.step) < 1e-9);
    }
  }

  // The y labels are written with the chart's decimal mark, with the decimals the step needs,
  // without thousands separators, and zero without a sign.
  void valueLabelsUseTheDecimalMark_data() {
    QTest::addColumn<char>("mark");
    QTest::addColumn<std::vector<double>>("values");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("point") << '.' << std::vector<double>{1499.2, 1500.8}
                           << QStringList{"1499.0", "1499.5", "1500.0", "1500.5", "1501.0"};
    QTest::newRow("comma") << ',' << std::vector<double>{1499.2, 1500.8}
                           << QStringList{"1499,0", "1499,5", "1500,0", "1500,5", "1501,0"};
    QTest::newRow("comma across zero") << ',' << std::vector<double>{-0.3, 0.2}
                                       << QStringList{"-0,3", "-0,2", "-0,1", "0,0", "0,1", "0,2"};
    QTest::newRow("whole steps") << '.' << std::vector<double>{0, 160}
                                 << QStringList{"0", "50", "100", "150", "200"};
  }
  void valueLabelsUseTheDecimalMark() {
    QFETCH(char, mark);
    QFETCH(std::vector<double>, values);
    QFETCH(QStringList, labels);
    ChartWidget chart(mark);
    chart.SetRowCount(static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
      std::string text = std::to_string(values[i]);
      std::replace(text.begin(), text.end(), '.', mark);
      chart.SetRow(static_cast<int>(i) + 1);
      chart.SetColumn(1);
      chart.SetData(text);
    }
    chart.Redraw();
    QStringList shown;
    for (const auto& label : chart.ValueLabels()) shown << label.second;
    QCOMPARE(shown, labels);
    // Qt draws what it was handed.
    auto* axis = qobject_cast<QCategoryAxis*>(chart.ValueAxis());
    QVERIFY(axis);
    QCOMPARE(axis->categoriesLabels(), labels);
  }

  // Sequence numbers wrap at 1000; with 250,000 rows the label step was a multiple of 1000 and
  // every label read "T#000". (Labels of so many rows now carry their entry numbers as well.)
  void periodicLabelsStillDiffer() {
    ChartWidget chart('.');
    Fill(chart, std::vector<double>(250000, 1.0), [](std::size_t i) {
      return "T#" + QStringLiteral("%1").arg(i % 1000, 3, 10, QChar(u'0')).toStdString();
    });
    // Over a range of widths, so that some fit a number of labels that divides 250.
    for (int width = 300; width <= 900; width += 20) {
      chart.resize(width, kChartSize.height());
      chart.ZoomToRows(1, 250000);  // a change: redrawn for the new width
      chart.Redraw();
      const auto labels = chart.AxisLabels();
      QVERIFY2(labels.size() >= 2, qPrintable(QString::number(width)));
      for (qsizetype i = 1; i < labels.size(); ++i) {
        QVERIFY2(labels[i].second != labels[i - 1].second,
                 qPrintable(QStringLiteral("%1 px: %2").arg(width).arg(labels[i].second)));
        QCOMPARE(labels[i].first - labels[i - 1].first, labels[1].first - labels[0].first);
      }
    }

    // Rows that all carry one label keep evenly spaced labels.
    Fill(chart, std::vector<double>(1000, 1.0), [](std::size_t) { return std::string("T#005"); });
    chart.Redraw();
    QVERIFY(chart.AxisLabels().size() >= 5);
  }

  // A label stood centred on the last row and was cut off at the chart's right edge ("T#29").
  void rowLabelsStayInsideTheChart() {
    ChartWidget chart('.');
    QVERIFY(Show(chart));
    for (const int rows : {81, 91, 101, 111, 121}) {
      Fill(chart, Zigzag(static_cast<std::size_t>(rows)), [](std::size_t i) {
        return "T#" + QStringLiteral("%1").arg(i % 1000, 3, 10, QChar(u'0')).toStdString();
      });
      QVERIFY(Settle(chart));
      QVERIFY2(RowLabelsDrawnInside(chart), qPrintable(QString::number(rows)));
    }
  }

  // Following a growing log: new rows keep the zoom and the rows already there; an unzoomed
  // chart shows the new rows.
  void growingKeepsTheZoomAndTheRows() {
    std::vector<double> values = Zigzag(100);
    ChartWidget chart('.');
    Fill(chart, values);
    chart.ZoomToRows(20, 40);
    chart.Redraw();
    const QList<QPointF> zoomed = chart.DrawnPoints();

    chart.AddRows(5);
    for (int row = 101; row <= 105; ++row) {
      chart.SetRow(row);
      chart.SetData("50");
      chart.SetRowLabel("N" + std::to_string(row));
    }
    chart.Redraw();
    QCOMPARE(chart.RowCount(), 105);
    QCOMPARE(chart.FirstRowInView(), 20);
    QCOMPARE(chart.LastRowInView(), 40);
    QCOMPARE(chart.DrawnPoints(), zoomed);
    for (int row = 1; row <= 100; ++row) {
      QCOMPARE(chart.RowValue(row), values[static_cast<std::size_t>(row - 1)]);
    }
    QCOMPARE(chart.RowLabel(100), QStringLiteral("L100"));
    QCOMPARE(chart.RowLabel(103), QStringLiteral("N103"));

    chart.ShowAllRows();
    chart.Redraw();
    chart.AddRows(2);
    chart.SetRow(107);
    chart.SetData("-60");
    chart.Redraw();
    QCOMPARE(chart.LastRowInView(), 107);
    QCOMPARE(chart.DrawnPoints().back(), QPointF(106, -60));
    QVERIFY(chart.DrawnPoints().contains(QPointF(104, 50)));
    QVERIFY(chart.ValueAxis()->min() <= -60);
    chart.AddRows(0);
    chart.AddRows(-3);
    QCOMPARE(chart.RowCount(), 107);
  }

  // Many rows at once are the four operations a row: rows outside the chart are ignored, and
  // the last row handed over is the current one, in column 1.
  void fillRowsIsTheFourOperationsARow() {
    ChartWidget chart('.');
    chart.SetRowCount(5);
    chart.SetColumn(2);
    using Fill = ChartControl::RowFill;
    const std::vector<Fill> rows = {{"1", 1, "T#001"}, {"2.5", 2.5, "a label longer than 8"}};
    chart.FillRows(0, rows);
    const std::vector<Fill> atTheEnd = {{"-3", -3, "T#004"}, {"4", 4, "T#005"}, {"6", 6, "T#6"}};
    chart.FillRows(4, atTheEnd);
    QCOMPARE(chart.RowValue(1), 2.5);
    QCOMPARE(chart.RowLabel(1), QStringLiteral("a label longer than 8"));
    chart.FillRows(2, rows);
    QCOMPARE(chart.RowValue(2), 1.0);
    QCOMPARE(chart.RowLabel(2), QStringLiteral("T#001"));
    QCOMPARE(chart.RowValue(3), 2.5);
    QCOMPARE(chart.RowLabel(3), QStringLiteral("a label longer than 8"));
    QCOMPARE(chart.RowValue(4), -3.0);
    QCOMPARE(chart.RowLabel(5), QStringLiteral("T#005"));
    chart.SetData("9");
    QCOMPARE(chart.RowValue(3), 9.0);
    chart.Redraw();
    QCOMPARE(chart.DrawnPoints().size(), 5);
  }

  // With the focus on the chart, "+" and "-" zoom in and out around the middle of the rows in
  // view, and "0" or Home show all rows again, as a right click does. Other keys, and the keys
  // with Ctrl or Alt, are not the chart's.
  void keysZoomAroundTheMiddle_data() {
    QTest::addColumn<int>("first");  // the rows in view before the keys; 0: all rows
    QTest::addColumn<int>("last");
    QTest::addColumn<QList<QKeyCombination>>("keys");
    QTest::addColumn<int>("shownFirst");
    QTest::addColumn<int>("shownLast");
    using Keys = QList<QKeyCombination>;
    const QKeyCombination plus(Qt::Key_Plus);
    const QKeyCombination minus(Qt::Key_Minus);
    QTest::newRow("plus") << 0 << 0 << Keys{plus} << 251 << 750;
    QTest::newRow("plus twice") << 0 << 0 << Keys{plus, plus} << 376 << 625;
    QTest::newRow("plus with shift")
        << 0 << 0 << Keys{Qt::ShiftModifier | Qt::Key_Plus} << 251 << 750;
    QTest::newRow("keypad plus") << 0 << 0 << Keys{Qt::KeypadModifier | Qt::Key_Plus} << 251 << 750;
    QTest::newRow("plus, minus") << 0 << 0 << Keys{plus, minus} << 1 << 1000;
    QTest::newRow("plus twice, minus") << 0 << 0 << Keys{plus, plus, minus} << 251 << 750;
    QTest::newRow("keypad minus") << 0 << 0 << Keys{plus, plus, Qt::KeypadModifier | Qt::Key_Minus}
                                  << 251 << 750;
    QTest::newRow("minus of all rows") << 0 << 0 << Keys{minus} << 1 << 1000;
    QTest::newRow("minus at the start") << 1 << 100 << Keys{minus} << 1 << 200;
    QTest::newRow("minus at the end") << 901 << 1000 << Keys{minus} << 801 << 1000;
    QTest::newRow("plus around a zoom") << 101 << 300 << Keys{plus} << 151 << 250;
    QTest::newRow("plus down to one row") << 10 << 12 << Keys{plus, plus} << 11 << 11;
    QTest::newRow("zero") << 100 << 200 << Keys{Qt::Key_0} << 1 << 1000;
    QTest::newRow("keypad zero") << 100 << 200 << Keys{Qt::KeypadModifier | Qt::Key_0} << 1 << 1000;
    QTest::newRow("home") << 100 << 200 << Keys{Qt::Key_Home} << 1 << 1000;
    QTest::newRow("ctrl plus") << 0 << 0 << Keys{Qt::ControlModifier | Qt::Key_Plus} << 1 << 1000;
    QTest::newRow("alt zero") << 100 << 200 << Keys{Qt::AltModifier | Qt::Key_0} << 100 << 200;
    QTest::newRow("other keys") << 100 << 200 << Keys{Qt::Key_1, Qt::Key_Equal, Qt::Key_End} << 100
                                << 200;
  }
  void keysZoomAroundTheMiddle() {
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QList<QKeyCombination>, keys);
    QFETCH(int, shownFirst);
    QFETCH(int, shownLast);
    ChartWidget chart('.');
    Fill(chart, Zigzag(1000));
    QVERIFY(Show(chart));
    chart.setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), &chart);
    if (first > 0) chart.ZoomToRows(first, last);
    QVERIFY(Settle(chart));
    for (const QKeyCombination key : keys) {
      QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
    }
    QCOMPARE(chart.FirstRowInView(), shownFirst);
    QCOMPARE(chart.LastRowInView(), shownLast);

    // What the keys show is drawn as a zoom to the same rows is.
    QVERIFY(Settle(chart));
    ChartWidget zoomed('.');
    Fill(zoomed, Zigzag(1000));
    zoomed.ZoomToRows(shownFirst, shownLast);
    QVERIFY(Show(zoomed));
    QVERIFY(Settle(zoomed));
    QCOMPARE(chart.DrawnPoints(), zoomed.DrawnPoints());
    QCOMPARE(chart.AxisLabels(), zoomed.AxisLabels());
  }

  // The keys of a chart without rows do nothing.
  void keysOfAnEmptyChart() {
    ChartWidget chart('.');
    QVERIFY(Show(chart));
    for (const Qt::Key key : {Qt::Key_Plus, Qt::Key_Minus, Qt::Key_0, Qt::Key_Home}) {
      QTest::keyClick(&chart, key);
    }
    QCOMPARE(chart.RowCount(), 0);
    QCOMPARE(chart.FirstRowInView(), 0);
    QVERIFY(chart.DrawnPoints().isEmpty());
  }

  // The chart takes the focus by Tab and by click, and shows a frame in the style's focus colour
  // along its edges while it has it; nothing else of the picture changes, and without the focus
  // it is the picture it was.
  void focusShowsAFrame() {
    QWidget window;
    auto* before = new QLineEdit(&window);
    auto* chart = new ChartWidget('.', &window);
    chart->setGeometry(QRect(QPoint(0, 30), kChartSize));
    window.resize(kChartSize + QSize(0, 30));
    Fill(*chart, Zigzag(40));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(chart->focusPolicy() & Qt::TabFocus);
    QVERIFY(chart->focusPolicy() & Qt::ClickFocus);
    // What the window system holds of the chart's place.
    auto onScreen = [&] {
      return window.screen()
          ->grabWindow(window.winId(), chart->x(), chart->y(), chart->width(), chart->height())
          .toImage()
          .convertToFormat(QImage::Format_RGB32);
    };
    // `picture` with the frame: two pixels along each edge in the focus colour.
    auto framed = [&](QImage picture) {
      QPainter painter(&picture);
      const QColor colour = chart->palette().color(QPalette::Highlight);
      const QRect all = picture.rect();
      for (const QRect& edge :
           {QRect(0, 0, all.width(), 2), QRect(0, all.height() - 2, all.width(), 2),
            QRect(0, 0, 2, all.height()), QRect(all.width() - 2, 0, 2, all.height())}) {
        painter.fillRect(edge, colour);
      }
      return picture;
    };
    before->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), before);
    QVERIFY(Settle(*chart));
    const QImage plain = Painted(*chart);
    const QImage plainOnScreen = onScreen();

    QTest::keyClick(before, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), chart);
    QCOMPARE(Painted(*chart), framed(plain));
    QTRY_COMPARE(onScreen(), framed(plainOnScreen));

    before->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), before);
    QTRY_COMPARE(onScreen(), plainOnScreen);
    QCOMPARE(Painted(*chart), plain);

    QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, QPoint(300, 100));
    QTRY_COMPARE(QApplication::focusWidget(), chart);
    QTRY_COMPARE(onScreen(), framed(plainOnScreen));
  }

  // While a growing log is followed the chart redraws at most every so often: a change waits
  // until the interval since the last redraw has passed, and changes meanwhile are drawn
  // together.
  void redrawsKeepTheirInterval() {
    constexpr int kInterval = 300;
    ChartWidget chart('.');
    Fill(chart, Zigzag(50));
    chart.SetMinimumRedrawInterval(kInterval);
    QElapsedTimer clock;
    clock.start();
    QList<qint64> redraws;
    connect(&chart, &ChartWidget::Redrawn, this, [&] { redraws << clock.elapsed(); });
    QTRY_COMPARE(redraws.size(), 1);  // a new row count is drawn at once

    for (int round = 1; round <= 3; ++round) {
      const QList<QPointF> before = chart.DrawnPoints();
      for (int k = 0; k < 4; ++k) {
        chart.AddRows(1);
        chart.SetRow(chart.RowCount());
        chart.SetData(std::to_string(100 * round + k));
      }
      QCoreApplication::processEvents();
      if (clock.elapsed() - redraws.back() < kInterval - 20) {
        QCOMPARE(redraws.size(), round);
        QCOMPARE(chart.DrawnPoints(), before);
      }
      QTRY_COMPARE_WITH_TIMEOUT(redraws.size(), round + 1, 10 * kInterval);
      QVERIFY(redraws[round] - redraws[round - 1] >= kInterval - 2);
      QCOMPARE(chart.DrawnPoints().back(), QPointF(chart.RowCount() - 1, 100 * round + 3));
    }

    // With a minute to wait, a zoom is still drawn at once; the rows added meanwhile wait,
    // until the interval goes back to 0.
    chart.SetMinimumRedrawInterval(60000);
    chart.ZoomToRows(5, 30);
    QTRY_COMPARE(redraws.size(), 5);
    chart.AddRows(1);
    QCoreApplication::processEvents();
    QCOMPARE(redraws.size(), 5);
    chart.SetMinimumRedrawInterval(0);
    QTRY_COMPARE(redraws.size(), 6);
    QCOMPARE(chart.RowCount(), 63);
  }
};

}  // namespace vesk::ui

QTEST_MAIN(vesk::ui::ChartWidgetTest)
#include "chart_widget_test.moc"
