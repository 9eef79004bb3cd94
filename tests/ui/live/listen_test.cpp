// Listening to a TNC in the window: the dialog, the status line while the link is up, down and
// back, the frames heard reaching the window as the LOG is written, and the end of listening.
// A loopback server in the test stands in for the TNC.
#include <sys/stat.h>

#include <cstdio>

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "live/reconnecting_stream.h"
#include "tests/live/frames.h"
#include "tests/ui/ui_test_support.h"
#include "ui/live/listen_dialog.h"
#include "ui/look/controls.h"

namespace vesk::ui {

using test::ReadAll;
using test::Window;

namespace {

// Packet(7) carries "T#007,125,040,030,010,100,10100000": the number is padded with zeros to three
// digits and the other values are the same in each packet, so a test tells its packets apart by
// the number alone. With VESK-1 as source and ARISS* in the path, it reads
// "VESK-1>APRS,ARISS*:T#007,..." in the LOG.
QByteArray Packet(int seq) {
  const std::string info = "T#" +
                           QStringLiteral("%1").arg(seq, 3, 10, QLatin1Char('0')).toStdString() +
                           ",125,040,030,010,100,10100000";
  const std::string frame = KissFrame(Ax25Frame({"APRS", "VESK-1", "ARISS*"}, info));
  // The size is given because a KISS frame is binary: its command byte for data is zero, and a
  // QByteArray built from the pointer alone would end there.
  return QByteArray(frame.data(), static_cast<qsizetype>(frame.size()));
}

// Answers the dialog with fixed settings, recording what it was shown with.
class FakeListenPrompt : public ListenPrompt {
 public:
  // The settings are recorded before the answer is returned, so a test can check what a second
  // opening of the dialog started from. No dialog is shown and the call returns at once.
  std::optional<ListenSettings> Ask(const ListenSettings& settings, FileDialog& /*dialog*/,
                                    const QString& folder, QWidget* /*owner*/) override {
    shown.push_back(settings);
    folders.push_back(folder);
    return answer;
  }
  // Empty until a test sets it, and then given for each call: triggering the menu entry twice
  // starts listening twice with the same settings.
  std::optional<ListenSettings> answer;
  std::vector<ListenSettings> shown;
  QStringList folders;
};

}  // namespace

// Each private slot runs as a test of its own and makes its own folder, fakes and, where it needs
// one, loopback server, so the tests share no state and can run singly.
class ListenTest : public QObject {
  Q_OBJECT

 private slots:
  void theDialogChecksWhatItIsGiven() {
    test::FakeDialog files;
    ListenDialog dialog(ListenSettings{}, files, QStringLiteral("/data"));
    auto* address = dialog.findChild<QLineEdit*>("TncAddress");
    auto* baud = dialog.findChild<QComboBox*>("Baud");
    QCOMPARE(address->text(), QStringLiteral("localhost:8001"));
    QCOMPARE(baud->currentText(), QStringLiteral("9600"));
    QVERIFY(!baud->isEnabled());  // a TCP port has no baud rate
    // The proposed LOG is named after the day in UTC, not local time, and lies in the folder
    // handed to the constructor.
    const QString day = QDateTime::currentDateTimeUtc().date().toString("yyyy-MM-dd");
    QCOMPARE(dialog.findChild<QLineEdit*>("ListenLog")->text(),
             QStringLiteral("/data/vesk-%1.txt").arg(day));
    address->setText(QStringLiteral("/dev/ttyUSB0"));
    // The baud box follows the text of the address as it changes; accept() has not been called
    // yet.
    QVERIFY(baud->isEnabled());

    QCOMPARE(baud->accessibleName(), QStringLiteral("Baud rate"));

    // The problem is the address field's description for a screen reader.
    auto* problem = dialog.findChild<QLabel*>("ListenProblem");
    address->setText(QStringLiteral("localhost:99999"));
    // The dialog is not shown here; accept() is called as its button would. A QDialog's result is
    // 0, the value of Rejected, from the start, so Rejected below means that accept() held the
    // dialog back. 99999 is beyond 65535, the highest TCP port.
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));  // still open
    QVERIFY(!problem->text().isEmpty());
    QCOMPARE(address->accessibleDescription(), problem->text());

