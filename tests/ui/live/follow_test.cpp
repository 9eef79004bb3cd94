// Following a log in the window while the receiver writes it: appended lines reach the frame
// selector, the counter, the frame view and the side files as a run over the bytes so far
// would; the switch, truncation and replacement end it; with the switch off nothing changes.
#include <QComboBox>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <filesystem>
#include <string>

#include "core/followed_run.h"
#include "report/side_files.h"
#include "tests/ui/ui_test_support.h"
#include "ui/chart/chart_widget.h"

namespace vesk::ui {

using test::ReadAll;
using test::Window;

namespace {

const QString kFollowing = QStringLiteral(" \u2014 following");

void Append(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::Append));
  file.write(bytes);
}

// The side files a run without following writes over `bytes`.
std::pair<QByteArray, QByteArray> FullRunOver(const QByteArray& bytes) {
  QTemporaryDir dir;
  QFile log(dir.filePath("pass.txt"));
  if (!log.open(QIODevice::WriteOnly)) return {};
  log.write(bytes);
  log.close();
  DecoderSession session;
  DiskSideFiles files(session.channels, session.decimalMark);
  FollowedRun(session, {}, files).Run(log.fileName().toStdString(), false);
  return {ReadAll(dir.filePath("pass.tlm")), ReadAll(dir.filePath("pass.raw"))};
}

bool LogOpen(const QString& path) {
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(fd.path(), ec) == path.toStdString()) return true;
  }
  return false;
}

QByteArray Frame(int seq, int volts10) {
  return QStringLiteral("VESK>APRS:T#%1,%2,040,030,010,100,10100000\r\n")
      .arg(seq, 3, 10, QLatin1Char('0'))
      .arg(volts10)
      .toLatin1();
}

}  // namespace

class FollowTest : public QObject {
  Q_OBJECT

 private slots:
  void appendedLinesReachTheWindowAndTheSideFiles() {
    QTemporaryDir dir;
    const QString log = dir.filePath("pass.txt");
    QByteArray written = "noise\r\n" + Frame(1, 125);
    Append(log, written);
    Window w;
    w.Action("FollowLog")->trigger();
    QVERIFY(w.Action("FollowLog")->isChecked());
    w.Open(log);
    QVERIFY(w.form->Following());
    QCOMPARE(w.Text("Text4"), log + kFollowing);
    QCOMPARE(w.pointer.changes, QStringList({"busy", "normal"}));  // the window stays usable
    auto* combo = w.Find<QComboBox>("Combo1");

    // The newest frame is selected: the window follows the newest. A line cut in two, and a
    // CR LF cut between its bytes, are decoded once, when complete.
    const QByteArray pieces[] = {Frame(2, 120).left(20), Frame(2, 120).mid(20, 22) + "\r",
                                 "\n" + Frame(3, 118).left(30)};
    const int entries[] = {1, 2, 2};
    for (int i = 0; i < 3; ++i) {
      Append(log, pieces[i]);
      written += pieces[i];
      w.form->LookAtFollowedLog();
      QCOMPARE(combo->count(), entries[i]);
      QCOMPARE(w.Text("Text2"), QStringLiteral("#%1/%1").arg(entries[i]));
      QCOMPARE(combo->currentIndex(), entries[i] - 1);
      // The chart of the selected channel grows with the frames.
      QCOMPARE(w.Find<ChartWidget>("MSChart1")->RowCount(), entries[i]);
      const QByteArray complete =
          written.left(std::max(written.lastIndexOf('\n'), written.lastIndexOf('\r')) + 1);
      const auto [tlm, raw] = FullRunOver(complete);
      QCOMPARE(ReadAll(dir.filePath("pass.tlm")), tlm);
      QCOMPARE(ReadAll(dir.filePath("pass.raw")), raw);
    }
    QCOMPARE(w.Text("Text1(0)"), QStringLiteral("12"));

    // An earlier frame selected stays shown; the counter tells the new count.
    w.form->SelectFrameEntry(0);
    Append(log, Frame(3, 118).mid(30) + Frame(4, 110));
    written += Frame(3, 118).mid(30) + Frame(4, 110);
    w.form->LookAtFollowedLog();
    QCOMPARE(combo->count(), 4);
    QCOMPARE(w.Text("Text2"), QStringLiteral("#1/4"));
    QCOMPARE(w.Text("Text1(0)"), QStringLiteral("12.5"));

    // Switched off: a held last line is decoded then, the log is closed.
    Append(log, "VESK T#005,1,1,1,1,1,1");
    written += "VESK T#005,1,1,1,1,1,1";
    w.form->LookAtFollowedLog();
    QCOMPARE(combo->count(), 4);
    QVERIFY(LogOpen(log));
    w.Action("FollowLog")->trigger();
    QVERIFY(!w.form->Following());
    QVERIFY(!LogOpen(log));
    QCOMPARE(combo->count(), 5);
    QCOMPARE(w.Text("Text4"),
             log + QStringLiteral(" \u2014 no longer following: Follow Log was switched off"));
    const auto [tlm, raw] = FullRunOver(written);
    QCOMPARE(ReadAll(dir.filePath("pass.tlm")), tlm);
    QCOMPARE(ReadAll(dir.filePath("pass.raw")), raw);
  }

