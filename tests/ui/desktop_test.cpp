// The program at home on the desktop: a log named on the command line or dropped on the window
// is opened as the open command opens the dialog's choice; --help, --version and usage errors
// answer on the terminal without a window; the lamps and controls can be read without colour
// and by a screen reader.
#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include "core/version.h"
#include "tests/live/frames.h"
#include "tests/ui/ui_test_support.h"
#include "ui/look/controls.h"

namespace vesk::ui {

using test::ReadAll;
using test::ThreeFrames;
using test::Window;
using test::WriteLog;

namespace {

enum class Display { kOffscreen, kNone };

// The built window program with `arguments`, offscreen or without any display at all.
const QString kUsage = QStringLiteral(
    "Usage: vesk-decoder [options] [LOG] | --kiss ADDRESS [--baud N] LOG | --aprs-is ADDRESS "
    "--call CALL [--filter FILTER] LOG | --save-chart N FILE LOG");

struct Program {
  explicit Program(const QStringList& arguments, Display display = Display::kOffscreen) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (display == Display::kOffscreen) {
      env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
      for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        env.remove(QString::fromLatin1(name));
      }
    }
    // The settings file and the data of a home of its own.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
      env.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    }
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VESK_DECODER_PATH), arguments);
  }
  ~Program() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished();
    }
  }
  test::SettingsHome home;
  QProcess process;
};

// Drags `urls` over the window and drops them; whether the window took the drop.
bool Drop(Window& w, const QList<QUrl>& urls) {
  QMimeData mime;
  mime.setUrls(urls);
  const QPoint at(300, 300);
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w.form.get(), &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w.form.get(), &drop);
  return drop.isAccepted();
}

void Walk(QAccessibleInterface* node, QList<QAccessibleInterface*>& all) {
  if (node == nullptr) return;
  all << node;
  for (int i = 0; i < node->childCount(); ++i) Walk(node->child(i), all);
}

}  // namespace

class DesktopTest : public QObject {
  Q_OBJECT

 private slots:
  void logNamedOnTheCommandLineIsOpened() {
    QTemporaryDir dir;
    const QString log = WriteLog(dir, "pass.txt", ThreeFrames());
    Program program({log});
    QVERIFY(program.process.waitForStarted());
    // The run has taken place once the RAW copy holds every tagged line.
    QTRY_COMPARE_WITH_TIMEOUT(ReadAll(dir.filePath("pass.raw")).count('\n'), 4, 20000);
    QTRY_VERIFY(ReadAll(dir.filePath("pass.tlm")).contains("T#007,"));
    QCOMPARE(program.process.state(), QProcess::Running);  // the window stays open
  }

