// The frame view: counter, values, lamps, messages and report text of the selected frame, and
// the frame selection at the end of a run, pending events included.
#include <QComboBox>
#include <QRadioButton>

#include "tests/ui/ui_test_support.h"
#include "ui/chart/channel_chart.h"
#include "ui/chart/chart_widget.h"
#include "ui/look/controls.h"
#include "ui/look/twips_colours_fonts.h"

namespace vesk::ui {

using test::ThreeFrames;
using test::Window;
using test::WriteLog;

namespace {

const QString kSolar =
    QStringLiteral("no input current from solar panel, current is out of the battery");
const QString kTextSpeak = QStringLiteral("Connected / TextSpeak active");

// The eight lamps as letters: R red, G green.
QString Lamps(const Window& w) {
  QString lamps;
  for (int k = 1; k <= 8; ++k) {
    const QColor fill = w.Find<Shape>(QStringLiteral("Shape%1").arg(k))->FillColor();
    lamps += fill == FromBgr(kRed) ? u'R' : fill == FromBgr(kGreen) ? u'G' : u'?';
  }
  return lamps;
}

QStringList Values(const Window& w) {
  QStringList values;
  for (int i = 0; i < 5; ++i) values << w.Text(QStringLiteral("Text1(%1)").arg(i));
  return values;
}

}  // namespace

class FrameViewTest : public QObject {
  Q_OBJECT

 private slots:
  void statusBitsGiveLampsAndMessages_data() {
    QTest::addColumn<QString>("bits");
    QTest::addColumn<QString>("lamps");
    QTest::addColumn<QString>("text5");
    QTest::addColumn<QString>("text6");
    QTest::newRow("10100000") << "10100000"
                              << "GRGRRRRR" << kSolar << kTextSpeak;
    QTest::newRow("01011111") << "01011111"
                              << "RGRGGGGG" << QString() << QString();
    QTest::newRow("empty") << ""
                           << "GGGGGGGG" << QString() << QString();
    QTest::newRow("1x1") << "1x1"
                         << "GGGGGGGG" << kSolar << kTextSpeak;
  }
  void statusBitsGiveLampsAndMessages() {
    QFETCH(QString, bits);
    QFETCH(QString, lamps);
    QFETCH(QString, text5);
    QFETCH(QString, text6);
    Window w;
    FrameRecord& slot = w.session.frames[42];
    slot.Text = "T#042,125,040,030,010,060," + bits.toStdString();
    slot.Values = {12.5f, 80.0f, 60.0f, 20.0f, -0.13f};
    slot.StatusBits = bits.toStdString();
    w.form->ShowFrame(42);
    QCOMPARE(Lamps(w), lamps);
    QCOMPARE(w.Text("Text5"), text5);
    QCOMPARE(w.Text("Text6"), text6);
    QCOMPARE(w.Text("Text3(0)"), QString::fromStdString(slot.Text));
    QCOMPARE(Values(w), QStringList({"12.5", "80", "60", "20", "-0.13"}));
  }

  void valuesUseTheRegionalDecimalMark() {
    Window w(',');
    w.session.frames[7].Values = {12.5f, 80.0f, 0.3f, 1014.775f, -0.13f};
    w.form->ShowFrame(7);
    QCOMPARE(Values(w), QStringList({"12,5", "80", "0,3", "1014,775", "-0,13"}));
  }

  // Both entries of a repeated label show the latest frame; only the counter differs.
  void repeatedLabelShowsTheLatestFrame() {
    QTemporaryDir dir;
    Window w;
    w.Open(WriteLog(
        dir, "twice.txt",
        {"VESK T#005,100,001,001,001,100,00000000", "VESK T#006,110,002,002,002,100,11111111",
         "VESK T#005,120,003,003,003,100,10100000"}));
    QCOMPARE(w.Text("Text2"), QStringLiteral("#1/3"));
    QCOMPARE(w.Text("Text1(0)"), QStringLiteral("12"));
    QCOMPARE(Lamps(w), QStringLiteral("GRGRRRRR"));

    // The user picks the second entry with the keyboard, then the third.
    auto* combo = w.Find<QComboBox>("Combo1");
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(w.Text("Text2"), QStringLiteral("#2/3"));
    QCOMPARE(w.Text("Text1(0)"), QStringLiteral("11"));
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(w.Text("Text2"), QStringLiteral("#3/3"));
    QCOMPARE(w.Text("Text1(0)"), QStringLiteral("12"));
    QCOMPARE(w.Text("Text3(0)"), QStringLiteral("T#005,120,003,003,003,100,10100000"));
  }

