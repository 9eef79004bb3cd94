// The window's archive on a server that goes away: the frames wait in memory, the status line
// tells how many, and they are stored once each, in order, when the server is back; past the
// bound the newest are not kept, and that is told. The tests' own PostgreSQL server is stopped
// and started for it.
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include "tests/test_postgres.h"
#include "tests/ui/ui_test_support.h"
#include "ui/archive/archive_settings.h"
#include "ui/archive/background_archive.h"

namespace vesk::ui {
namespace {

using test::Window;

class FixedArchivePrompt : public ArchiveSettingsPrompt {
 public:
  explicit FixedArchivePrompt(ArchivePlace place) : place_(std::move(place)) {}
  std::optional<ArchivePlace> Ask(const ArchivePlace& /*place*/, FileDialog& /*dialog*/,
                                  QWidget* /*owner*/) override {
    return place_;
  }

 private:
  ArchivePlace place_;
};

std::string Line(int second) {
  return "2026-12-01T10:00:" + std::string(second < 10 ? "0" : "") + std::to_string(second) +
         "Z VESK>APRS:T#" + std::to_string(100 + second) + ",120,040,030,010,100,10100000";
}

ArchiveRow Row(int second) {
  ArchiveRow row;
  row.station = "DK0GS";
  row.source = "localhost:8001";
  row.heard = HeardTime::At(1796119200000 + std::int64_t{second} * 1000, true, false);
  row.line = Line(second);
  row.label = "T#" + std::to_string(100 + second);
  return row;
}

// The lines of the archive's frames in the order they were stored.
QStringList StoredLines(TestPostgres& server, const std::string& uri) {
  const std::size_t from = uri.find("@/") + 2;
  const std::string database = uri.substr(from, uri.find('?') - from);
  const QString rows = QString::fromStdString(
      server.Sql(database, "SELECT convert_from(line, 'UTF8') FROM vesk_frame ORDER BY stored"));
  return rows.split(u'\n', Qt::SkipEmptyParts);
}

QString LastTold(const QSignalSpy& spy) {
  return spy.isEmpty() ? QStringLiteral("(nothing)") : spy.last().at(1).toString();
}

}  // namespace

class ServerAwayTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  TestPostgres& server_ = TestPostgres::Shared();

  void StartServer() {
    std::string output;
    QVERIFY2(server_.Start(output), output.c_str());
  }

 private slots:
  void init() { QVERIFY2(server_.Error().empty(), server_.Error().c_str()); }

  // The frames heard while the server is away wait, and are told, also once the run has ended;
  // when it is back they are stored after the ones before, and the status line is clear again.
  void followedFramesWaitForTheServerAndAreStoredWhenItIsBack() {
    const std::string uri = server_.NewDatabase();
    FixedArchivePrompt prompt(
        ArchivePlace{true, QString::fromStdString(uri), QStringLiteral("DK0GS"), QString()});
    Window w('.', nullptr, nullptr, &prompt);
    w.Action("MenuArchiveSettings")->trigger();
    w.Action("MenuKeepInArchive")->trigger();
    w.Action("FollowLog")->trigger();
    const QString log = test::WriteLog(dir_, QStringLiteral("away.txt"), {Line(0), Line(1)});
    w.Open(log);
    w.form->ArchiveWriterThread()->Drain();
    QCOMPARE(w.Text("Text4"), log + QStringLiteral(" \u2014 following"));

    QVERIFY(server_.Stop());
    QFile file(log);
    QVERIFY(file.open(QIODevice::Append));
    for (int s = 2; s <= 4; ++s) file.write(QByteArray::fromStdString(Line(s) + "\r\n"));
    file.close();
    w.form->LookAtFollowedLog();
    const QString waiting = QStringLiteral("; 3 frames wait for the server");
    QTRY_VERIFY2(w.Text("Text4").endsWith(waiting + QStringLiteral(" \u2014 following")),
                 qPrintable(w.Text("Text4")));
    // The server's reason, on one line.
    QVERIFY(w.Text("Text4").startsWith(QString::fromStdString(uri) + QStringLiteral(": ")));
    QVERIFY(!w.Text("Text4").contains(u'\n'));

    const QString ended =
        QStringLiteral(" \u2014 no longer following: Follow Log was switched off");
    w.Action("FollowLog")->trigger();
    QVERIFY2(w.Text("Text4").endsWith(waiting + ended), qPrintable(w.Text("Text4")));

    StartServer();
    QTRY_COMPARE_WITH_TIMEOUT(w.Text("Text4"), log + ended, 10000);
    QStringList expected;
    for (int s = 0; s <= 4; ++s) expected << QString::fromStdString(Line(s));
    QCOMPARE(StoredLines(server_, uri), expected);
  }

  void pastTheBoundTheNewestFramesAreNotArchivedAndTold() {
    const std::string uri = server_.NewDatabase();
    BackgroundArchive archive(nullptr, 3);
    const QSignalSpy told(&archive, &BackgroundArchive::ServerStatus);
    archive.SetFile(QString::fromStdString(uri));
    QVERIFY(server_.Stop());
    archive.StartRun();
    for (int s = 0; s < 5; ++s) archive.Add(Row(s));
    archive.Commit();
    QTRY_VERIFY2(LastTold(told).endsWith(QStringLiteral(
                     "; 3 frames wait for the server; 2 frames not archived: the server is away")),
                 qPrintable(LastTold(told)));
    QCOMPARE(told.last().at(0).toString(), QString::fromStdString(uri));

    StartServer();
    QTRY_COMPARE_WITH_TIMEOUT(LastTold(told),
                              QStringLiteral("2 frames not archived: the server is away"), 10000);
    QCOMPARE(StoredLines(server_, uri),
             QStringList({QString::fromStdString(Line(0)), QString::fromStdString(Line(1)),
                          QString::fromStdString(Line(2))}));
    // The next run has left nothing out.
    archive.StartRun();
    QTRY_COMPARE(LastTold(told), QString());
  }
};

}  // namespace vesk::ui

QTEST_MAIN(vesk::ui::ServerAwayTest)
#include "server_away_test.moc"