  // --kiss listens at once: a packet the TNC sends becomes a line of the LOG, decoded into the
  // side files, with no dialog. A loopback server of the test stands in for the TNC.
  void kissOnTheCommandLineListensAtOnce() {
    QTcpServer tnc;
    QVERIFY(tnc.listen(QHostAddress::LocalHost));
    QTemporaryDir dir;
    const QString log = dir.filePath("vesk.txt");
    Program program({"--kiss", QStringLiteral("127.0.0.1:%1").arg(tnc.serverPort()), log});
    QVERIFY(program.process.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(tnc.hasPendingConnections(), 20000);
    QTcpSocket* link = tnc.nextPendingConnection();
    const std::string frame =
        KissFrame(Ax25Frame({"APRS", "VESK-1"}, "T#005,125,040,030,010,100,10100000"));
    link->write(frame.data(), static_cast<qint64>(frame.size()));
    QTRY_VERIFY_WITH_TIMEOUT(
        ReadAll(log).endsWith(" VESK-1>APRS:T#005,125,040,030,010,100,10100000\r\n"), 20000);
    QTRY_VERIFY(ReadAll(dir.filePath("vesk.raw")).contains("T#005,"));
    QCOMPARE(program.process.state(), QProcess::Running);
  }

  // --aprs-is listens at once: it logs in receive-only to the server (a local one of the test),
  // and a packet the server sends becomes a line of the LOG, decoded into the side files.
  void aprsIsOnTheCommandLineListensAtOnce() {
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QTemporaryDir dir;
    const QString log = dir.filePath("vesk.txt");
    Program program({"--aprs-is", QStringLiteral("127.0.0.1:%1").arg(server.serverPort()), "--call",
                     "N0TEST-3", "--filter", "b/VESK* t/t", log});
    QVERIFY(program.process.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 20000);
    QTcpSocket* link = server.nextPendingConnection();
    link->write("# test server\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(link->canReadLine(), 20000);
    QCOMPARE(link->readLine(), QByteArray("user N0TEST-3 pass -1 vers vesk-decoder ") +
                                   vesk::version::kNumber + " filter b/VESK* t/t\r\n");
    link->write(
        "# logresp N0TEST-3 unverified, server T2TEST\r\n"
        "VESK-1>APRS,qAO,DL1ABC:T#005,125,040,030,010,100,10100000\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(
        ReadAll(log).endsWith(" VESK-1>APRS,qAO,DL1ABC:T#005,125,040,030,010,100,10100000\r\n"),
        20000);
    QTRY_VERIFY(ReadAll(dir.filePath("vesk.raw")).contains("T#005,"));
    QCOMPARE(program.process.state(), QProcess::Running);
    QVERIFY(!link->waitForReadyRead(100));  // nothing but the login, ever
  }

  void commandLineAnswersWithoutAWindow_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << kUsage << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "vesk-decoder 1.2 beta"
                               << "";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << ""
                                    << "vesk-decoder: Unknown option 'bogus'.";
    QTest::newRow("two logs") << QStringList{"a.txt", "b.txt"} << 2 << ""
                              << "vesk-decoder: only one LOG can be opened";
    // Qt's own options are left to Qt; what else is unknown is answered before Qt would need a
    // display.
    QTest::newRow("Qt's option, then an unknown one")
        << QStringList{"-platform", "offscreen", "--bogus"} << 2 << ""
        << "vesk-decoder: Unknown option 'bogus'.";
    QTest::newRow("Qt's options and --help")
        << QStringList{"-style=Fusion", "--reverse", "-style", "Fusion", "--help"} << 0 << kUsage
        << "";
    QTest::newRow("Qt's option without its value")
        << QStringList{"-platform"} << 2 << ""
        << "vesk-decoder: Missing value after '-platform'.";
    QTest::newRow("--kiss without a LOG") << QStringList{"--kiss", "localhost:8001"} << 2 << ""
                                          << "vesk-decoder: --kiss takes one LOG, which it writes";
    QTest::newRow("--kiss to a port out of range")
        << QStringList{"--kiss", "localhost:0", "vesk.txt"} << 2 << ""
        << "";
    QTest::newRow("--baud with a TCP port")
        << QStringList{"--kiss", "localhost:8001", "--baud", "9600", "vesk.txt"} << 2 << ""
        << "vesk-decoder: --baud is for a serial device, not for localhost:8001";
    QTest::newRow("--baud alone") << QStringList{"--baud", "9600", "vesk.txt"} << 2 << ""
                                  << "vesk-decoder: --baud goes with --kiss";
    QTest::newRow("--aprs-is without a call")
        << QStringList{"--aprs-is", "rotate.aprs2.net", "vesk.txt"} << 2 << ""
        << "vesk-decoder: --aprs-is needs --call with your own call";
    QTest::newRow("--aprs-is with --kiss")
        << QStringList{"--aprs-is", "localhost",      "--call",  "DL1ABC",
                       "--kiss",    "localhost:8001", "vesk.txt"}
        << 2 << ""
        << "vesk-decoder: --aprs-is takes neither --kiss nor --baud";
    QTest::newRow("--aprs-is without a LOG")
        << QStringList{"--aprs-is", "localhost", "--call", "DL1ABC"} << 2 << ""
        << "vesk-decoder: --aprs-is takes one LOG, which it writes";
    QTest::newRow("--aprs-is with a call too long")
        << QStringList{"--aprs-is", "localhost", "--call", "DL1ABCD-10", "vesk.txt"} << 2 << ""
        << "vesk-decoder: not a call: \"DL1ABCD-10\" (letters and digits with an optional -SSID, "
           "at most 9 characters)";
    QTest::newRow("--call alone") << QStringList{"--call", "DL1ABC", "vesk.txt"} << 2 << ""
                                  << "vesk-decoder: --call goes with --aprs-is";
    QTest::newRow("--save-chart of channel 6")
        << QStringList{"--save-chart", "6", "c.png", "pass.txt"} << 2 << ""
        << "vesk-decoder: the channel of --save-chart is one of 1 to 5";
    QTest::newRow("--save-chart as a JPEG")
        << QStringList{"--save-chart", "1", "c.jpg", "pass.txt"} << 2 << ""
        << "vesk-decoder: the chart is saved as a .png or an .svg file";
    QTest::newRow("--save-chart without its LOG")
        << QStringList{"--save-chart", "1", "c.png"} << 2 << ""
        << "vesk-decoder: --save-chart takes a FILE and a LOG";
  }

  // The chart is drawn offscreen: no display is needed, the picture is twice the group's size.
  void saveChartWritesThePictureWithoutADisplay() {
    QTemporaryDir dir;
    const QString log = test::WriteLog(dir, "pass.txt", test::ThreeFrames());
    const QString picture = dir.filePath("pass-channel2.png");
    Program saved({"--save-chart", "2", picture, log}, Display::kNone);
    QVERIFY(saved.process.waitForFinished(20000));
    QCOMPARE(saved.process.exitCode(), 0);
    const QImage image(picture);
    QVERIFY(image.width() >= 1234 && image.height() >= 530);
    QVERIFY(!QFile::exists(dir.filePath("pass.tlm")));  // this mode only draws
    QVERIFY(!QFile::exists(dir.filePath("pass.raw")));

    const QString none = test::WriteLog(dir, "none.txt", {"VESK beacon"});
    Program empty({"--save-chart", "1", dir.filePath("none.svg"), none}, Display::kNone);
    QVERIFY(empty.process.waitForFinished(20000));
    QCOMPARE(empty.process.exitCode(), 1);
    QVERIFY(QString::fromLocal8Bit(empty.process.readAllStandardError())
                .contains(none + QStringLiteral(": no VESK frames found")));
    QVERIFY(!QFile::exists(dir.filePath("none.svg")));

    Program unwritable({"--save-chart", "1", dir.filePath("no/such/c.png"), log}, Display::kNone);
    QVERIFY(unwritable.process.waitForFinished(20000));
    QCOMPARE(unwritable.process.exitCode(), 1);
  }
  void commandLineAnswersWithoutAWindow() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    Program program(arguments, Display::kNone);
    // It ends by itself: no window waits for the user, and no display is needed.
    QVERIFY(program.process.waitForFinished(20000));
    QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.process.exitCode(), status);
    const QString stdOut = QString::fromLocal8Bit(program.process.readAllStandardOutput());
    const QString stdErr = QString::fromLocal8Bit(program.process.readAllStandardError());
    QCOMPARE(stdOut.section(u'\n', 0, 0), out);
    if (!err.isEmpty()) {
      QCOMPARE(stdErr.section(u'\n', 0, 0), err);
      QVERIFY(stdErr.contains(kUsage));
    }
  }

  void droppedFileIsOpened() {
    QTemporaryDir dir;
    const QString log = WriteLog(dir, "pass.txt", ThreeFrames());
    Window w;
    QVERIFY(Drop(w, {QUrl::fromLocalFile(log)}));
    QTRY_COMPARE(w.Find<QComboBox>("Combo1")->count(), 3);
    QCOMPARE(w.session.SelectedPath, log.toStdString());
    QCOMPARE(w.Text("Text4"), log);
    QVERIFY(ReadAll(dir.filePath("pass.raw")).startsWith("10:00:01 VESK"));
    QVERIFY(w.dialog.shown.empty());
  }

  // A drop anywhere on the window reaches it: no control takes it on the way.
  void noControlTakesTheDropFirst() {
    Window w;
    for (const QWidget* control : w.form->findChildren<QWidget*>()) {
      QVERIFY2(!control->acceptDrops(),
               qPrintable(control->objectName() + u' ' + control->metaObject()->className()));
    }
    QVERIFY(w.form->acceptDrops());
  }

  void severalDroppedFilesOpenTheFirst() {
    QTemporaryDir dir;
    const QString first = WriteLog(dir, "a.txt", ThreeFrames());
    const QString second = WriteLog(dir, "b.txt", {"VESK T#001,1,1,1,1,1,1"});
    const QString third = WriteLog(dir, "c.txt", {});
    Window w;
    QVERIFY(Drop(
        w, {QUrl::fromLocalFile(first), QUrl::fromLocalFile(second), QUrl::fromLocalFile(third)}));
    QTRY_COMPARE(w.Find<QComboBox>("Combo1")->count(), 3);
    QCOMPARE(
        w.Text("Text4"),
        first + QStringLiteral(" \u2014 2 more files dropped, only one log is opened at a time"));
    QVERIFY(!QFile::exists(dir.filePath("b.raw")));
  }

  void foldersAndAddressesAreRefused() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("logs"));
    const QString log = WriteLog(dir, "pass.txt", ThreeFrames());
    Window w;
    QVERIFY(!Drop(w, {QUrl::fromLocalFile(dir.filePath("logs"))}));
    QVERIFY(!Drop(w, {QUrl(QStringLiteral("https://vesk.example.org/pass.txt"))}));
    QVERIFY(!Drop(w, {QUrl::fromLocalFile(log), QUrl::fromLocalFile(dir.filePath("logs"))}));
    QCoreApplication::processEvents();
    QCOMPARE(w.Find<QComboBox>("Combo1")->count(), 0);
    QVERIFY(!QFile::exists(dir.filePath("pass.raw")));
  }

  // Every bit can be read without telling red from green: pointing at a lamp says its value.
  void lampsSayTheirBitInWords() {
    QTemporaryDir dir;
    Window w;
    QCOMPARE(w.Find<Shape>("Shape3")->accessibleName(), QStringLiteral("status bit 3"));
    w.Open(WriteLog(dir, "pass.txt", {"VESK T#001,125,040,030,010,100,1010000"}));
    const QStringList expected = {
        "status bit 1: 1, green: no input current from solar panel, current is out of the "
        "battery",
        "status bit 2: 0, red",
        "status bit 3: 1, green: Connected / TextSpeak active",
        "status bit 4: 0, red",
        "status bit 5: 0, red",
        "status bit 6: 0, red",
        "status bit 7: 0, red",
        "status bit 8: missing, green",
    };
    for (int k = 1; k <= 8; ++k) {
      const auto* lamp = w.Find<Shape>(QStringLiteral("Shape%1").arg(k));
      QCOMPARE(lamp->toolTip(), expected[k - 1]);
      QCOMPARE(lamp->accessibleName() + QStringLiteral(", ") + lamp->accessibleDescription(),
               expected[k - 1]);
    }
  }

  // A screen reader finds a name a person understands on every control that takes the focus,
  // and no two alike.
  void everyFocusableControlHasItsOwnName() {
    Window w;
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    QList<QAccessibleInterface*> all;
    Walk(QAccessible::queryAccessibleInterface(w.form.get()), all);
    QSet<QString> names;
    int focusable = 0;
    for (QAccessibleInterface* node : all) {
      auto* widget = qobject_cast<QWidget*>(node->object());
      // A part that hands its focus on (a scroll area's viewport) is read as its whole.
      if (widget == nullptr || widget->focusPolicy() == Qt::NoFocus || !widget->isVisible() ||
          widget->focusProxy() != nullptr) {
        continue;
      }
      ++focusable;
      const QString name = node->text(QAccessible::Name);
      QVERIFY2(!name.isEmpty(), widget->metaObject()->className());
      QVERIFY2(!names.contains(name), qPrintable(name));
      names << name;
    }
    QVERIFY(focusable >= 20);
    QCOMPARE(w.Find("Text1(0)")->accessibleName(), QStringLiteral("Bus Voltage, volts"));
    QCOMPARE(w.Find("Text1(4)")->accessibleName(), QStringLiteral("TX Temp, degrees Celsius"));
    QCOMPARE(w.Find("Text1(0)")->objectName(), QStringLiteral("Text1(0)"));
  }
};

}  // namespace vesk::ui

QTEST_MAIN(vesk::ui::DesktopTest)
#include "desktop_test.moc"
