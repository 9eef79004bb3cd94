// The main window as an operator uses it: a counter that never shows a cut-off number, a
// status line that keeps its reasons, the progress of a long run, the frame selector's list,
// the keys, and where the open dialog starts.
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QListView>
#include <QPushButton>

#include <string>
#include <vector>

#include "tests/ui/ui_test_support.h"
#include "ui/look/controls.h"
#include "ui/small_windows/form2.h"

namespace vesk::ui {

using test::Window;
using test::WriteLog;

namespace {

// `n` frames, numbered on from 0.
std::vector<std::string> Frames(int n) {
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    char seq[4];
    std::snprintf(seq, sizeof seq, "%03d", i % 1000);
    lines.push_back(std::string("VESK>APRS:T#") + seq + ",125,040,030,010,100,10100000");
  }
  return lines;
}

// The rightmost pixel column of `box` that holds text, drawn darker than its background.
int RightmostInk(QWidget* box) {
  const QImage image = box->grab().toImage();
  const QColor background = box->palette().color(QPalette::Base);
  for (int x = image.width() - 1; x >= 0; --x) {
    for (int y = 0; y < image.height(); ++y) {
      if (qGray(image.pixel(x, y)) < qGray(background.rgb()) - 60) return x;
    }
  }
  return -1;
}

// Records what a box showed each time it was painted.
class PaintRecorder : public QObject {
 public:
  explicit PaintRecorder(FittedTextBox* box) : box_(box) { box->installEventFilter(this); }
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint) shown << box_->ShownText();
    return false;
  }
  QStringList shown;

 private:
  FittedTextBox* box_;
};

// A clock that moves on by `step` milliseconds each time it is read.
class SteppingClock : public Clock {
 public:
  qint64 Milliseconds() override { return now += step; }
  qint64 now = 0;
  qint64 step = 0;
};

}  // namespace

class WindowUseTest : public QObject {
  Q_OBJECT

 private slots:
  // The counter is 57 px wide: "#20000/20000" used to be cut to "#20000/2".
  void counterNeverShowsACutOffNumber() {
    QTemporaryDir dir;
    Window w;
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    auto* counter = w.Find<FittedTextBox>("Text2");
    const QFont designed = counter->font();

    w.Open(WriteLog(dir, "pass.txt", Frames(52)));
    QCOMPARE(counter->text(), QStringLiteral("#1/52"));
    QCOMPARE(counter->ShownText(), counter->text());
    QCOMPARE(counter->ShownFont(), designed);
    QVERIFY(counter->toolTip().isEmpty());

    w.Open(WriteLog(dir, "long.txt", Frames(20000)));
    w.form->SelectFrameEntry(19999);
    QCOMPARE(counter->text(), QStringLiteral("#20000/20000"));
    QCOMPARE(counter->toolTip(), counter->text());
    // Drawn whole in a smaller size that still reads, ending well inside the box.
    QCOMPARE(counter->ShownText(), counter->text());
    QVERIFY(counter->ShownFont().pointSizeF() < designed.pointSizeF());
    QVERIFY(counter->ShownFont().pointSizeF() >= 6);
    QVERIFY(RightmostInk(counter) < counter->width() - 2);
  }

  void textTooLongEvenWhenSmallIsCutVisibly() {
    FittedTextBox box;
    box.resize(57, 19);
    box.setFrame(false);
    box.SetShrinkFloor(6);
    box.SetFittedText(QStringLiteral("#123456789/987654321"));
    QVERIFY(box.ShownText().endsWith(u'\u2026'));
    QCOMPARE(box.ShownFont().pointSizeF(), 6.0);
    QCOMPARE(box.toolTip(), box.text());
  }

