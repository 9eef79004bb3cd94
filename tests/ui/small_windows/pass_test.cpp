// The pass at a glance in the window: the summary window, kept current while following, and
// the chart saved as a picture through the save dialog.
#include <QAccessible>
#include <QChart>
#include <QFile>
#include <QGraphicsLayout>
#include <QHelpEvent>
#include <QImage>
#include <QLineSeries>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolTip>

#include "tests/ui/ui_test_support.h"
#include "ui/chart/chart_widget.h"
#include "ui/small_windows/pass_summary_window.h"
#include "ui/window/accessibility.h"

namespace vesk::ui {

using test::Window;

class PassTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InstallAccessibility(); }

  void theFileMenuHoldsTheListeningAndPassItemsBeforeExit() {
    Window w;
    QStringList items;
    for (QAction* item : w.Find<QMenu>("MnuFile")->actions()) items << item->objectName();
    QCOMPARE(items, QStringList({"MenuTextFileOpen", "MenuListen", "MenuStopListening",
                                 "MenuPassSummary", "MenuSaveChart", "MenuFileExit"}));
    QCOMPARE(w.Action("MenuPassSummary")->text(), QStringLiteral("Pass &Summary\u2026"));
    QCOMPARE(w.Action("MenuSaveChart")->text(), QStringLiteral("Save &Chart\u2026"));
  }

  void saveChartIsEnabledOnceARunHasFrames() {
    QTemporaryDir dir;
    Window w;
    QVERIFY(!w.Action("MenuSaveChart")->isEnabled());
    w.Open(test::WriteLog(dir, "none.txt", {"VESK beacon"}));
    QVERIFY(!w.Action("MenuSaveChart")->isEnabled());
    w.Open(test::WriteLog(dir, "pass.txt", test::ThreeFrames()));
    QVERIFY(w.Action("MenuSaveChart")->isEnabled());
  }

  // Opened before the first frame, the summary says so, then fills as the frames come; its
  // title names the log.
  void theSummaryShowsThePassAndFollowsIt() {
    QTemporaryDir dir;
    const QString log = test::WriteLog(dir, "pass.txt", {});
    Window w;
    QVERIFY(w.Action("MenuPassSummary")->isEnabled());
    w.Action("MenuPassSummary")->trigger();
    auto* summary = w.form->findChild<PassSummaryWindow*>("PassSummary");
    QVERIFY(summary && summary->isVisible());
    QCOMPARE(summary->Summary(), QStringLiteral("nothing heard yet"));
    QCOMPARE(summary->windowTitle(), QStringLiteral("Pass Summary"));
    w.Action("FollowLog")->trigger();
    w.Open(log);
    QCOMPARE(summary->Summary(), QStringLiteral("nothing heard yet"));
    QCOMPARE(summary->windowTitle(), QStringLiteral("Pass Summary \u2014 pass.txt"));

    QFile first(log);
    QVERIFY(first.open(QIODevice::Append));
    first.write(
        "2026-12-24T09:00:00Z VESK>APRS:T#001,125,040,030,010,100,10100000\r\n"
        "2026-12-24T09:00:30Z VESK>APRS:T#004,120,040,030,010,100,10100000\r\n");
    first.close();
    w.form->LookAtFollowedLog();
    QVERIFY(summary->Summary().contains(QStringLiteral("span 00:00:30")));
    QVERIFY(summary->Summary().contains(QStringLiteral("frames heard 2   missed 2")));

    QFile file(log);
    QVERIFY(file.open(QIODevice::Append));
    file.write("2026-12-24T09:01:00Z VESK>APRS:T#005,130,040,030,010,100,10100000\r\n");
    file.close();
    w.form->LookAtFollowedLog();
    QVERIFY(summary->Summary().contains(QStringLiteral("frames heard 3   missed 2")));
    QVERIFY(summary->Summary().contains(QStringLiteral("span 00:01:00")));
  }

  // Esc and Ctrl+W close it; it is a window to a screen reader; while it is shown, the chart's
  // tool tips show though the main window is not the active one.
  void theSummaryWindowClosesByKeyAndLeavesTheChartsToolTips() {
    Window w;
    w.form->show();
    QVERIFY(!w.form->testAttribute(Qt::WA_AlwaysShowToolTips));
    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
      w.Action("MenuPassSummary")->trigger();
      auto* summary = w.form->findChild<PassSummaryWindow*>("PassSummary");
      QVERIFY(QTest::qWaitForWindowActive(summary));
      QVERIFY(w.form->testAttribute(Qt::WA_AlwaysShowToolTips));
      QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(summary);
      QCOMPARE(reader->role(), QAccessible::Window);
      QTest::keySequence(summary->findChild<QWidget*>("PassSummaryText"), keys);
      QVERIFY2(!summary->isVisible(), qPrintable(keys.toString()));
      QVERIFY(!w.form->testAttribute(Qt::WA_AlwaysShowToolTips));
    }
  }

  // Pointing at a point tells its label, its time when known, its value with the unit and
  // whether its report is damaged; away from the points the chart's own tool tip stays.
  void pointingAtAPointTellsItsFrame() {
    QTemporaryDir dir;
    Window w;
    w.Open(test::WriteLog(dir, "pass.txt",
                          {"2026-12-24T09:00:00Z VESK>APRS:T#001,110,040,030,010,100,10100000",
                           "VESK>APRS:T#002,130,040,030,010,100,1010"}));
    w.form->show();
    auto* chart = w.Find<ChartWidget>("MSChart1");
    chart->Redraw();
    const QList<QPointF> points = chart->DrawnPoints();
    QCOMPARE(points.size(), 2);
    auto* series = qobject_cast<QLineSeries*>(chart->chart()->series().first());
    const QStringList said = {QStringLiteral("T#001, 2026-12-24T09:00:00Z: 11 V"),
                              QStringLiteral("T#002: 13 V (damaged report)")};
    for (int i = 0; i < 2; ++i) {
      const QPoint at = chart->chart()->mapToPosition(points[i], series).toPoint();
      QCOMPARE(chart->RowAt(at + QPoint(2, -2)), std::optional<int>(i + 1));
      QHelpEvent help(QEvent::ToolTip, at, chart->viewport()->mapToGlobal(at));
      QCoreApplication::sendEvent(chart->viewport(), &help);
      QCOMPARE(QToolTip::text(), said[i]);
    }
    const QPoint middle = (chart->chart()->mapToPosition(points[0], series) +
                           chart->chart()->mapToPosition(points[1], series))
                                  .toPoint() /
                              2 -
                          QPoint(0, 40);
    QCOMPARE(chart->RowAt(middle), std::nullopt);
    QCOMPARE(chart->toolTip(), QStringLiteral("graphical value"));
  }

  // The picture names the log and the times of its first and last rows in view under the
  // caption, and the SVG's title is the caption; the window's chart stays as it was.
  void theSavedChartSaysWhichLogAndWhen() {
    QTemporaryDir dir;
    Window w;
    w.Open(test::WriteLog(dir, "pass.txt",
                          {"2026-12-24T09:00:00Z VESK>APRS:T#001,110,040,030,010,100,10100000",
                           "VESK>APRS:T#002,120,040,030,010,100,10100000",
                           "2026-12-24T09:00:30Z VESK>APRS:T#003,125,040,030,010,100,10100000",
                           "2026-12-24T09:01:00Z VESK>APRS:T#004,130,040,030,010,100,10100000"}));
    w.form->show();
    auto* chart = w.Find<ChartWidget>("MSChart1");
    chart->ZoomToRows(1, 3);
    chart->Redraw();
    chart->chart()->layout()->activate();
    const QRectF plot = chart->chart()->plotArea();
    const QString svg = dir.filePath("chart.svg");
    QString error;
    QVERIFY2(w.form->SaveChart(svg, error), qPrintable(error));
    const QString text = QString::fromUtf8(test::ReadAll(svg));
    QVERIFY(
        text.contains(QStringLiteral("<title>Channel #1   Bus Voltage           Unit: V</title>")));
    QVERIFY(
        text.contains(QStringLiteral("pass.txt, 2026-12-24T09:00:00Z to 2026-12-24T09:00:30Z")));
    QCOMPARE(chart->chart()->title(), QString());
    QCOMPARE(chart->chart()->plotArea(), plot);
  }

  void theChartIsSavedWhereTheDialogSays() {
    QTemporaryDir dir;
    Window w;
    w.Open(test::WriteLog(dir, "pass.2026.txt", test::ThreeFrames()));
    w.form->SelectChannel(2);
    const QString picture = dir.filePath("chart.png");
    w.dialog.answers.push_back(picture);
    w.Action("MenuSaveChart")->trigger();
    const OpenDialogSettings& asked = w.dialog.shown.back();
    QCOMPARE(asked.FileName, QStringLiteral("pass-channel3.png"));
    QCOMPARE(asked.InitDir, dir.path());
    QCOMPARE(asked.Action, 2);
    const QImage image(picture);
    QCOMPARE(image.size(), w.Find("Frame1")->size() * 2);
    QCOMPARE(w.Text("Text4"), QStringLiteral("chart saved as ") + picture);

    // Neither a PNG nor an SVG: nothing is written, and the status line says why.
    w.dialog.answers.push_back(dir.filePath("chart.jpg"));
    w.Action("MenuSaveChart")->trigger();
    QVERIFY(!QFile::exists(dir.filePath("chart.jpg")));
    QCOMPARE(w.Text("Text4"),
             dir.filePath("chart.jpg") +
                 QStringLiteral(": a chart is saved as a .png or an .svg picture"));
    // A cancel changes nothing.
    const QString status = w.Text("Text4");
    w.Action("MenuSaveChart")->trigger();
    QCOMPARE(w.Text("Text4"), status);
  }
};

}  // namespace vesk::ui

QTEST_MAIN(vesk::ui::PassTest)
#include "pass_test.moc"
