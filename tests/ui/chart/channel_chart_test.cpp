// The channel chart: what the window hands to the chart through its five operations, the
// channel selection, and the Qt Charts adapter's picture, labels and zoom.
#include <QApplication>
#include <QCategoryAxis>
#include <QGroupBox>
#include <QLineEdit>
#include <QLineSeries>
#include <QRadioButton>
#include <QValueAxis>

#include <string>
#include <vector>

#include "core/number_text.h"
#include "tests/ui/ui_test_support.h"
#include "ui/chart/channel_chart.h"
#include "ui/chart/chart_widget.h"
#include "ui/look/twips_colours_fonts.h"

namespace vesk::ui {

using test::ThreeFrames;
using test::Window;
using test::WriteLog;

namespace {

// Records the chart operations as text, in order. A cell's value that is not what its text
// reads as with `mark` is recorded too.
class ChartRecorder : public ChartControl {
 public:
  explicit ChartRecorder(char mark = '.') : mark_(mark) {}
  void SetRowCount(int rows) override { ops << QStringLiteral("rows %1").arg(rows); }
  void AddRows(int count) override { ops << QStringLiteral("add %1").arg(count); }
  void SetRow(int row) override { ops << QStringLiteral("row %1").arg(row); }
  void SetColumn(int column) override { ops << QStringLiteral("column %1").arg(column); }
  void SetData(std::string_view text, double value) override {
    ops << QStringLiteral("data ") + QString::fromStdString(std::string(text));
    if (value != RegionalNumber(text, mark_)) ops << QStringLiteral("value %1").arg(value);
  }
  void SetRowLabel(std::string_view label) override {
    ops << QStringLiteral("label ") + QString::fromStdString(std::string(label));
  }
  QStringList ops;

 private:
  char mark_;
};

QColor Background(const Window& w, int i) {
  return w.Find<QLineEdit>(QStringLiteral("Text1(%1)").arg(i))->palette().color(QPalette::Base);
}

// A chart of the view's size holding `values`, labelled "L1", "L2", ...
void Fill(ChartWidget& chart, const std::vector<double>& values) {
  chart.SetRowCount(static_cast<int>(values.size()));
  for (std::size_t i = 0; i < values.size(); ++i) {
    chart.SetRow(static_cast<int>(i) + 1);
    chart.SetColumn(1);
    chart.SetData(std::to_string(values[i]));
    chart.SetRowLabel("L" + std::to_string(i + 1));
  }
}

// Stores a frame of sequence number `seq` with `volts` on channel 1, and its label in the list.
void AddFrame(DecoderSession& session, int seq, float volts) {
  session.frames[static_cast<std::size_t>(seq)].Values[0] = volts;
  session.frameList.Append(QStringLiteral("T#%1").arg(seq, 3, 10, QChar(u'0')).toStdString());
}

}  // namespace

class ChannelChartTest : public QObject {
  Q_OBJECT

 private slots:
  void rowsFollowTheListInLogOrder() {
    QTemporaryDir dir;
    Window w;
    w.Open(WriteLog(dir, "pass.txt", ThreeFrames()));
    ChartRecorder chart;
    FillChannelChart(chart, w.session, 0);
    QCOMPARE(chart.ops, QStringList({"rows 3", "row 1", "column 1", "data 12.5", "label T#010",
                                     "row 2", "column 1", "data 12", "label T#003", "row 3",
                                     "column 1", "data 11.8", "label T#007"}));
    chart.ops.clear();
    FillChannelChart(chart, w.session, 4);
    QCOMPARE(chart.ops.filter("data"), QStringList({"data 15.17", "data 18.65", "data 24.9"}));

    // The real chart after the run: channel 1 of the three frames.
    auto* real = w.Find<ChartWidget>("MSChart1");
    QCOMPARE(real->RowCount(), 3);
    QCOMPARE(real->RowLabel(1), QStringLiteral("T#010"));
    QCOMPARE(real->RowLabel(3), QStringLiteral("T#007"));
    QCOMPARE(real->RowValue(2), 12.0);
  }