  // "…pass.tlm: Permission denied; …pass.raw: Permission de…" lost its reasons: now the
  // middle of each path goes first.
  void statusLineKeepsTheReasons() {
    QTemporaryDir dir;
    const QString deep = QStringLiteral("a-rather-long-folder-name-for-the-logs-of-one-pass/") +
                         QStringLiteral("another-long-folder-name-below-it/third");
    QVERIFY(QDir(dir.path()).mkpath(deep));
    const QString log = WriteLog(dir, deep + "/pass.txt", Frames(3));
    QVERIFY(QDir(dir.path()).mkdir(deep + "/pass.tlm"));
    QVERIFY(QDir(dir.path()).mkdir(deep + "/pass.raw"));
    Window w;
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    w.Open(log);
    auto* status = w.Find<FittedTextBox>("Text4");
    const QString folder = QFileInfo(log).absolutePath();
    QCOMPARE(status->text(),
             folder + "/pass.tlm: Is a directory; " + folder + "/pass.raw: Is a directory");
    QCOMPARE(status->toolTip(), status->text());
    const QString shown = status->ShownText();
    QVERIFY2(shown.contains(QStringLiteral("pass.tlm: Is a directory; ")), qPrintable(shown));
    QVERIFY2(shown.endsWith(QStringLiteral("pass.raw: Is a directory")), qPrintable(shown));
    QCOMPARE(shown.count(u'\u2026'), 2);
    QVERIFY(QFontMetricsF(status->ShownFont()).horizontalAdvance(shown) <= status->width());
  }

  // A long run tells how far it is, painted directly, at most every 100 ms, and no window
  // event runs meanwhile; a short one shows nothing; the end reads as it always does.
  void longRunShowsItsProgress() {
    QTemporaryDir dir;
    const QString log = WriteLog(dir, "pass.txt", Frames(40000));  // about 30 reads
    for (const qint64 step : {qint64{0}, qint64{40}}) {
      SteppingClock clock;
      clock.step = step;
      Window w('.', &clock);
      w.form->show();
      QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
      PaintRecorder painted(w.Find<FittedTextBox>("Text4"));
      int pumpsDuringTheRun = -1;
      w.events.before = [&] {
        if (pumpsDuringTheRun < 0) pumpsDuringTheRun = w.events.calls - 1;
      };
      w.Open(log);
      const QStringList progress = painted.shown.filter(QStringLiteral(" %"));
      if (step == 0) {
        QVERIFY(progress.isEmpty());
      } else {
        QVERIFY(progress.size() >= 3);
        QCOMPARE(progress.first().left(log.size()), log.left(log.size()));
        QVERIFY(progress.first().startsWith(log + QStringLiteral(" \u2014 ")));
        QVERIFY(progress.last().endsWith(QStringLiteral(" %")));
        QCOMPARE(pumpsDuringTheRun, 0);
      }
      QCOMPARE(w.Text("Text4"), log);
    }
  }

  // The frame selector drops down a list of about a dozen rows, not the screen's height.
  void frameSelectorListHasAUsualHeight() {
    QTemporaryDir dir;
    Window w;
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    w.Open(WriteLog(dir, "pass.txt", Frames(52)));
    auto* combo = w.Find<QComboBox>("Combo1");
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    QTRY_VERIFY(view->isVisible());
    const int rows = view->viewport()->height() / view->sizeHintForRow(0);
    QVERIFY2(rows >= 10 && rows <= 16, qPrintable(QString::number(rows)));
    combo->hidePopup();
  }

  void shortcutsOpenAndExit() {
    Window w;
    w.form->show();
    w.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    QTest::keyClick(w.form.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(w.dialog.shown.size(), std::size_t{1});
    QTest::keyClick(w.form.get(), Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(w.end.calls, 1);
  }

  // The dialog starts in the current folder, then in the folder of the log opened last.
  void openDialogStartsWhereTheLastLogWas() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("logs"));
    Window w;
    w.Open(WriteLog(dir, "logs/pass.txt", Frames(1)));
    w.Open(QString());  // cancelled: the folder stays
    w.Open(QString());
    QCOMPARE(w.dialog.shown[0].InitDir, QDir::currentPath());
    QCOMPARE(w.dialog.shown[1].InitDir, QDir(dir.path()).filePath("logs"));
    QCOMPARE(w.dialog.shown[2].InitDir, QDir(dir.path()).filePath("logs"));
    QCOMPARE(w.dialog.shown[1].FileName, QString());
  }

  void infoWindowClosesWithReturnAndEscape_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
  }
  void infoWindowClosesWithReturnAndEscape() {
    QFETCH(int, key);
    test::FakeShell shell;
    ShowForm2(shell);
    QPointer<QWidget> form = OpenForm2();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    QTest::keyClick(form->findChild<QPushButton*>("Command1"), static_cast<Qt::Key>(key));
    QTRY_VERIFY(!form);
  }
};

}  // namespace vesk::ui

QTEST_MAIN(vesk::ui::WindowUseTest)
#include "window_use_test.moc"