  void runWithoutFramesKeepsTheEarlierFrameShown() {
    QTemporaryDir dir;
    Window w;
    w.Open(WriteLog(dir, "pass.txt", ThreeFrames()));
    const QStringList before = Values(w);
    const QString lamps = Lamps(w);
    w.Open(WriteLog(dir, "quiet.txt", {"VESK beacon"}));
    QCOMPARE(w.Text("Text2"), QStringLiteral("#1/3"));
    QCOMPARE(Lamps(w), lamps);
    QCOMPARE(w.Text("Text5"), kSolar);
    QCOMPARE(w.Text("Text6"), kTextSpeak);
    QCOMPARE(w.Text("Text3(0)"), QStringLiteral("T#010,125,040,030,010,100,10100000"));
    QCOMPARE(Values(w), QStringList({"", "", before[2], before[3], before[4]}));
    QCOMPARE(w.Find<QComboBox>("Combo1")->count(), 0);
  }

  // At the end of a run the first frame is shown and pending events run before the chart,
  // the channel and the pointer; a frame chosen by the user lets them run once as well.
  void endOfRunShowsTheFirstFrameBeforeEventsRun() {
    QTemporaryDir dir;
    Window w;
    QStringList seen;
    w.events.before = [&] {
      seen << w.Text("Text2") << w.Text("Text1(0)")
           << QString::number(w.Find<ChartWidget>("MSChart1")->RowCount())
           << (w.Find<QRadioButton>("Option1(0)")->isChecked() ? "option" : "no option")
           << w.pointer.changes.join(u',');
    };
    w.Open(WriteLog(dir, "pass.txt", ThreeFrames()));
    QCOMPARE(w.events.calls, 1);
    QCOMPARE(seen, QStringList({"#1/3", "12.5", "0", "no option", "busy"}));
    QCOMPARE(w.Find<ChartWidget>("MSChart1")->RowCount(), 3);
    QVERIFY(w.Find<QRadioButton>("Option1(0)")->isChecked());
    QCOMPARE(w.pointer.changes, QStringList({"busy", "normal"}));

    w.events.before = nullptr;
    w.form->SelectFrameEntry(2);
    QCOMPARE(w.events.calls, 2);
    QCOMPARE(w.Text("Text2"), QStringLiteral("#3/3"));
    QCOMPARE(w.Find<QComboBox>("Combo1")->currentIndex(), 2);
    QCOMPARE(w.Text("Text1(0)"), QStringLiteral("11.8"));
  }

  // An open command that waited during the run is handled when the end of the run lets
  // pending events run: a whole second run, after which the first run's last steps work on
  // what the second one left.
  void openCommandWaitingAtTheEndOfARun_data() {
    QTest::addColumn<QString>("second");  // "frames", "none" or "cancel"
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("status");
    QTest::newRow("log with frames") << "frames" << 2 << 2 << "b.txt";
    QTest::newRow("log without frames") << "none" << 0 << 0 << "no VESK frames found";
    QTest::newRow("cancelled") << "cancel" << 3 << 3 << "";
  }
  void openCommandWaitingAtTheEndOfARun() {
    QFETCH(QString, second);
    QFETCH(int, entries);
    QFETCH(int, rows);
    QFETCH(QString, status);
    QTemporaryDir dir;
    Window w;
    const QString b =
        second == "frames"
            ? WriteLog(dir, "b.txt",
                       {"VESK T#100,090,001,001,001,100,0", "VESK T#101,091,1,1,1,1,1"})
            : WriteLog(dir, "b.txt", {"VESK beacon"});
    w.dialog.answers = {WriteLog(dir, "a.txt", ThreeFrames()), second == "cancel" ? QString() : b};
    QMetaObject::invokeMethod(w.Action("MenuTextFileOpen"), "trigger", Qt::QueuedConnection);
    w.form->OpenCommand();

    QCOMPARE(w.dialog.shown.size(), std::size_t{2});
    QCOMPARE(w.Find<QComboBox>("Combo1")->count(), entries);
    QCOMPARE(static_cast<int>(w.session.frameList.Count()), entries);
    auto* chart = w.Find<ChartWidget>("MSChart1");
    QCOMPARE(chart->RowCount(), rows);
    if (second == "frames") {
      QCOMPARE(chart->RowValue(1), 9.0);
      QCOMPARE(chart->RowLabel(2), QStringLiteral("T#101"));
      QCOMPARE(w.Text("Text1(0)"), QStringLiteral("9"));
    }
    QCOMPARE(w.Text("Text4"), status == "b.txt" ? b : status);
    QVERIFY(w.Find<QRadioButton>("Option1(0)")->isChecked());
    QCOMPARE(w.pointer.changes.last(), QStringLiteral("normal"));
  }
};

}  // namespace vesk::ui

QTEST_MAIN(vesk::ui::FrameViewTest)
#include "frame_view_test.moc"