  // The file system tells the window, or its poll finds out within a second.
  void linesWrittenReachTheWindowOnTheirOwn() {
    QTemporaryDir dir;
    const QString log = dir.filePath("pass.txt");
    Append(log, "");
    Window w;
    w.Action("FollowLog")->trigger();
    w.Open(log);
    QCOMPARE(w.Text("Text4"), QStringLiteral("no VESK frames found") + kFollowing);
    Append(log, Frame(7, 125));
    QTRY_COMPARE(w.Find<QComboBox>("Combo1")->count(), 1);
    QCOMPARE(w.Text("Text2"), QStringLiteral("#1/1"));
    QCOMPARE(w.Text("Text4"), log + kFollowing);
  }

  void truncationOrReplacementEndsFollowing_data() {
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("reason");
    QTest::newRow("truncated") << false << "the log became shorter";
    QTest::newRow("replaced") << true << "another file has taken the log's name";
  }
  void truncationOrReplacementEndsFollowing() {
    QFETCH(bool, replace);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString log = dir.filePath("pass.txt");
    Append(log, Frame(1, 125) + Frame(2, 125));
    Window w;
    w.Action("FollowLog")->trigger();
    w.Open(log);
    if (replace) {
      QVERIFY(QFile::rename(log, dir.filePath("pass.txt.1")));
      Append(log, Frame(9, 125));
    } else {
      QVERIFY(QFile::resize(log, 10));
    }
    w.form->LookAtFollowedLog();
    QVERIFY(!w.form->Following());
    QCOMPARE(w.Text("Text4"), log + QStringLiteral(" \u2014 no longer following: ") + reason);
    // Nothing is lost: the frames so far stay.
    QCOMPARE(w.Find<QComboBox>("Combo1")->count(), 2);
    QVERIFY(w.Action("FollowLog")->isChecked());  // the switch stays for the next open
  }

  // A cancelled open starts no run, so it ends none: the lines written meanwhile, and a line
  // held at the cancel, are decoded as if nothing had happened.
  void aCancelledOpenKeepsFollowing() {
    QTemporaryDir dir;
    const QString log = dir.filePath("pass.txt");
    QByteArray written = Frame(1, 125) + Frame(2, 120).left(25);
    Append(log, written);
    Window w;
    w.Action("FollowLog")->trigger();
    w.Open(log);
    w.form->OpenCommand();  // the dialog is cancelled
    QVERIFY(w.form->Following());
    QCOMPARE(w.Text("Text4"), log + kFollowing);
    QCOMPARE(w.Text("Text1(0)"), QString());  // the cancel's own effects
    QCOMPARE(w.Text("Text1(1)"), QString());
    Append(log, Frame(2, 120).mid(25) + Frame(3, 118));
    written += Frame(2, 120).mid(25) + Frame(3, 118);
    w.form->LookAtFollowedLog();
    QCOMPARE(w.Find<QComboBox>("Combo1")->count(), 3);
    QCOMPARE(ReadAll(dir.filePath("pass.raw")), FullRunOver(written).second);
    QVERIFY(w.Action("FollowLog")->isChecked());

    // Before the first frame the status line says so, as after the run.
    const QString empty = dir.filePath("empty.txt");
    Append(empty, "");
    w.Open(empty);
    w.form->OpenCommand();
    QCOMPARE(w.Text("Text4"), QStringLiteral("no VESK frames found") + kFollowing);
  }