  void repeatedLabelChartsTheLatestFrameTwice() {
    QTemporaryDir dir;
    Window w;
    w.Open(WriteLog(
        dir, "twice.txt",
        {"VESK T#005,100,1,1,1,1,0", "VESK T#006,110,1,1,1,1,0", "VESK T#005,120,1,1,1,1,0"}));
    ChartRecorder chart;
    FillChannelChart(chart, w.session, 0);
    QCOMPARE(chart.ops.filter("data"), QStringList({"data 12", "data 11", "data 12"}));
  }

  // A cell is written once per sequence number and fill: every row of a number gets the same
  // text and value, and a number outside the store (which no decoded label has) charts 0. The
  // number is read from the label as everywhere else, three digits or not.
  void rowsOfOneNumberGetOneCell_data() {
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("data");
    QTest::newRow("repeated") << QStringList{"T#001", "T#002", "T#001", "T#002"}
                              << QStringList{"112.5", "1E-06", "112.5", "1E-06"};
    QTest::newRow("outside the store")
        << QStringList{"T#-01", "T#001"} << QStringList{"0", "112.5"};
    // A label holds at most three bytes after its "T#": the comma stands five bytes after it.
    QTest::newRow("short") << QStringList{"T#2", "T#"} << QStringList{"1E-06", "-40"};
    QTest::newRow("not three digits")
        << QStringList{"T#1 2", "T#12a", "T#2.5", "T#+07", "T#7E1", "T#&H2"}
        << QStringList{"3.3", "3.3", "1E-06", "80", "0.5", "1E-06"};
  }
  void rowsOfOneNumberGetOneCell() {
    QFETCH(QStringList, labels);
    QFETCH(QStringList, data);
    DecoderSession session;
    session.frames[0].Values[3] = -40.0f;
    session.frames[1].Values[3] = 112.5f;
    session.frames[2].Values[3] = 1.0e-6f;
    session.frames[7].Values[3] = 80.0f;
    session.frames[12].Values[3] = 3.3f;
    session.frames[70].Values[3] = 0.5f;
    session.frames[999].Values[3] = 24.9f;
    QStringList expected;
    for (qsizetype i = 0; i < labels.size(); ++i) {
      session.frameList.Append(labels[i].toStdString());
      expected << QStringLiteral("data ") + data[i];
    }
    ChartRecorder chart;
    FillChannelChart(chart, session, 3);
    QCOMPARE(chart.ops.filter("data"), expected);
    QStringList shown;
    for (const QString& label : labels) shown << QStringLiteral("label ") + label;
    QCOMPARE(chart.ops.filter("label"), shown);

    // A new fill writes the cells afresh.
    for (FrameRecord& frame : session.frames) frame.Values[3] = 7.25f;
    chart.ops.clear();
    FillChannelChart(chart, session, 3);
    for (QString& cell : expected) {
      if (cell != QStringLiteral("data 0")) cell = QStringLiteral("data 7.25");
    }
    QCOMPARE(chart.ops.filter("data"), expected);
  }

  void emptyListGivesAnEmptyChart() {
    Window w;
    ChartRecorder chart;
    FillChannelChart(chart, w.session, 0);
    QCOMPARE(chart.ops, QStringList({"rows 0"}));

    ChartWidget real('.');
    Fill(real, {1, 2, 3});
    real.Redraw();
    real.SetRowCount(0);
    real.SetRow(1);
    real.SetData("5");  // no such row: nothing happens
    real.SetRowLabel("x");
    real.Redraw();
    QCOMPARE(real.RowCount(), 0);
    QVERIFY(real.DrawnPoints().isEmpty());
    QVERIFY(real.AxisLabels().isEmpty());
  }

