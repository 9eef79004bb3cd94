// The main window: layout, start-up state, the open command and its dialog, the switches, the
// answers to a run's notifications, the status line's problems, Exit and Info.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "tests/ui/ui_test_support.h"
#include "ui/chart/channel_chart.h"
#include "ui/chart/chart_widget.h"
#include "ui/look/controls.h"
#include "ui/look/twips_colours_fonts.h"
#include "ui/pane/log_pane.h"
#include "ui/small_windows/form2.h"

namespace vesk::ui {

using test::ReadAll;
using test::ThreeFrames;
using test::Window;
using test::WriteLog;

// Drives the main window the way a user does, through menu actions, key presses, mouse clicks and
// queued answers to the file dialog, then reads the result back from controls looked up by object
// name. Qt Test runs the private slots by itself, and a slot ending in _data feeds rows to the
// slot of the same name. Each test builds its own Window and, where it needs files, its own
// temporary folder, so no state passes between tests and their order does not matter. The Window's
// dialog, pointer and end members record what the form asked of them, which lets tests check calls
// that leave no trace in a control.
class Form1Test : public QObject {
  Q_OBJECT

 private slots:
  void layoutMatchesTheTable_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    // The name serves as the row's tag in the test output and as the object name that is looked
    // up. The QRect only carries four numbers in twips; it is not a pixel rectangle until
    // TwipsRect converts it.
    auto row = [](const QString& name, int left, int top, int width, int height) {
      QTest::newRow(name.toLatin1().constData()) << name << QRect(left, top, width, height);
    };
    row("Text3(0)", 120, 120, 4095, 285);
    row("Text3(1)", 4320, 120, 3015, 285);
    row("Combo1", 7440, 120, 1215, 315);
    row("Text2", 8760, 120, 855, 285);
    row("Line1", 0, 0, 9615, 15);
    row("Line2", 120, 480, 9495, 15);
    row("Frame2", 120, 480, 9495, 2295);
    // The five channel rows are 240 twips apart, so the tops run from 600 to 1560. The Text1 boxes
    // are 285 high and therefore overlap the next row by 45 twips: the first spans 600 to 885 and
    // the second starts at 840.
    for (int i = 0; i < 5; ++i) {
      const int top = 600 + 240 * i;
      row(QStringLiteral("Option1(%1)").arg(i), 120, top, 255, 255);
      row(QStringLiteral("Label1(%1)").arg(i), 480, top, 1455, 255);
      row(QStringLiteral("Text1(%1)").arg(i), 1920, top, 735, 285);
      row(QStringLiteral("Label2(%1)").arg(i), 2760, top, 375, 255);
    }
    row("Text6", 3480, 240, 5775, 285);
    row("Frame3", 3480, 600, 3015, 1215);
    // The lamps count from 1, hence k - 1: Shape1 starts at 120 and Shape8 at 2640. With a width
    // of 255 the last one ends at 2895, inside the 3015 of Frame3.
    for (int k = 1; k <= 8; ++k)
      row(QStringLiteral("Shape%1").arg(k), 120 + 360 * (k - 1), 360, 255, 615);
    row("Text5", 3480, 1920, 5775, 285);
    row("Image1", 7560, 360, 1800, 1575);
    row("Frame1", 120, 2880, 9495, 4335);
    row("MSChart1", 120, 240, 9255, 3975);
    row("RichTextBox1", 120, 7320, 8055, 735);
    row("CommandExit", 8520, 7440, 1095, 495);
    row("Text4", 120, 8160, 8295, 285);
  }
  // Positions inside a group box are relative to it, as QWidget geometry is to its parent.
  void layoutMatchesTheTable() {
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    Window w;
    QWidget* control = w.Find(name);
    // A failed check leaves the function, so a missing control is reported by name and the null
    // pointer is never used below.
    QVERIFY2(control, qPrintable(name));
    QCOMPARE(control->geometry(), TwipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
  }

  void windowIsFixedWithItsMenusAndTabOrder() {
    Window w;
    QCOMPARE(w.form->windowTitle(), QStringLiteral("VESK Telemetry Decoder"));
    // The size is taken from the central widget because the form itself also holds the menu bar,
    // whose height depends on the style.
    QCOMPARE(w.form->centralWidget()->size(), QSize(648, 568));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(w.form->minimumSize(), w.form->maximumSize());
    QVERIFY(!(w.form->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w.form->windowFlags() & Qt::WindowMinimizeButtonHint);

    // The layout's texts, with access keys ("&" marks the underlined letter).
    QStringList menus;
    for (QAction* action : w.form->menuBar()->actions()) menus << action->text();
    QCOMPARE(menus, QStringList({"&File", "&Settings", "&Info"}));
    QCOMPARE(w.Action("MenuTextFileOpen")->text(), QStringLiteral("&Open Text File"));
    QCOMPARE(w.Action("MenuFileExit")->text(), QStringLiteral("E&xit"));
    QCOMPARE(w.Action("WriteRawFile")->text(), QStringLiteral("Write &RAW File"));
    QCOMPARE(w.Action("WriteTLMFile")->text(), QStringLiteral("Write &TLM File"));
    QCOMPARE(w.Action("FollowLog")->text(), QStringLiteral("&Follow Log"));
    // Info has no submenu: the entry in the menu bar is itself the command.
    QVERIFY(!w.Action("MnuInfo")->menu());
    QStringList settings;
    // Object names are compared here, not texts, so this pins which items the menu holds and their
    // order.
    for (QAction* item : w.Find<QMenu>("MnuSettings")->actions()) settings << item->objectName();
    QCOMPARE(settings,
             QStringList({"WriteRawFile", "WriteTLMFile", "FollowLog", "MenuSourceCall"}));
    QCOMPARE(w.Action("MenuTextFileOpen")->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    QCOMPARE(w.Action("MenuFileExit")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));

    // The focus chain, from the first control on, in the table's order, for the controls
    // that take the focus.
    QStringList order = {"Text3(0)",   "Option1(0)",   "Option1(1)", "Option1(2)", "Option1(3)",
                         "Option1(4)", "CommandExit",  "Frame1",     "Text2",      "MSChart1",
                         "Text4",      "RichTextBox1", "Text3(1)",   "Frame2",     "Text1(4)",
                         "Text1(3)",   "Text1(2)",     "Text1(1)",   "Text1(0)",   "Label1(4)",
                         "Label2(4)",  "Label1(3)",    "Label2(3)",  "Label1(2)",  "Label2(2)",
                         "Label1(1)",  "Label2(1)",    "Label2(0)",  "Label1(0)",  "Combo1",
                         "Frame3",     "Text5",        "Text6"};
    // Group boxes and labels stay in the list so that it can be held against the layout table, and
    // are dropped here by their focus policy. Find's result is used unchecked, so every name
    // listed must exist in the window.
    order.removeIf([&](const QString& name) { return w.Find(name)->focusPolicy() == Qt::NoFocus; });
    // Of the 33 names, 10 labels and 3 frames go, which leaves 20. Without this count, a control
    // that lost its focus policy would drop out of the list unnoticed and the walk below would
    // still pass.
    QCOMPARE(order.size(), 20);
    QWidget* widget = w.Find(order[0]);
    for (qsizetype i = 1; i < order.size(); ++i) {
      widget = widget->nextInFocusChain();
      // The chain also runs through helper widgets, such as the inner parts of a scroll area,
      // which are unnamed or not in the list, so they are skipped. The chain is a ring that
      // contains order[0], so this loop ends even when the order is wrong.
      while (widget->objectName().isEmpty() || !order.contains(widget->objectName())) {
        widget = widget->nextInFocusChain();
      }
      QCOMPARE(widget->objectName(), order[i]);
    }
  }

  // The keyboard alone reaches every control that takes the focus, in the layout's order:
  // the option buttons are one stop (the arrow keys move among them), and the chart and the
  // log pane are stops of their own.
  void tabWalksTheLayoutsOrder() {
    Window w;
    w.form->show();
    // Keyboard focus exists only in an active window; without this focusWidget() could return
    // null.
    QApplication::setActiveWindow(w.form.get());
    w.Find("Text3(0)")->setFocus();
    // There are 16 stops, the 20 focusable controls less the four option buttons reached by arrow
    // keys. The first name is repeated at the end to show that Tab wraps round.
    const QStringList order = {"Text3(0)", "Option1(0)",   "CommandExit", "Text2",    "MSChart1",
                               "Text4",    "RichTextBox1", "Text3(1)",    "Text1(4)", "Text1(3)",
                               "Text1(2)", "Text1(1)",     "Text1(0)",    "Combo1",   "Text5",
                               "Text6",    "Text3(0)"};
    QStringList walked;
    for (qsizetype i = 0; i < order.size(); ++i) {
      // The focus is noted before Tab is pressed, so the first entry comes from setFocus and the
      // other 16 from key presses.
      QWidget* focus = QApplication::focusWidget();
      QVERIFY(focus);
      walked << focus->objectName();
      QTest::keyClick(focus, Qt::Key_Tab);
    }
    QCOMPARE(walked, order);
  }

  void startUpState() {
    Window w;
    // The names are padded with spaces to 19 characters, and the spaces count in the comparison.
    // The TLM report shows the same padding, which puts each value in the same column.
    const char* names[] = {"Bus Voltage        ", "Solar Current      ", "Battery Current    ",
                           "Load Current       ", "TX Temp            "};
    const QString units[] = {"V", "mA", "mA", "mA", QStringLiteral("\u00B0C")};
    for (int i = 0; i < 5; ++i) {
      QCOMPARE(w.Find<QLabel>(QStringLiteral("Label1(%1)").arg(i))->text(),
               QString::fromLatin1(names[i]));
      QCOMPARE(w.Find<QLabel>(QStringLiteral("Label2(%1)").arg(i))->text(), units[i]);
      QCOMPARE(w.Text(QStringLiteral("Text1(%1)").arg(i)), QString());
      QVERIFY(!w.Find<QRadioButton>(QStringLiteral("Option1(%1)").arg(i))->isChecked());
    }
    for (const char* box : {"Text3(0)", "Text3(1)", "Text2", "Text4", "Text5", "Text6"}) {
      QCOMPARE(w.Text(box), QString());
    }
    // What the satellite sent cannot be typed over: the boxes show, they take no input, and
    // they keep their place in the Tab order.
    for (const char* box : {"Text1(0)", "Text3(0)", "Text5", "Text6"}) {
      QVERIFY2(w.Find<QLineEdit>(box)->isReadOnly(), box);
      QVERIFY2(w.Find(box)->focusPolicy() != Qt::NoFocus, box);
    }
    QCOMPARE(w.Find<QComboBox>("Combo1")->count(), 0);
    QCOMPARE(w.Find<QGroupBox>("Frame1")->title(), QString());
    QCOMPARE(w.Find<QGroupBox>("Frame2")->title(), QStringLiteral("Telemetry"));
    QCOMPARE(w.Find<QGroupBox>("Frame3")->title(), QStringLiteral("status bits"));
    // Black is neither of the two lamp colours, so a lamp that no frame has set yet can be told
    // from a red or green one.
    QCOMPARE(w.Find<Shape>("Shape1")->FillColor(), QColor(Qt::black));
    QCOMPARE(w.Find<QPushButton>("CommandExit")->text(), QStringLiteral("Exit"));
    QCOMPARE(w.Find<QRadioButton>("Option1(2)")->text(), QStringLiteral("Option1"));
    QCOMPARE(w.Find("MSChart1")->toolTip(), QStringLiteral("graphical value"));
    for (const char* item : {"WriteRawFile", "WriteTLMFile"}) {
      QVERIFY(w.Action(item)->isCheckable());
      QVERIFY(w.Action(item)->isChecked());
    }
    QVERIFY(w.Action("FollowLog")->isCheckable());
    QVERIFY(!w.Action("FollowLog")->isChecked());
    // The tick in the menu and the flag in the session are two separate states that have to agree
    // from the start.
    QVERIFY(w.session.WriteRawFile);
    QVERIFY(w.session.WriteTLMFile);
  }

  void openShowsTheLogAndWritesSideFiles() {
    QTemporaryDir dir;
    const QString log = WriteLog(dir, "pass.txt", ThreeFrames());
    Window w;
    w.Open(log);

    QCOMPARE(w.dialog.shown.size(), std::size_t{1});
    const OpenDialogSettings& settings = w.dialog.shown[0];
    QCOMPARE(settings.FileName, QString());
    QCOMPARE(settings.Filter, QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*"));
    QCOMPARE(settings.FilterIndex, 1);
    QCOMPARE(settings.Action, 1);

    QCOMPARE(w.session.SelectedPath, log.toStdString());
    QCOMPARE(w.Text("Text4"), log);
    QCOMPARE(w.Text("Text3(1)"), QStringLiteral("ASCII"));
    const auto* combo = w.Find<QComboBox>("Combo1");
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i) entries << combo->itemText(i);
    // The entries keep the order of the log and are not sorted by number, and the first one is
    // selected.
    QCOMPARE(entries, QStringList({"T#010", "T#003", "T#007"}));
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(w.pointer.changes, QStringList({"busy", "normal"}));

    // Every tagged line echoed in blue, each followed by a line feed; the caret after them.
    const auto* pane = w.Find<LogPane>("RichTextBox1");
    // lines[1] is left out of both the echo and the raw file. Four lines are echoed but only three
    // frames are listed, so being echoed does not make a line a frame.
    const std::vector<std::string>& lines = ThreeFrames();
    const QString echo = QString::fromStdString(lines[0] + "\n" + lines[2] + "\n" + lines[3] +
                                                "\n" + lines[4] + "\n");
    QCOMPARE(pane->toPlainText(), echo);
    QCOMPARE(pane->CaretPosition(), echo.size());
    for (qsizetype i = 0; i < echo.size(); ++i) QCOMPARE(pane->ColourAt(i), kBlue);

    const QByteArray tlm = ReadAll(dir.filePath("pass.tlm"));
    QVERIFY(tlm.startsWith("VESK Telemetry Decoder   "));
    // The first reading, 125, is reported as 12.5V. The report ends its lines with CR LF, whereas
    // the pane uses a bare line feed.
    QVERIFY(tlm.contains("T#010,125,040,030,010,100,10100000\r\nBus Voltage        12.5V\r\n"));
    QVERIFY(tlm.contains("T#007,"));
    // The whole file is compared: the raw file has no heading, only the echoed lines.
    QCOMPARE(ReadAll(dir.filePath("pass.raw")),
             QByteArray::fromStdString(lines[0] + "\r\n" + lines[2] + "\r\n" + lines[3] + "\r\n" +
                                       lines[4] + "\r\n"));
  }

  void cancelEmptiesStatusAndFirstTwoValuesOnly() {
    QTemporaryDir dir;
    Window w;
    w.Open(WriteLog(dir, "pass.txt", ThreeFrames()));
    const QString values[] = {w.Text("Text1(2)"), w.Text("Text1(3)"), w.Text("Text1(4)")};
    const QString counter = w.Text("Text2");
    const int rows = w.Find<ChartWidget>("MSChart1")->RowCount();
    // Makes sure there is a value to clear; otherwise the check for an empty box after the cancel
    // would prove nothing.
    QVERIFY(!w.Text("Text1(0)").isEmpty());

    w.Open(QString());  // the user cancels
    QCOMPARE(w.session.SelectedPath, std::string());
    QCOMPARE(w.Text("Text4"), QString());
    QCOMPARE(w.Text("Text1(0)"), QString());
    QCOMPARE(w.Text("Text1(1)"), QString());
    QCOMPARE(w.Text("Text1(2)"), values[0]);
    QCOMPARE(w.Text("Text1(3)"), values[1]);
    QCOMPARE(w.Text("Text1(4)"), values[2]);
    QCOMPARE(w.Text("Text2"), counter);
    QCOMPARE(w.Find<QComboBox>("Combo1")->count(), 3);
    // The first frame's status bits, 10100000, start with 1, which makes the first lamp green, and
    // the cancel leaves it so.
    QCOMPARE(w.Find<Shape>("Shape1")->FillColor(), FromBgr(kGreen));
    QCOMPARE(w.Find<ChartWidget>("MSChart1")->RowCount(), rows);
    // The two changes are the busy and normal of the first run.
    QCOMPARE(w.pointer.changes.size(), 2);  // no second run
    QCOMPARE(w.Find<QLabel>("Label1(0)")->text(), QStringLiteral("Bus Voltage        "));
  }

  void logWithoutFramesSaysSo() {
    QTemporaryDir dir;
    Window w;
    // The first two lines contain VESK and are echoed and kept in the raw file, yet neither yields
    // a frame. The third lacks VESK and turns up nowhere.
    w.Open(WriteLog(dir, "quiet.txt",
                    {"10:00 VESK>APRS:>VESK beacon", "10:01 VESK T#12,1,2,3,4,5,6", "other"}));
    QCOMPARE(w.Text("Text4"), QStringLiteral("no VESK frames found"));
    QCOMPARE(w.Find<QComboBox>("Combo1")->count(), 0);
    QCOMPARE(w.Find<LogPane>("RichTextBox1")->toPlainText(),
             QStringLiteral("10:00 VESK>APRS:>VESK beacon\n10:01 VESK T#12,1,2,3,4,5,6\n"));
    QCOMPARE(w.pointer.changes, QStringList({"busy", "normal"}));
    QCOMPARE(ReadAll(dir.filePath("quiet.raw")),
             QByteArray("10:00 VESK>APRS:>VESK beacon\r\n10:01 VESK T#12,1,2,3,4,5,6\r\n"));
  }

  void switchOffBeforeOpenLeavesThatFileAlone() {
    QTemporaryDir dir;
    const QString log = WriteLog(dir, "pass.txt", ThreeFrames());
    QFile old(dir.filePath("pass.tlm"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("earlier report");
    old.close();

    Window w;
    // trigger() on a checkable action flips its tick just as a click does.
    w.Action("WriteTLMFile")->trigger();
    QVERIFY(!w.Action("WriteTLMFile")->isChecked());
    QVERIFY(!w.session.WriteTLMFile);
    QVERIFY(w.session.WriteRawFile);
    w.Open(log);
    // The old content must survive whole: with the switch off the file is not even opened for
    // writing, which would empty it.
    QCOMPARE(ReadAll(dir.filePath("pass.tlm")), QByteArray("earlier report"));
    QVERIFY(ReadAll(dir.filePath("pass.raw")).startsWith("10:00:01 VESK"));

    w.Action("WriteTLMFile")->trigger();
    QVERIFY(w.Action("WriteTLMFile")->isChecked());
    QVERIFY(w.session.WriteTLMFile);
    w.Action("WriteRawFile")->trigger();
    QVERIFY(!w.session.WriteRawFile);
    QVERIFY(!w.Action("WriteRawFile")->isChecked());
  }

  // The user clicks into the pane between two runs: the second run's echoes go in there.
  void caretMovedBetweenRunsTakesTheNextEchoes() {
    QTemporaryDir dir;
    Window w;
    w.form->show();
    // The click below needs real positions on screen, so the window has to be laid out and exposed
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    w.Open(WriteLog(dir, "a.txt", {"VESK first", "VESK second"}));
    auto* pane = w.Find<LogPane>("RichTextBox1");
    // The first run leaves the caret at the end, so the pane may have scrolled; position 0 must be
    // in view to be clicked.
    pane->verticalScrollBar()->setValue(0);
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, pane->PointOf(0));
    const qsizetype caret = pane->CaretPosition();
    // A click on the first character may put the caret before or after it, so both 0 and 1 are
    // accepted and the checks below count from the actual caret.
    QVERIFY(caret <= 1);

    w.Open(WriteLog(dir, "b.txt", {"VESK third"}));
    const QString text = pane->toPlainText();
    QCOMPARE(text.mid(caret, 11), QStringLiteral("VESK third\n"));
    // The first run leaves 11 + 12 = 23 characters, line feeds included, and the second adds 11,
    // which makes 34.
    QCOMPARE(text.size(), 34);
    QCOMPARE(pane->CaretPosition(), caret + 11);
  }

  void markupInTheLogIsShownLiterally() {
    QTemporaryDir dir;
    const std::string line = "VESK <b>bold</b> &amp; T#<i>,125,040,030,010,100,101 <u>x</u>";
    Window w;
    w.Open(WriteLog(dir, "markup.txt", {line}));
    // Had the pane read the line as rich text, the tags would be missing from its plain text and
    // &amp; would have become a single character.
    QCOMPARE(w.Find<LogPane>("RichTextBox1")->toPlainText(), QString::fromStdString(line + "\n"));
    QCOMPARE(w.Text("Text3(0)"), QStringLiteral("T#<i>,125,040,030,010,100,101 <u>x</u>"));
    QCOMPARE(w.Find<QComboBox>("Combo1")->itemText(0), QStringLiteral("T#<i>"));
    auto* chart = w.Find<ChartWidget>("MSChart1");
    chart->Redraw();
    // value(0) returns an empty pair when there are no labels, so the comparison fails instead of
    // reading past the end.
    QCOMPARE(chart->AxisLabels().value(0).second, QStringLiteral("T#<i>"));
  }

  void problemsReplaceThePathInTheStatusLine() {
    QTemporaryDir dir;
    Window w;
    const QString missing = dir.filePath("missing.txt");
    w.Open(missing);
    QCOMPARE(w.Text("Text4"),
             missing + QStringLiteral(": cannot open the log: No such file or directory"));
    // The pointer never turned busy, so the run did not start.
    QVERIFY(w.pointer.changes.isEmpty());

    // A side file that cannot be written: the run still happens.
    const QString log = WriteLog(dir, "pass.txt", ThreeFrames());
    // A folder with the side file's name makes opening it for writing fail whatever rights the
    // user has, which removing write permission would not do for root.
    QVERIFY(QDir(dir.path()).mkdir("pass.tlm"));
    w.Open(log);
    QCOMPARE(w.Text("Text4"), dir.filePath("pass.tlm") + QStringLiteral(": Is a directory"));
    QCOMPARE(w.Find<QComboBox>("Combo1")->count(), 3);

    // Without frames the status line says so too.
    const QString quiet = WriteLog(dir, "quiet.txt", {"VESK beacon"});
    QVERIFY(QDir(dir.path()).mkdir("quiet.raw"));
    w.Open(quiet);
    QCOMPARE(w.Text("Text4"), QStringLiteral("no VESK frames found \u2014 ") +
                                  dir.filePath("quiet.raw") + QStringLiteral(": Is a directory"));

    // A log whose side file would be the log itself.
    const QString self = WriteLog(dir, "self.tlm", ThreeFrames());
    // The log already ends in .tlm, so its report would have the same path. The bytes are kept to
    // prove that the log was not overwritten.
    const QByteArray before = ReadAll(self);
    w.Open(self);
    QVERIFY(w.Text("Text4").startsWith(self + QStringLiteral(": is the log itself")));
    QCOMPARE(ReadAll(self), before);
  }

  void exitEndsTheProgramAtOnce() {
    Window w;
    QTest::mouseClick(w.Find<QPushButton>("CommandExit"), Qt::LeftButton);
    // The Window counts the request to end instead of ending the process, so the menu item can be
    // tried on the same form afterwards.
    QCOMPARE(w.end.calls, 1);
    w.Action("MenuFileExit")->trigger();
    QCOMPARE(w.end.calls, 2);
  }

  void infoShowsOneInformationWindow() {
    Window w;
    QVERIFY(!OpenForm2());
    w.Action("MnuInfo")->trigger();
    QWidget* info = OpenForm2();
    QVERIFY(info);
    QVERIFY(info->isVisible());
    // Without a parent it is a top-level window of its own, not a child of the main window.
    QVERIFY(!info->parentWidget());
    QCOMPARE(info->windowTitle(), QStringLiteral(" Info"));
    // Brought forward; the offscreen platform cannot raise a window and says so.
    if (QGuiApplication::platformName() == QStringLiteral("offscreen")) {
      // This must come before the trigger. It also demands the message: the test fails if the
      // warning does not appear.
      QTest::ignoreMessage(QtWarningMsg, "This plugin does not support raise()");
    }
    w.Action("MnuInfo")->trigger();
    QCOMPARE(OpenForm2(), info);
    info->close();
    // The window may be deleted only once events run after close() has returned, so the check is
    // repeated while events are processed. The info pointer must not be used from here on.
    QTRY_VERIFY(!OpenForm2());  // closing unloads it
  }
};

}  // namespace vesk::ui

// Supplies main() with a QApplication, which widgets need. The class is declared in a source file,
// so the moc output has to be included after it.
QTEST_MAIN(vesk::ui::Form1Test)
#include "form1_test.moc"