  // While the path names no file, the window says so and waits; a new file under the name
  // ends following as a replacement does.
  void aDeletedLogIsToldAndAFileOfItsNameEndsFollowing() {
    QTemporaryDir dir;
    const QString log = dir.filePath("pass.txt");
    Append(log, Frame(1, 125));
    Window w;
    w.Action("FollowLog")->trigger();
    w.Open(log);
    QVERIFY(QFile::remove(log));
    w.form->LookAtFollowedLog();
    QVERIFY(w.form->Following());
    QCOMPARE(
        w.Text("Text4"),
        log + kFollowing + QStringLiteral("; the log is gone, waiting for a file of that name"));
    Append(log, Frame(2, 125));
    w.form->LookAtFollowedLog();
    QVERIFY(!w.form->Following());
    QCOMPARE(w.Text("Text4"), log + QStringLiteral(" \u2014 no longer following: another file "
                                                   "has taken the log's name"));
  }

  // Following starts with the newest frame shown, so that it is followed from the start.
  void theNewestFrameIsShownWhenFollowingStarts() {
    QTemporaryDir dir;
    const QString log = test::WriteLog(dir, "pass.txt", test::ThreeFrames());
    Window w;
    w.Action("FollowLog")->trigger();
    w.Open(log);
    QCOMPARE(w.Find<QComboBox>("Combo1")->currentIndex(), 2);
    QCOMPARE(w.Text("Text2"), QStringLiteral("#3/3"));
    QCOMPARE(w.Text("Text3(0)"), QStringLiteral("T#007,118,080,025,015,128,1x1"));
    Append(log, Frame(8, 125));
    w.form->LookAtFollowedLog();
    QCOMPARE(w.Text("Text2"), QStringLiteral("#4/4"));
  }

  void followLogSwitchedOnAfterARun_data() {
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<int>("change");   // 0 none, 1 a switch, 2 the file replaced
    QTest::addColumn<QString>("why");  // empty: it follows
    QTest::newRow("complete lines") << Frame(1, 125) << 0 << QString();
    QTest::newRow("an unfinished last line")
        << Frame(1, 125) + "VESK T#002,1" << 0
        << "its last line had no line end and was decoded as it stood";
    QTest::newRow("a side-file switch changed")
        << Frame(1, 125) << 1 << "a side-file switch has changed since its run";
    QTest::newRow("replaced") << Frame(1, 125) << 2 << "another file has taken the log's name";
  }
  void followLogSwitchedOnAfterARun() {
    QFETCH(QByteArray, log);
    QFETCH(int, change);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString path = dir.filePath("pass.txt");
    Append(path, log);
    Window w;
    w.Open(path);
    if (change == 1) w.Action("WriteTLMFile")->trigger();
    if (change == 2) {
      QVERIFY(QFile::rename(path, dir.filePath("old.txt")));
      Append(path, log);
    }
    w.Action("FollowLog")->trigger();
    QVERIFY(w.Action("FollowLog")->isChecked());
    QCOMPARE(w.form->Following(), why.isEmpty());
    if (!why.isEmpty()) {
      QCOMPARE(w.Text("Text4"), path + QStringLiteral(" \u2014 cannot follow: ") + why);
      return;
    }
    QCOMPARE(w.Text("Text4"), path + kFollowing);
    Append(path, Frame(2, 120));
    w.form->LookAtFollowedLog();
    QCOMPARE(w.Find<QComboBox>("Combo1")->count(), 2);
    QCOMPARE(ReadAll(dir.filePath("pass.tlm")), FullRunOver(log + Frame(2, 120)).first);
  }

  void withTheSwitchOffARunEndsAsAlways() {
    QTemporaryDir dir;
    const QString log = dir.filePath("pass.txt");
    Append(log, Frame(1, 125) + "VESK T#002,1,1,1,1,1,1");
    Window w;
    w.Open(log);
    QVERIFY(!w.form->Following());
    QVERIFY(!LogOpen(log));
    QCOMPARE(w.Find<QComboBox>("Combo1")->count(), 2);
    QCOMPARE(w.Find<QComboBox>("Combo1")->currentIndex(), 0);
    QCOMPARE(w.Text("Text4"), log);
  }
};

}  // namespace vesk::ui

QTEST_MAIN(vesk::ui::FollowTest)
#include "follow_test.moc"