    // A host without a port is the software modem's usual port.
    address->setText(QStringLiteral("localhost"));
    // Settings() gives the address as it was typed: the port left out is not filled in at this
    // point.
    QCOMPARE(dialog.Settings().address, QStringLiteral("localhost"));

    // A path that is no serial device is refused before the dialog closes.
    address->setText(QStringLiteral("/dev/null"));
    // /dev/null exists and can be opened, so only a check of what kind of device it is can refuse
    // it.
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(dialog.findChild<QLabel*>("ListenProblem")->text(),
             QStringLiteral("/dev/null: not a serial device"));

    // The answer has to be queued before the click, because the click asks the file dialog before
    // it returns.
    files.answers.push_back(QStringLiteral("/logs/pass.txt"));
    dialog.findChild<QPushButton*>("Browse")->click();
    QCOMPARE(files.shown.back().Action, 2);  // a save dialog: the LOG may not exist yet
    QCOMPARE(dialog.Settings().log, QStringLiteral("/logs/pass.txt"));
  }

  // A problem longer than the dialog is wide wraps, and the dialog grows to show all of it.
  void theDialogGrowsForALongProblem() {
    QTemporaryDir dir;
    test::FakeDialog files;
    ListenDialog dialog(ListenSettings{}, files, dir.path());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Taken only once the dialog is exposed and laid out with an empty problem line; a height read
    // earlier could differ for reasons other than the message.
    const int before = dialog.height();
    const QString deep =
        dir.filePath(QStringLiteral("a-folder-that-is-not-there/and-another-one-below-it/and-a-"
                                    "third-with-a-long-name/vesk-2026-12-24.txt"));
    auto* log = dialog.findChild<QLineEdit*>("ListenLog");
    log->setText(deep);
    dialog.accept();
    auto* problem = dialog.findChild<QLabel*>("ListenProblem");
    QCOMPARE(problem->text(), deep + QStringLiteral(": No such file or directory"));
    QCOMPARE(log->accessibleDescription(), problem->text());
    // The new height may come only with a later layout event, so it is waited for rather than read
    // at once.
    QTRY_VERIFY(dialog.height() > before);
    // Measures the text as wrapped to the label's present width, with 10000 as a height it will
    // not reach. Word wrap cannot break a piece that offers no break, and such a piece makes the
    // rectangle wider than the label; that is why the width is checked as well as the height.
    const QRect needed = problem->fontMetrics().boundingRect(
        QRect(0, 0, problem->contentsRect().width(), 10000), Qt::TextWordWrap, problem->text());
    QVERIFY2(needed.width() <= problem->contentsRect().width(), "cut off at the right");
    QVERIFY2(needed.height() <= problem->contentsRect().height(), "cut off at the bottom");
    // The label may be tall enough for its text and still reach below the dialog's edge, so its
    // position is checked too.
    QVERIFY(problem->geometry().bottom() < dialog.height());
  }

  void theDialogOffersTheNetworksServerWithItsOwnFields() {
    test::FakeDialog files;
    QTemporaryDir dir;
    ListenDialog dialog(ListenSettings{}, files, dir.path());
    // isVisible() is true only when the parents are shown as well; without this call the checks
    // for visible fields below would fail for either source.
    dialog.show();
    auto* tnc = dialog.findChild<QRadioButton*>("SourceTnc");
    auto* aprsIs = dialog.findChild<QRadioButton*>("SourceAprsIs");
    auto* server = dialog.findChild<QLineEdit*>("ServerAddress");
    auto* call = dialog.findChild<QLineEdit*>("Call");
    auto* filter = dialog.findChild<QLineEdit*>("Filter");
    auto* problem = dialog.findChild<QLabel*>("ListenProblem");
    QCOMPARE(tnc->text(), QStringLiteral("&TNC (KISS)"));
    QCOMPARE(aprsIs->text(), QStringLiteral("A&PRS-IS server"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Listen"));
    QVERIFY(tnc->isChecked());
    QVERIFY(dialog.findChild<QLineEdit*>("TncAddress")->isVisible());
    QVERIFY(!server->isVisible());

    aprsIs->click();
    QVERIFY(!dialog.findChild<QLineEdit*>("TncAddress")->isVisible());
    QVERIFY(server->isVisible() && call->isVisible() && filter->isVisible());
    QCOMPARE(server->text(), QStringLiteral("rotate.aprs2.net:14580"));
    QCOMPARE(filter->text(), QStringLiteral("b/VESK*"));
    QCOMPARE(call->text(), QString());  // no made-up call: the operator gives their own

    struct Wrong {
      const char* server;
      const char* call;
      const char* problem;
      QLineEdit* focus;
    };
    // Each row has one fault, so the message and the focus show which check refused it. In the
    // third row the server has no port, which is allowed, and the call's slash is the fault.
    const Wrong wrongs[] = {
        {"rotate.aprs2.net:14580", "", "not a call", call},
        {"rotate.aprs2.net:0", "DL1ABC", "not a port number", server},
        {"rotate.aprs2.net", "DL1ABC/P", "not a call", call},
    };
    for (const Wrong& wrong : wrongs) {
      server->setText(QString::fromLatin1(wrong.server));
      call->setText(QString::fromLatin1(wrong.call));
      dialog.accept();
      QCOMPARE(dialog.result(), int(QDialog::Rejected));
      QVERIFY2(problem->text().contains(QLatin1String(wrong.problem)), qPrintable(problem->text()));
      // focusWidget() asks for the focus within this dialog, which holds even when the window
      // system has not made the dialog the active window.
      QCOMPARE(dialog.focusWidget(), wrong.focus);
    }
    // The brackets keep the colons of the IPv6 address apart from the one before a port, which is
    // left out here. DL1ABC-10 in the next line has nine characters, the longest call allowed.
    server->setText(QStringLiteral("[::1]"));
    call->setText(QStringLiteral("DL1ABC-10"));
    filter->setText(QStringLiteral(" b/VESK* t/t "));
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const ListenSettings chosen = dialog.Settings();
    QVERIFY(chosen.source == ListenSettings::Source::kAprsIs);
    QCOMPARE(chosen.server, QStringLiteral("[::1]"));
    QCOMPARE(chosen.call, QStringLiteral("DL1ABC-10"));
    QCOMPARE(chosen.filter, QStringLiteral(" b/VESK* t/t "));  // passed on unchanged

    // Opened again with those settings, it starts on the server's fields.
    ListenDialog again(chosen, files, dir.path());
    QVERIFY(again.findChild<QRadioButton*>("SourceAprsIs")->isChecked());
    QCOMPARE(again.findChild<QLineEdit*>("Call")->text(), QStringLiteral("DL1ABC-10"));
  }

  // A LOG that cannot be listened into is told before the dialog closes; a FIFO would hang.
  void theDialogRefusesALogThatCannotBeWritten() {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo.txt"));
    // Opening a FIFO for writing waits until someone reads from it, so the dialog has to look at
    // the kind of file before it opens it. The result is checked so that the refusal below
    // concerns a real FIFO and not a missing file.
    QCOMPARE(::mkfifo(fifo.toLocal8Bit().constData(), 0644), 0);
    test::FakeDialog files;
    ListenDialog dialog(ListenSettings{}, files, dir.path());
    auto* log = dialog.findChild<QLineEdit*>("ListenLog");
    auto* problem = dialog.findChild<QLabel*>("ListenProblem");
    for (const auto& [path, why] : {std::pair(fifo, QStringLiteral("not a regular file")),
                                    std::pair(dir.filePath(QStringLiteral("none/vesk.txt")),
                                              QStringLiteral("No such file or directory"))}) {
      log->setText(path);
      dialog.accept();
      QCOMPARE(dialog.result(), int(QDialog::Rejected));
      QCOMPARE(problem->text(), path + QStringLiteral(": ") + why);
    }
    log->setText(dir.filePath(QStringLiteral("vesk.txt")));
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("vesk.txt"))));  // made when listening
  }

  void listeningShowsWhatIsHeardAndHowTheLinkStands() {
    QTcpServer tnc;
    // No port is named, so the system picks a free one; the address is therefore built from
    // serverPort() afterwards. This keeps tests that run side by side from wanting the same port.
    QVERIFY(tnc.listen(QHostAddress::LocalHost));
    const QString address = QStringLiteral("127.0.0.1:%1").arg(tnc.serverPort());
    QTemporaryDir dir;
    const QString log = test::WriteLog(dir, "vesk.txt", test::ThreeFrames());
    FakeListenPrompt prompt;
    prompt.answer = ListenSettings{address, QStringLiteral("9600"), log};
    Window w('.', nullptr, &prompt);
    // The prompt answers within this call, so listening has begun when trigger() returns, even
    // though the link to the TNC is not up yet.
    w.Action("MenuListen")->trigger();
    QVERIFY(w.form->IsListening());
    QVERIFY(w.Action("MenuStopListening")->isEnabled());
    // The LOG's frames so far, the newest shown.
    auto* combo = w.Find<QComboBox>("Combo1");
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->currentIndex(), 2);
    QCOMPARE(w.Text("Text4"), log + QStringLiteral(" \u2014 listening to ") + address);

    // The QTRY macros run the event loop while they wait, which lets the test's own server take
    // the connection. The same holds for each later wait on the link.
    QTRY_VERIFY(tnc.hasPendingConnections());
    QTcpSocket* link = tnc.nextPendingConnection();
    const std::string notUi = KissFrame(Ax25Frame({"APRS", "VESK-1"}, "x", 0x00));
    // Both frames go out together: the first takes the count from 3 to 4, the second adds no entry
    // and appears only as "1 frame not understood" in the status line.
    link->write(Packet(11) + QByteArray(notUi.data(), static_cast<qsizetype>(notUi.size())));
    link->flush();
    QTRY_COMPARE(combo->count(), 4);
    QCOMPARE(combo->currentIndex(), 3);
    QCOMPARE(w.Text("Text3(0)"), QStringLiteral("T#011,125,040,030,010,100,10100000"));
    QVERIFY(ReadAll(log).endsWith("VESK-1>APRS,ARISS*:T#011,125,040,030,010,100,10100000\r\n"));
    QTRY_COMPARE(w.Text("Text4"), log + QStringLiteral(" \u2014 listening to ") + address +
                                      QStringLiteral(" (1 frame not understood)"));

    // The TNC goes away, and the link tries again; back, it listens again.
    link->close();
    // The count of frames not understood outlives the lost link: it stands in this message too.
    QTRY_COMPARE(w.Text("Text4"), log + QStringLiteral(" \u2014 ") + address +
                                      QStringLiteral(": Connection closed by the TNC; trying "
                                                     "again in 1 s (1 frame not understood)"));
    // The first new try comes after the 1 s named in the status, so 3 s leave room for it on a
    // slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(tnc.hasPendingConnections(), 3000);
    link = tnc.nextPendingConnection();
    QTRY_VERIFY(w.Text("Text4").contains(QStringLiteral("listening to")));
    link->write(Packet(12));
    QTRY_COMPARE(combo->count(), 5);

    // Stopped by the user: the window keeps what it heard.
    w.Action("MenuStopListening")->trigger();
    QVERIFY(!w.form->IsListening());
    QVERIFY(!w.Action("MenuStopListening")->isEnabled());
    QCOMPARE(w.Text("Text4"), log + QStringLiteral(" \u2014 no longer listening"));
    QCOMPARE(combo->count(), 5);
    QCOMPARE(prompt.shown.size(), 1u);
    w.Action("MenuListen")->trigger();  // the dialog starts with the fields given last
    QCOMPARE(prompt.shown.back().address, address);
    // The fake prompt has just given the same answer again, so listening is on once more and there
    // is something for OpenLog to end.
    w.form->OpenLog(log);  // opening a log ends listening
    QVERIFY(!w.form->IsListening());
  }

  // The LOG moved away goes on in a new LOG, as the same run; replaced by another file, it ends
  // listening: nothing heard after that is pretended to be kept.
  void aMovedLogGoesOnAndAReplacedOneEndsListening() {
    QTcpServer tnc;
    QVERIFY(tnc.listen(QHostAddress::LocalHost));
    QTemporaryDir dir;
    const QString log = dir.filePath("vesk.txt");
    Window w;
    // Listen returns the problem as text, and an empty string when listening has started.
    QCOMPARE(w.form->Listen(QStringLiteral("127.0.0.1:%1").arg(tnc.serverPort()),
                            QStringLiteral("9600"), log),
             QString());
    QCOMPARE(w.Text("Text4"),
             QStringLiteral("no VESK frames found \u2014 listening to 127.0.0.1:%1")
                 .arg(tnc.serverPort()));
    QTRY_VERIFY(tnc.hasPendingConnections());
    QTcpSocket* link = tnc.nextPendingConnection();
    link->write(Packet(1));
    auto* combo = w.Find<QComboBox>("Combo1");
    QTRY_COMPARE(combo->count(), 1);
    // The rename takes the open file along under its new name, so the old name is free. The next
    // packet brings this to light: it must land in a new LOG of the old name, while the selector
    // counts on from 1 to 2 because the run is the same.
    QVERIFY(QFile::rename(log, dir.filePath("vesk.1.txt")));
    link->write(Packet(2));
    QTRY_COMPARE(combo->count(), 2);
    QCOMPARE(w.Text("Text4"),
             log + QStringLiteral(" \u2014 the log was moved or removed; listening goes on in a "
                                  "new log"));
    QVERIFY(ReadAll(log).endsWith(":T#002,125,040,030,010,100,10100000\r\n"));
    // The notice about the moved log stays until the next frame is heard; this packet brings back
    // the usual status.
    link->write(Packet(3));
    QTRY_COMPARE(combo->count(), 3);
    QVERIFY(w.Text("Text4").contains(QStringLiteral("listening to")));

    const QString theirs = test::WriteLog(dir, "theirs.txt", {"theirs"});
    // std::rename is used because QFile::rename refuses a target that exists. Here the name must
    // pass to the other file in one step, with no moment in which it names no file, since that
    // would be the case of a moved log tested above.
    QVERIFY(std::rename(theirs.toLocal8Bit().constData(), log.toLocal8Bit().constData()) == 0);
    link->write(Packet(4));
    QTRY_VERIFY(!w.form->IsListening());
    QCOMPARE(w.Text("Text4"),
             log + QStringLiteral(" \u2014 no longer listening: another file has taken the log's "
                                  "name"));
    // Packet 4 is neither written into the other file nor shown: the file keeps its one line and
    // the selector stays at 3.
    QCOMPARE(ReadAll(log), QByteArray("theirs\r\n"));
    QCOMPARE(combo->count(), 3);
  }

  // The previous log's frame would look like one heard: listening shows none until its first.
  void listeningShowsNoFrameUntilItsFirst() {
    QTcpServer tnc;
    QVERIFY(tnc.listen(QHostAddress::LocalHost));
    QTemporaryDir dir;
    Window w;
    // Fills the boxes and lamps first, so that finding them empty after Listen means they were
    // cleared.
    w.Open(test::WriteLog(dir, "pass.txt", test::ThreeFrames()));
    QCOMPARE(w.Text("Text2"), QStringLiteral("#1/3"));
    QCOMPARE(w.form->Listen(QStringLiteral("127.0.0.1:%1").arg(tnc.serverPort()),
                            QStringLiteral("9600"), dir.filePath("vesk.txt")),
             QString());
    // Text4 is not in the list because it holds the status line, which has its text while
    // listening.
    const QStringList emptied = {"Text1(0)", "Text1(1)", "Text1(2)", "Text1(3)", "Text1(4)",
                                 "Text3(0)", "Text2",    "Text5",    "Text6"};
    for (const QString& box : emptied) QVERIFY2(w.Text(box).isEmpty(), qPrintable(box));
    for (int k = 1; k <= 8; ++k) {
      auto* lamp = w.Find<Shape>(QStringLiteral("Shape%1").arg(k));
      QCOMPARE(lamp->FillColor(), QColor(Qt::black));
      QCOMPARE(lamp->accessibleDescription(), QStringLiteral("no frame shown yet"));
    }
    QTRY_VERIFY(tnc.hasPendingConnections());
    tnc.nextPendingConnection()->write(Packet(7));
    // "#1/1" and not "#1/4": the three frames of the log opened before do not count towards this
    // run.
    QTRY_COMPARE(w.Text("Text2"), QStringLiteral("#1/1"));
    QCOMPARE(w.Text("Text3(0)"), QStringLiteral("T#007,125,040,030,010,100,10100000"));
    QCOMPARE(w.Find<Shape>("Shape1")->FillColor(), QColor(Qt::green));
  }

  // The network's server through the dialog: the status names the server once it has answered
  // the login, each packet it sends is a frame, and a refused login ends listening with the
  // server's words.
  void listeningToTheNetworksServer() {
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QString address = QStringLiteral("127.0.0.1:%1").arg(server.serverPort());
    QTemporaryDir dir;
    const QString log = dir.filePath("vesk.txt");
    FakeListenPrompt prompt;
    ListenSettings settings;
    settings.source = ListenSettings::Source::kAprsIs;
    settings.server = address;
    settings.call = QStringLiteral("N0TEST");
    settings.log = log;
    prompt.answer = settings;
    Window w('.', nullptr, &prompt);
    w.Action("MenuListen")->trigger();
    QVERIFY(w.form->IsListening());
    QTRY_VERIFY(server.hasPendingConnections());
    QTcpSocket* link = server.nextPendingConnection();
    QTRY_VERIFY(link->canReadLine());
    // Only the start is compared, since the program's version number and the filter follow. The
    // password -1 is the one for receive-only use.
    QVERIFY(link->readLine().startsWith("user N0TEST pass -1 vers vesk-decoder "));
    link->write("# test server\r\n# logresp N0TEST unverified, server T2TEST\r\n");
    const QString listening = log + QStringLiteral(" \u2014 ");
    // While the LOG has no frame, "no VESK frames found" stands in place of its path; the first
    // packet below brings the path in. The server's name in brackets is taken from the "logresp"
    // line.
    QTRY_COMPARE(w.Text("Text4"), QStringLiteral("no VESK frames found \u2014 listening to ") +
                                      address + QStringLiteral(" (server T2TEST)"));
    link->write("VESK-1>APRS,ARISS*,qAO,DL1ABC:T#021,125,040,030,010,100,10100000\r\n");
    QTRY_COMPARE(w.Find<QComboBox>("Combo1")->count(), 1);
    QCOMPARE(w.Text("Text3(0)"), QStringLiteral("T#021,125,040,030,010,100,10100000"));
    QCOMPARE(w.Text("Text4"), listening + QStringLiteral("listening to ") + address +
                                  QStringLiteral(" (server T2TEST)"));
    w.Action("MenuStopListening")->trigger();
    QVERIFY(!w.form->IsListening());

    // Refused: listening ends with the server's words.
    QCOMPARE(
        w.form->ListenToServer(address, QStringLiteral("N0TEST"), QStringLiteral("b/VESK*"), log),
        QString());
    QTRY_VERIFY(server.hasPendingConnections());
    // The second session is a new connection, so the pointer must be renewed: the old one belongs
    // to the link that was stopped.
    link = server.nextPendingConnection();
    link->write("# test server\r\n# Login by user not allowed\r\n");
    QTRY_VERIFY(!w.form->IsListening());
    // The LOG still holds the frame of the first session, so the status begins with its path this
    // time. The server's words are quoted without the leading "# ".
    QCOMPARE(w.Text("Text4"), listening + QStringLiteral("no longer listening: the server "
                                                         "refused the login: Login by user not "
                                                         "allowed"));
  }

  void aBadAddressIsAUsageError() {
    Window w;
    // An empty port, a baud rate that is not offered, port 0, an empty call and a filter with a
    // line break, which would cut the login line in two, are each turned down with a text, and
    // none of them leaves the window listening.
    QVERIFY(!w.form->Listen(QStringLiteral("localhost:"), QStringLiteral("9600"), "x").isEmpty());
    QVERIFY(!w.form->Listen(QStringLiteral("/dev/ttyS0"), QStringLiteral("300"), "x").isEmpty());
    QVERIFY(!w.form->ListenToServer("localhost:0", "N0TEST", "b/VESK*", "x").isEmpty());
    QVERIFY(!w.form->ListenToServer("localhost", "", "b/VESK*", "x").isEmpty());
    QVERIFY(!w.form->ListenToServer("localhost", "N0TEST", "b/\n", "x").isEmpty());
    QCOMPARE(w.form->Listen(QStringLiteral("/dev/null"), QStringLiteral("9600"), "x"),
             QStringLiteral("/dev/null: not a serial device"));
    QVERIFY(!w.form->IsListening());
  }

  // A TNC's name that the resolver never answers: the lookup runs beside the window, which goes
  // on taking keys, and Stop Listening ends listening at once; the lookup's late answer is
  // dropped.
  void aLookupThatNeverAnswersLeavesTheWindowAnswering() {
    struct Held {
      std::mutex mutex;
      std::condition_variable released;
      bool over = false;
    };
    // Shared and not a plain local: the lookup keeps its own copy, so the mutex and the flag stay
    // alive even if the lookup ends after the test function has returned.
    const auto held = std::make_shared<Held>();
    StreamOptions stream;
    stream.resolve = [held](const std::string&, int, std::string& error) {
      std::unique_lock lock(held->mutex);
      // The flag is checked together with the wait, so a release that comes before the wait begins
      // is not missed and a chance wake-up does not end it.
      held->released.wait(lock, [&] { return held->over; });
      error = "Temporary failure in name resolution";
      return std::optional<std::vector<SocketAddress>>();
    };
    const auto release = [held] {
      const std::lock_guard lock(held->mutex);
      held->over = true;
      held->released.notify_all();
    };
    QTemporaryDir dir;
    const QString log = dir.filePath("vesk.txt");
    // Only the fakes and the session of this window are used; its own form stays idle. The form
    // under test is built by hand because it has to be given the stream options with the held
    // lookup.
    test::Window fakes;
    Form1 form(fakes.session, Platform{&fakes.dialog, &fakes.pointer, &fakes.events, &fakes.end,
                                       &fakes.shell, nullptr, nullptr, &stream});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.Listen(QStringLiteral("tnc.example:8001"), QStringLiteral("9600"), log),
             QString());
    auto* status = form.findChild<QLineEdit*>("Text4");
    QCOMPARE(status->text(),
             QStringLiteral("no VESK frames found \u2014 listening to tnc.example:8001"));

    // Ctrl+O, taken by the event loop while the lookup hangs: the open dialog is asked.
    QTimer::singleShot(0, &form,
                       [&form] { QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier); });
    // The key is handled while the flag is still false, so one recorded dialog shows that the
    // lookup does not hold up the event loop.
    QTRY_COMPARE(fakes.dialog.shown.size(), std::size_t{1});
    // Stopping comes before release(), so listening has to end without waiting for the lookup to
    // return.
    form.findChild<QAction*>("MenuStopListening")->trigger();
    QVERIFY(!form.IsListening());
    QCOMPARE(status->text(), QStringLiteral("no VESK frames found \u2014 no longer listening"));
    release();
    // Runs the event loop for 50 ms after the release, so that the lookup's failure has time to
    // arrive; the status must stay as it was at the stop.
    QTest::qWait(50);
    QCOMPARE(status->text(), QStringLiteral("no VESK frames found \u2014 no longer listening"));
  }
};

}  // namespace vesk::ui

// Supplies main() with a QApplication, which the widgets need, and runs the slots in turn. The
// include after it brings in the meta-object code that Q_OBJECT needs for a class defined in a
// .cpp file.
QTEST_MAIN(vesk::ui::ListenTest)
#include "listen_test.moc"
