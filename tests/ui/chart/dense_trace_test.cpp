// A dense chart drawn by its own trace keeps the picture the series' line gives: in every pixel
// column of the plot the painted pixels reach as high and as low, to a pixel, and hardly any
// pixel differs; below the trace's density, and on a picture saved at twice the pixels, nothing
// differs at all.
#include <QAbstractSeries>
#include <QApplication>
#include <QChart>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "ui/chart/chart_widget.h"
#include "ui/chart/dense_trace.h"

namespace vesk::ui {

namespace {

// The size of MSChart1 in the window.
constexpr QSize kChartSize(617, 265);

using Shape = std::function<double(double)>;

// `rows` values of `shape` over the pass (0 to 1) plus a random part up to `noise`, the same
// every run.
std::vector<double> Pass(int rows, const Shape& shape, double noise) {
  std::vector<double> values(static_cast<std::size_t>(rows));
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < values.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    const double random = static_cast<double>(state >> 8) / static_cast<double>(1u << 24);
    values[i] = shape(static_cast<double>(i) / rows) + noise * random;
  }
  return values;
}

bool Settle(ChartWidget& chart) {
  QSignalSpy redrawn(&chart, &ChartWidget::Redrawn);
  int quiet = 0;
  for (int round = 0; quiet < 3 && round < 1000; ++round) {
    QCoreApplication::processEvents();
    quiet = redrawn.isEmpty() ? quiet + 1 : 0;
    redrawn.clear();
  }
  return quiet == 3;
}

QImage Painted(QWidget& widget) {
  return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A shown chart 617 by 265 pixels of `values`, settled.
bool ShowPass(ChartWidget& chart, const std::vector<double>& values) {
  const int rows = static_cast<int>(values.size());
  chart.SetRowCount(rows);
  for (int i = 0; i < rows; ++i) {
    chart.SetRow(i + 1);
    chart.SetColumn(1);
    chart.SetData("", values[static_cast<std::size_t>(i)]);
  }
  chart.resize(kChartSize);
  chart.show();
  return QTest::qWaitForWindowExposed(&chart) && Settle(chart);
}

// The chart both ways, the trace's and the series', and without its line.
struct BothWays {
  QImage trace;
  QImage series;
  QImage background;
  QRect plot;
};

bool DrawBothWays(ChartWidget& chart, BothWays& both) {
  chart.SetDenseTraceDrawn(true);
  if (!Settle(chart)) return false;
  both.trace = Painted(chart);
  chart.SetDenseTraceDrawn(false);
  if (!Settle(chart)) return false;
  both.series = Painted(chart);
  QAbstractSeries* series = chart.chart()->series().first();
  series->setVisible(false);
  both.background = Painted(chart);
  series->setVisible(true);
  chart.SetDenseTraceDrawn(true);
  both.plot = chart.chart()->plotArea().toAlignedRect();
  return Settle(chart);
}

// The topmost and bottommost pixel rows of `plot` where `picture` is not `background`, each
// pixel column; -1 and -1 where a column has none.
std::vector<std::pair<int, int>> PaintedSpans(const QImage& picture, const QImage& background,
                                              const QRect& plot) {
  std::vector<std::pair<int, int>> spans;
  for (int x = plot.left(); x <= plot.right(); ++x) {
    std::pair<int, int> span{-1, -1};
    for (int y = plot.top(); y <= plot.bottom(); ++y) {
      if (picture.pixel(x, y) == background.pixel(x, y)) continue;
      if (span.first < 0) span.first = y;
      span.second = y;
    }
    spans.push_back(span);
  }
  return spans;
}

int ChannelDifference(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                   std::abs(qBlue(a) - qBlue(b))});
}

}  // namespace

class DenseTraceTest : public QObject {
  Q_OBJECT

