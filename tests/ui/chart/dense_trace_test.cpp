// A dense chart drawn by its own trace keeps the picture the series' line gives: in every pixel
// column of the plot the painted pixels reach as high and as low, to a pixel, and hardly any
// pixel differs; below the trace's density, and on a picture saved at twice the pixels, nothing
// differs at all.
#include <QAbstractSeries>
#include <QApplication>
#include <QChart>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "tests/ui/chart/chart_settle.h"
#include "ui/chart/chart_picture.h"
#include "ui/chart/chart_widget.h"
#include "ui/chart/dense_trace.h"

namespace vesk::ui {

namespace {

// The size of MSChart1 in the window.
constexpr QSize kChartSize(617, 265);

// Differences of a channel up to this many 255ths are rounding: Qt's raster reckons a segment's
// cover of a pixel in fixed point, the trace in floating point, and where many segments cross
// a pixel the trace blends them at once (see TraceCoverage).
constexpr int kRounding = 2;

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

using test::Settle;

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
    // Pixels that differ at all, and those that differ by more than a few 255ths of a channel.
    int different = 0;
    int beyondRounding = 0;
    int visibly = 0;
    for (int y = plot.top(); y <= plot.bottom(); ++y) {
      for (int x = plot.left(); x <= plot.right(); ++x) {
        const int by = ChannelDifference(both.trace.pixel(x, y), both.series.pixel(x, y));
        different += by > 0 ? 1 : 0;
        beyondRounding += by > kRounding ? 1 : 0;
        visibly += by > 64 ? 1 : 0;
      }
    }
    const double pixels = static_cast<double>(plot.width()) * plot.height();
    qInfo(
        "%s: ends %d px off at most; of the plot %.3f %% differs, %.3f %% by more than %d, "
        "%.3f %% by more than 64",
        QTest::currentDataTag(), worst, 100 * different / pixels, 100 * beyondRounding / pixels,
        kRounding, 100 * visibly / pixels);
    if (qEnvironmentVariableIsSet("VESK_TRACE_PICTURES")) {
      const QString name = qEnvironmentVariable("VESK_TRACE_PICTURES") + QTest::currentDataTag();
      both.trace.save(name + "-trace.png");
      both.series.save(name + "-series.png");
    }
    QVERIFY2(worst <= 1, qPrintable(QStringLiteral("a column's end %1 pixels away").arg(worst)));
    QVERIFY2(
        beyondRounding <= 0.005 * pixels,
        qPrintable(QStringLiteral("%1 % of the plot differs").arg(100 * beyondRounding / pixels)));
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
    QVERIFY(ShowPass(chart, Pass(
                                rows, [](double t) { return 10 * std::sin(12 * t); }, 4.0)));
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

  // A picture saved at twice the pixels, as Save Chart and --save-chart save it, goes through
  // the trace too, which strokes the series' segments there as the series does: the same
  // picture both ways. (Each way is drawn anew at the same width: a chart only fits its rows
  // to the plot's width once per change.)
  void aSavedPictureIsTheSeries() {
    ChartWidget chart('.');
    QVERIFY(ShowPass(chart, Pass(
                                230249, [](double) { return 12.0; }, 3.0)));
    QTemporaryDir dir;
    auto saved = [&](bool trace) {
      chart.SetDenseTraceDrawn(trace);
      QString error;
      const QString path = dir.filePath(QStringLiteral("chart.png"));
      if (!Settle(chart) || !SaveChartPicture(chart, QString(), path, PictureFormat::kPng, error)) {
        return QImage();
      }
      return QImage(path).convertToFormat(QImage::Format_RGB32);
    };
    const QImage trace = saved(true);
    QCOMPARE(trace.size(), chart.size() * 2);
    QVERIFY(trace == saved(false));
  }
};

}  // namespace vesk::ui

QTEST_MAIN(vesk::ui::DenseTraceTest)

#include "dense_trace_test.moc"