  void channelSelectionHighlightsAndCaptions_data() {
    QTest::addColumn<int>("ch");
    QTest::addColumn<QString>("caption");
    QTest::newRow("channel 1") << 0 << " Channel #1   Bus Voltage           Unit: V ";
    QTest::newRow("channel 5") << 4
                               << QStringLiteral(
                                      " Channel #5   TX Temp               Unit: \u00B0C ");
  }
  void channelSelectionHighlightsAndCaptions() {
    QFETCH(int, ch);
    QFETCH(QString, caption);
    QTemporaryDir dir;
    Window w;
    w.Open(WriteLog(dir, "pass.txt", ThreeFrames()));
    w.Find<QRadioButton>(QStringLiteral("Option1(%1)").arg(ch))->click();
    QCOMPARE(w.Find<QGroupBox>("Frame1")->title(), caption);
    for (int i = 0; i < 5; ++i) {
      QCOMPARE(Background(w, i), FromBgr(i == ch ? kLightYellow : kWhite));
    }
    auto* chart = w.Find<ChartWidget>("MSChart1");
    QCOMPARE(chart->RowValue(1), ch == 0 ? 12.5 : 15.17);
  }

  void channelWithoutUnitIsInCounts() {
    Window w;
    w.session.channels[1].Unit.clear();
    QCOMPARE(ChannelCaption(w.session.channels[1], 1),
             QStringLiteral(" Channel #2   Solar Current         (counts) "));
  }

  void runWithoutFramesSelectsChannel1() {
    QTemporaryDir dir;
    Window w;
    w.Open(WriteLog(dir, "pass.txt", ThreeFrames()));
    w.Find<QRadioButton>("Option1(3)")->click();
    w.Open(WriteLog(dir, "quiet.txt", {"VESK beacon"}));
    QVERIFY(w.Find<QRadioButton>("Option1(0)")->isChecked());
    QCOMPARE(Background(w, 0), FromBgr(kLightYellow));
    QCOMPARE(Background(w, 3), FromBgr(kWhite));
    QCOMPARE(w.Find<ChartWidget>("MSChart1")->RowCount(), 0);
    QCOMPARE(w.Find<QGroupBox>("Frame1")->title(),
             QStringLiteral(" Channel #1   Bus Voltage           Unit: V "));
  }

  // With "," as the decimal mark the cell texts read "12,5", and the chart reads them back.
  void commaDecimalMarkReachesTheChart() {
    QTemporaryDir dir;
    Window w(',');
    w.Open(WriteLog(dir, "pass.txt", ThreeFrames()));
    ChartRecorder recorder(',');
    FillChannelChart(recorder, w.session, 4);
    QCOMPARE(recorder.ops.filter("data"), QStringList({"data 15,17", "data 18,65", "data 24,9"}));
    auto* chart = w.Find<ChartWidget>("MSChart1");
    QCOMPARE(chart->RowValue(1), 12.5);
    QCOMPARE(chart->RowValue(3), 11.8);
    w.form->SelectChannel(4);
    QCOMPARE(chart->RowValue(1), 15.17);
  }

  // Following a growing log: the new list entries become new rows, written as a fill writes
  // them; the rows already charted and the zoom stay.
  void extensionAppendsTheNewEntries() {
    DecoderSession session;
    session.decimalMark = ',';
    auto add = [&](int seq, float volts) { AddFrame(session, seq, volts); };
    for (int seq = 0; seq < 30; ++seq) add(seq, 12.0f + static_cast<float>(seq % 4) / 4);
    ChartWidget chart(',');
    FillChannelChart(chart, session, 0);
    chart.ZoomToRows(5, 12);
    chart.Redraw();

    add(30, 9.5f);
    add(31, 14.25f);
    ExtendChannelChart(chart, session, 0, 30);
    ExtendChannelChart(chart, session, 0, 32);  // nothing new
    chart.Redraw();
    ChartWidget filled(',');
    FillChannelChart(filled, session, 0);
    QCOMPARE(chart.RowCount(), 32);
    for (int row = 1; row <= 32; ++row) {
      QCOMPARE(chart.RowValue(row), filled.RowValue(row));
      QCOMPARE(chart.RowLabel(row), filled.RowLabel(row));
    }
    QCOMPARE(chart.RowValue(32), 14.25);
    QCOMPARE(chart.FirstRowInView(), 5);
    QCOMPARE(chart.LastRowInView(), 12);
  }