 private slots:
  // Passes of every shape a channel takes, at densities from the trace's own up to a long
  // pass's, about 400 rows per column.
  void aDenseTraceKeepsThePicture_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<double>("noise");
    const Shape flat = [](double) { return 12.0; };
    const Shape wave = [](double t) { return 10 * std::sin(12 * t); };
    const Shape step = [](double t) { return t < 0.5 ? 0.0 : 8.0; };
    const Shape ramp = [](double t) { return 100 * t; };
    const Shape spike = [](double t) { return std::abs(t - 0.3) < 2e-5 ? 50.0 : 0.0; };
    for (const int rows : {10000, 25000, 230249}) {
      const QByteArray n = QByteArray::number(rows);
      QTest::newRow("noise " + n) << rows << flat << 3.0;
      QTest::newRow("a wave, a little noise " + n) << rows << wave << 1.0;
      QTest::newRow("a smooth wave " + n) << rows << wave << 0.0;
      QTest::newRow("a step in noise " + n) << rows << step << 3.0;
      QTest::newRow("a ramp " + n) << rows << ramp << 0.0;
      QTest::newRow("a ramp, a little noise " + n) << rows << ramp << 2.0;
      QTest::newRow("a flat line " + n) << rows << flat << 0.0;
      QTest::newRow("a spike " + n) << rows << spike << 0.5;
    }
  }

  void aDenseTraceKeepsThePicture() {
    QFETCH(int, rows);
    QFETCH(Shape, shape);
    QFETCH(double, noise);
    ChartWidget chart('.');
    QVERIFY(ShowPass(chart, Pass(rows, shape, noise)));
    BothWays both;
    QVERIFY(DrawBothWays(chart, both));
    const QRect plot = both.plot;
    QVERIFY(rows >= kDenseRowsPerColumn * plot.width());

    const auto traceSpans = PaintedSpans(both.trace, both.background, plot);
    const auto seriesSpans = PaintedSpans(both.series, both.background, plot);
    int worst = 0;
    for (std::size_t x = 0; x < traceSpans.size(); ++x) {
      worst = std::max({worst, std::abs(traceSpans[x].first - seriesSpans[x].first),
                        std::abs(traceSpans[x].second - seriesSpans[x].second)});
    }
    int different = 0;
    int visibly = 0;
    int hist[10] = {};
    for (int y = plot.top(); y <= plot.bottom(); ++y) {
      for (int x = plot.left(); x <= plot.right(); ++x) {
        const int by = ChannelDifference(both.trace.pixel(x, y), both.series.pixel(x, y));
        different += by > 0 ? 1 : 0;
        visibly += by > 64 ? 1 : 0;
        hist[std::min(by, 9)]++;
        if (by >= 9 && hist[9] < 40) qInfo("big %d %d: trace %08x series %08x bg %08x", x, y, both.trace.pixel(x, y), both.series.pixel(x, y), both.background.pixel(x, y));
        if (by == 1 && hist[1] < 15) qInfo("one %d %d: trace %08x series %08x bg %08x", x, y, both.trace.pixel(x, y), both.series.pixel(x, y), both.background.pixel(x, y));
      }
    }
    const double pixels = static_cast<double>(plot.width()) * plot.height();
    qInfo() << "plotarea" << chart.chart()->plotArea();
    for (int y = 5; y < 9; ++y) for (int x = 101; x < 106; ++x) qInfo("c%d row %d: trace %08x series %08x", x, y, both.trace.pixel(x, y), both.series.pixel(x, y));
    for (int y = 5; y < 10; ++y) qInfo("col48 row %d: trace %08x series %08x", y, both.trace.pixel(48, y), both.series.pixel(48, y));
    { QList<QPointF> pts = chart.DrawnPoints(); for (const QPointF& p : pts) { QPointF at = chart.chart()->mapToPosition(p, chart.chart()->series().first()); if ((at.x() > 46 && at.x() < 51) || (at.x() > 100 && at.x() < 106)) qInfo() << "pt" << p << at; } }
    qInfo("hist %d %d %d %d %d %d %d %d %d %d", hist[0], hist[1], hist[2], hist[3], hist[4], hist[5], hist[6], hist[7], hist[8], hist[9]);
    qInfo("%s: ends %d px off at most, %.3f %% of the plot differs, %.3f %% by more than 64",
          QTest::currentDataTag(), worst, 100 * different / pixels, 100 * visibly / pixels);
    if (qEnvironmentVariableIsSet("VESK_TRACE_PICTURES")) {
      const QString name = qEnvironmentVariable("VESK_TRACE_PICTURES") + QTest::currentDataTag();
      both.trace.save(name + "-trace.png");
      both.series.save(name + "-series.png");
    }
    QVERIFY2(worst <= 1, qPrintable(QStringLiteral("a column's end %1 pixels away").arg(worst)));
    QVERIFY2(different <= 0.005 * pixels,
             qPrintable(QStringLiteral("%1 % of the plot differs").arg(100 * different / pixels)));
  }

  // Below the trace's density the series draws as ever: both ways give the same pixels, and so
  // does a zoom into a dense pass down to a few rows.
  void belowTheDensityNothingChanges_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("zoomTo");  // rows in view after a zoom; 0 for none
    QTest::newRow("a short pass") << 100 << 0;
    QTest::newRow("three rows a column") << 1800 << 0;
    QTest::newRow("just below the density") << 9000 << 0;
    QTest::newRow("a long pass zoomed in") << 230249 << 2000;
    QTest::newRow("a long pass zoomed to a few rows") << 230249 << 40;
  }

  void belowTheDensityNothingChanges() {
    QFETCH(int, rows);
    QFETCH(int, zoomTo);
    ChartWidget chart('.');
    QVERIFY(ShowPass(chart, Pass(rows, [](double t) { return 10 * std::sin(12 * t); }, 4.0)));
    if (zoomTo > 0) {
      chart.ZoomToRows(rows / 3, rows / 3 + zoomTo - 1);
      QVERIFY(Settle(chart));
    }
    BothWays both;
    QVERIFY(DrawBothWays(chart, both));
    QVERIFY(chart.LastRowInView() - chart.FirstRowInView() + 1 <
            kDenseRowsPerColumn * both.plot.width());
    QVERIFY(both.trace == both.series);
  }

  // The chart drawn at twice its pixels, as Save Chart and --save-chart draw it, strokes the
  // dense trace's segments as the series does: the same picture both ways.
  void aPictureAtTwiceThePixelsIsTheSeries() {
    ChartWidget chart('.');
    QVERIFY(ShowPass(chart, Pass(230249, [](double) { return 12.0; }, 3.0)));
    auto twice = [&] {
      QImage image(chart.size() * 2, QImage::Format_RGB32);
      image.setDevicePixelRatio(2);
      image.fill(Qt::white);
      QPainter painter(&image);
      chart.render(&painter);
      return image;
    };
    const QImage trace = twice();
    chart.SetDenseTraceDrawn(false);
    QVERIFY(Settle(chart));
    const QImage series = twice();
    QVERIFY(trace == series);
  }
};

}  // namespace vesk::ui

QTEST_MAIN(vesk::ui::DenseTraceTest)

#include "dense_trace_test.moc"