  // The same through the chart's operations: rows are added for the new entries only, and each
  // is written as a fill writes its entry, in the row after the entries before it.
  void extensionWritesTheNewEntriesAfterTheOthers() {
    DecoderSession session;
    session.decimalMark = ',';
    auto add = [&](int seq, float volts) { AddFrame(session, seq, volts); };
    add(7, 12.5f);
    add(3, 11.75f);
    ChartRecorder chart(',');
    FillChannelChart(chart, session, 0);
    chart.ops.clear();

    add(9, 9.5f);
    add(7, 14.25f);  // the latest frame of T#007: its text in the new row
    ExtendChannelChart(chart, session, 0, 2);
    QCOMPARE(chart.ops, QStringList({"add 2", "row 3", "column 1", "data 9,5", "label T#009",
                                     "row 4", "column 1", "data 14,25", "label T#007"}));
    chart.ops.clear();
    ExtendChannelChart(chart, session, 0, 4);  // nothing new: nothing happens
    ExtendChannelChart(chart, session, 0, 9);
    QVERIFY(chart.ops.isEmpty());

    // Entries appended to an empty list become the chart's first rows.
    DecoderSession empty;
    ChartRecorder fresh;
    FillChannelChart(fresh, empty, 2);
    empty.frames[1].Values[2] = 80;
    empty.frameList.Append("T#001");
    ExtendChannelChart(fresh, empty, 2, 0);
    QCOMPARE(fresh.ops,
             QStringList({"rows 0", "add 1", "row 1", "column 1", "data 80", "label T#001"}));
  }

  // In the window, the chart is reached by Tab after the frame counter and left for the status
  // line; with the focus there, its keys zoom it, and a click gives it the focus too.
  void chartTakesTheFocusAndItsKeysInTheWindow() {
    QTemporaryDir dir;
    Window w;
    w.Open(WriteLog(dir, "pass.txt", ThreeFrames()));
    w.form->show();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    auto* chart = w.Find<ChartWidget>("MSChart1");
    w.Find("Text2")->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), w.Find("Text2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), chart);

    QTest::keyClick(chart, Qt::Key_Plus);
    QCOMPARE(std::pair(chart->FirstRowInView(), chart->LastRowInView()), std::pair(2, 2));
    QTest::keyClick(chart, Qt::Key_Minus);
    QCOMPARE(std::pair(chart->FirstRowInView(), chart->LastRowInView()), std::pair(2, 3));
    QTest::keyClick(chart, Qt::Key_Minus);
    QCOMPARE(std::pair(chart->FirstRowInView(), chart->LastRowInView()), std::pair(1, 3));
    chart->ZoomToRows(1, 2);
    QTest::keyClick(chart, Qt::Key_Home);
    QCOMPARE(chart->LastRowInView(), 3);

    QTest::keyClick(chart, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.Find("Text4"));
    QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, QPoint(200, 100));
    QCOMPARE(QApplication::focusWidget(), chart);
  }

  // More rows than pixels: at most two points per pixel column, and every extreme kept.
  void manyRowsAreReducedKeepingTheExtremes() {
    ChartWidget chart('.');
    chart.resize(617, 265);
    std::vector<double> values(250000);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i % 100);
    values[123456] = 500;
    values[200001] = -50;
    Fill(chart, values);
    chart.Redraw();
    const QList<QPointF> points = chart.DrawnPoints();
    QVERIFY(points.size() <= 2 * 617);
    QVERIFY(points.size() > 100);
    QVERIFY(points.contains(QPointF(123456, 500)));
    QVERIFY(points.contains(QPointF(200001, -50)));
    for (qsizetype i = 1; i < points.size(); ++i) QVERIFY(points[i - 1].x() < points[i].x());
    QVERIFY(chart.ValueAxis()->min() <= -50);
    QVERIFY(chart.ValueAxis()->max() >= 500);

    // Few rows: every row, drawn with its marker.
    Fill(chart, {3, 1, 2});
    chart.Redraw();
    QCOMPARE(chart.DrawnPoints(), QList<QPointF>({{0, 3}, {1, 1}, {2, 2}}));
  }

  void labelsAreThinnedAndLiteral() {
    ChartWidget chart('.');
    chart.resize(617, 265);
    Fill(chart, std::vector<double>(1000, 1.0));
    chart.SetRow(1);
    chart.SetRowLabel("T#<b>");
    chart.Redraw();
    const auto labels = chart.AxisLabels();
    QVERIFY(labels.size() >= 3);
    QVERIFY(labels.size() < 40);
    QCOMPARE(labels[0], std::make_pair(1, QStringLiteral("T#<b>")));
    const int step = labels[1].first - labels[0].first;
    QCOMPARE(labels[2], std::make_pair(1 + 2 * step, QStringLiteral("L%1").arg(1 + 2 * step)));
    // Qt Charts takes axis labels as rich text; the label reaches it escaped.
    auto* axis = qobject_cast<QCategoryAxis*>(chart.chart()->axes(Qt::Horizontal).value(0));
    QVERIFY(axis);
    QVERIFY(axis->categoriesLabels().value(0).startsWith(QStringLiteral("T#&lt;b&gt;")));
  }

  // A drag zooms to the rows under it, and the y axis fits them; a right click or a double
  // click shows all rows again.
  void dragZoomsAndClicksReturn() {
    ChartWidget chart('.');
    chart.resize(617, 265);
    std::vector<double> values(1000, 10.0);
    for (int i = 0; i < 100; ++i) values[static_cast<std::size_t>(i)] = 1000.0;
    Fill(chart, values);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    QTRY_VERIFY(chart.chart()->plotArea().width() > 100);
    chart.Redraw();
    QCOMPARE(chart.FirstRowInView(), 1);
    QCOMPARE(chart.LastRowInView(), 1000);

    const QRectF plot = chart.chart()->plotArea();
    const int y = static_cast<int>(plot.center().y());
    const int from = static_cast<int>(plot.left() + plot.width() * 0.5);
    const int to = static_cast<int>(plot.left() + plot.width() * 0.75);
    QTest::mousePress(chart.viewport(), Qt::LeftButton, {}, QPoint(from, y));
    QTest::mouseMove(chart.viewport(), QPoint(to, y));
    QTest::mouseRelease(chart.viewport(), Qt::LeftButton, {}, QPoint(to, y));
    chart.Redraw();
    QVERIFY(chart.FirstRowInView() > 450);
    QVERIFY(chart.LastRowInView() < 800);
    QVERIFY(chart.ValueAxis()->max() < 100);  // the high rows at the start are out of view

    QTest::mouseClick(chart.viewport(), Qt::RightButton, {}, QPoint(from, y));
    QCOMPARE(chart.LastRowInView(), 1000);
    chart.ZoomToRows(10, 20);
    QCOMPARE(chart.FirstRowInView(), 10);
    QTest::mouseDClick(chart.viewport(), Qt::LeftButton, {}, QPoint(from, y));
    QCOMPARE(chart.FirstRowInView(), 1);
    chart.Redraw();
    QVERIFY(chart.ValueAxis()->max() >= 1000);
  }
};

}  // namespace vesk::ui

QTEST_MAIN(vesk::ui::ChannelChartTest)
#include "channel_chart_test.moc"
