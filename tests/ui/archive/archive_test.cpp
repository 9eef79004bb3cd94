// The station's archive in the window: Keep in Archive and its settings across a restart, the
// runs' frames stored off the window's thread, the Archive window's chart and table, its Save
// Chart, F5, merged passes and their stations' shares, reads that do not hold up the window, a
// shared archive on the tests' own PostgreSQL server, and --save-trend without a display.
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>

#include <atomic>
#include <optional>

#include "archive/archive_open.h"
#include "archive/merged_passes.h"
#include "tests/test_postgres.h"
#include "tests/ui/ui_test_support.h"
#include "ui/archive/archive_settings.h"
#include "ui/archive/archive_window.h"
#include "ui/archive/background_archive.h"
#include "ui/archive/trend_chart.h"
#include "ui/platform/kept_settings.h"

namespace vesk::ui {
namespace {

using test::Window;

// Answers Archive Settings with `answer` (nothing: a cancel) and records what it was shown.
class FakeArchivePrompt : public ArchiveSettingsPrompt {
 public:
  std::optional<ArchivePlace> Ask(const ArchivePlace& place, FileDialog& /*dialog*/,
                                  QWidget* /*owner*/) override {
    shown.push_back(place);
    return answer;
  }
  std::optional<ArchivePlace> answer;
  std::vector<ArchivePlace> shown;
};

// Two passes an hour apart: three frames from 12 V to 12.8 V, then two from 11 V to 13 V with
// one frame missed between them.
const std::vector<std::string> kTwoPasses = {
    "2026-12-01T10:00:00Z VESK>APRS:T#001,120,040,030,010,100,10100000",
    "2026-12-01T10:00:30Z VESK>APRS:T#002,124,040,030,010,100,10100000",
    "2026-12-01T10:01:00Z VESK>APRS:T#003,128,040,030,010,100,10100000",
    "2026-12-01T11:00:00Z VESK>APRS:T#010,110,050,030,010,100,10100000",
    "2026-12-01T11:00:30Z VESK>APRS:T#012,130,070,030,010,100,10100000",
};

// A third pass, heard by another station.
const std::vector<std::string> kThirdPass = {
    "2026-12-01T12:00:00Z VESK>APRS:T#020,120,040,030,010,100,10100000",
    "2026-12-01T12:00:30Z VESK>APRS:T#021,124,040,030,010,100,10100000",
};

const std::vector<std::string> kFourthPass = {
    "2026-12-01T13:00:00Z VESK>APRS:T#030,120,040,030,010,100,10100000",
};

// Two stations over one pass, by other paths: DK0GS missed frame 3 and DL1ABC frame 1, and
// DL1ABC's clock runs a second late; DL1ABC alone heard a second pass.
const std::vector<std::string> kFirstStation = {
    "2026-12-01T10:00:00Z VESK>APRS,WIDE1-1:T#001,120,040,030,010,100,10100000",
    "2026-12-01T10:00:30Z VESK>APRS,WIDE1-1:T#002,124,040,030,010,100,10100000",
    "2026-12-01T10:01:30Z VESK>APRS,WIDE1-1:T#004,128,040,030,010,100,10100000",
};
const std::vector<std::string> kSecondStation = {
    "2026-12-01T10:00:31Z VESK>APRS,WIDE2-2:T#002,124,040,030,010,100,10100000",
    "2026-12-01T10:01:01Z VESK>APRS,WIDE2-2:T#003,126,040,030,010,100,10100000",
    "2026-12-01T10:01:31Z VESK>APRS,WIDE2-2:T#004,128,040,030,010,100,10100000",
    "2026-12-01T11:00:00Z VESK>APRS,WIDE2-2:T#010,110,050,030,010,100,10100000",
    "2026-12-01T11:00:30Z VESK>APRS,WIDE2-2:T#011,130,070,030,010,100,10100000",
};

constexpr char kPasswordUri[] = "postgresql://vesk:s3cret@db.example/archive";

constexpr std::int64_t kDecemberSecond = 1796169600000;  // 2026-12-02T00:00:00Z

// The cells of row `row` under `parent` (a pass's row; none: the passes).
QStringList Row(const QTreeView& table, int row, const QModelIndex& parent = {}) {
  QStringList cells;
  for (int c = 0; c < table.model()->columnCount(); ++c) {
    cells << table.model()->index(row, c, parent).data().toString();
  }
  return cells;
}

// Waits until the window shows the answer to its newest refill.
[[nodiscard]] bool Refilled(const ArchiveWindow& window) {
  return QTest::qWaitFor([&] { return !window.Reading(); }, 20000);
}

}  // namespace

class ArchiveTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  FakeArchivePrompt prompt_;

  // A window that keeps its runs in `archive` as the station `station`.
  std::unique_ptr<Window> Keeping(const QString& archive,
                                  const QString& station = QStringLiteral("DK0GS")) {
    auto w = std::make_unique<Window>('.', nullptr, nullptr, &prompt_);
    prompt_.answer = ArchivePlace{false, archive, station, QString()};
    w->Action("MenuArchiveSettings")->trigger();
    if (!w->Action("MenuKeepInArchive")->isChecked()) w->Action("MenuKeepInArchive")->trigger();
    return w;
  }

  // Opens `log` in `w` and waits until its frames are stored.
  static void RunKept(Window& w, const QString& log) {
    w.Open(log);
    QVERIFY(w.form->ArchiveWriterThread());
    w.form->ArchiveWriterThread()->Drain();
  }

  ArchiveWindow* OpenArchiveWindow(Window& w) {
    w.Action("MenuArchive")->trigger();
    auto* window = w.form->findChild<ArchiveWindow*>(QStringLiteral("Archive"));
    if (window == nullptr) return nullptr;
    window->SetClock([] { return kDecemberSecond; });
    window->Refill();
    return Refilled(*window) ? window : nullptr;
  }

 private slots:
  void keepInArchiveAndItsSettingsAreRememberedAcrossARestart() {
    const QString kept = dir_.filePath(QStringLiteral("kept.sqlite"));
    Window w('.', nullptr, nullptr, &prompt_);
    QVERIFY(!w.Action("MenuKeepInArchive")->isChecked());
    QCOMPARE(w.Action("MenuKeepInArchive")->text(), QStringLiteral("Keep in &Archive"));
    QCOMPARE(w.Action("MenuArchiveSettings")->text(), QStringLiteral("Archive &Settings\u2026"));
    QCOMPARE(w.form->ArchiveFile(),
             QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                 QStringLiteral("/archive.sqlite"));
    QVERIFY(w.form->ArchiveFile().startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
    w.Action("MenuKeepInArchive")->trigger();
    prompt_.answer = ArchivePlace{false, kept, QStringLiteral("DK0GS"), QStringLiteral("+01:00")};
    w.Action("MenuArchiveSettings")->trigger();
    QCOMPARE(w.form->ArchiveFile(), kept);
    // The command line's archive is this start's only.
    w.form->SetArchiveFile(dir_.filePath(QStringLiteral("other.sqlite")));

    w.Restart();
    QVERIFY(w.Action("MenuKeepInArchive")->isChecked());
    QCOMPARE(w.form->ArchiveFile(), kept);
    prompt_.shown.clear();
    prompt_.answer.reset();  // a cancel changes nothing
    w.Action("MenuArchiveSettings")->trigger();
    QCOMPARE(prompt_.shown.size(), std::size_t{1});
    QCOMPARE(prompt_.shown[0].station, QStringLiteral("DK0GS"));
    QCOMPARE(prompt_.shown[0].clockZone, QStringLiteral("+01:00"));
    QCOMPARE(prompt_.shown[0].file, kept);
    w.Action("MenuKeepInArchive")->trigger();
    w.Restart();
    QVERIFY(!w.Action("MenuKeepInArchive")->isChecked());
    QCOMPARE(w.form->ArchiveFile(), kept);
  }

  void theArchiveWindowChartsAndListsTheKeptPasses() {
    const QString archive = dir_.filePath(QStringLiteral("two.sqlite"));
    const auto w = Keeping(archive);
    RunKept(*w, test::WriteLog(dir_, QStringLiteral("two.txt"), kTwoPasses));
    ArchiveWindow* window = OpenArchiveWindow(*w);
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(!window->isModal());

    auto* table = window->findChild<QTreeView*>(QStringLiteral("ArchivePasses"));
    QCOMPARE(table->model()->rowCount(), 2);
    QCOMPARE(Row(*table, 0), QStringList({"2026-12-01T11:00:00Z", "00:00:30", "DK0GS", "2", "1",
                                          "33.3 %", "11", "12", "13"}));
    QCOMPARE(Row(*table, 1), QStringList({"2026-12-01T10:00:00Z", "00:01:00", "DK0GS", "3", "0",
                                          "0.0 %", "12", "12.4", "12.8"}));
    QCOMPARE(table->model()->headerData(7, Qt::Horizontal).toString(), QStringLiteral("Mean (V)"));

    auto* chart = window->findChild<TrendChart*>(QStringLiteral("ArchiveChart"));
    QCOMPARE(chart->Caption(), QStringLiteral("Bus Voltage (V) per pass"));
    QCOMPARE(chart->Passes().size(), std::size_t{2});
    QCOMPARE(static_cast<float>(chart->Passes()[0].mean), 12.4f);  // the values are floats
    QCOMPARE(chart->Passes()[1].min, 11.0);
    QCOMPARE(chart->Passes()[1].max, 13.0);
    QCOMPARE(chart->ValueLabels().first(), QStringLiteral("11.0"));
    QCOMPARE(chart->ValueLabels().last(), QStringLiteral("13.0"));

    // Pointing at a pass tells its figures; selecting a row marks its pass. Over the last day the
    // two passes stand apart.
    auto* range = window->findChild<QComboBox*>(QStringLiteral("ArchiveRange"));
    range->setCurrentIndex(ArchiveWindow::kDay);
    QVERIFY(Refilled(*window));
    QCOMPARE(chart->PassAt(chart->PointOf(0)), std::optional<int>(0));
    QHelpEvent help(QEvent::ToolTip, chart->PointOf(1), chart->mapToGlobal(chart->PointOf(1)));
    QCoreApplication::sendEvent(chart, &help);
    QCOMPARE(QToolTip::text(),
             QStringLiteral("2026-12-01T11:00:00Z, DK0GS: 2 frames, missed 1, "
                            "loss 33.3 %; Bus Voltage min 11, mean 12, max 13 V"));
    table->setCurrentIndex(table->model()->index(0, 0));
    QCOMPARE(chart->MarkedPass(), 1);
    table->setCurrentIndex(table->model()->index(1, 0));
    QCOMPARE(chart->MarkedPass(), 0);

    // The channel and the range choices, and the time axis's format for each range.
    auto* channel = window->findChild<QComboBox*>(QStringLiteral("ArchiveChannel"));
    QCOMPARE(channel->itemText(1), QStringLiteral("Solar Current"));
    channel->setCurrentIndex(1);
    QCOMPARE(chart->Caption(), QStringLiteral("Solar Current (mA) per pass"));
    QCOMPARE(Row(*table, 0).mid(6), QStringList({"100", "120", "140"}));
    const struct {
      int range;
      QString pattern;
    } formats[] = {{ArchiveWindow::kDay, QStringLiteral("^\\d\\d:\\d\\d$")},
                   {ArchiveWindow::kWeek, QStringLiteral("^\\d\\d-\\d\\d \\d\\d:\\d\\d$")},
                   {ArchiveWindow::kMonth, QStringLiteral("^2026-\\d\\d-\\d\\d$")},
                   {ArchiveWindow::kEverything, QStringLiteral("^\\d\\d:\\d\\d$")}};
    for (const auto& format : formats) {
      range->setCurrentIndex(format.range);
      QVERIFY(Refilled(*window));
      QVERIFY(!chart->TimeLabels().isEmpty());
      for (const QString& label : chart->TimeLabels()) {
        QVERIFY2(QRegularExpression(format.pattern).match(label).hasMatch(), qPrintable(label));
      }
      QCOMPARE(table->model()->rowCount(), 2);
    }
    // Neither pass lies within the day before 2026-12-03.
    window->SetClock([] { return kDecemberSecond + 86400000; });
    range->setCurrentIndex(ArchiveWindow::kDay);
    QVERIFY(Refilled(*window));
    QCOMPARE(table->model()->rowCount(), 0);
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("ArchiveStatus"))->text(),
             QStringLiteral("no passes in this range"));

    auto* station = window->findChild<QComboBox*>(QStringLiteral("ArchiveStation"));
    QCOMPARE(station->count(), 2);
    QCOMPARE(station->itemText(1), QStringLiteral("DK0GS"));
  }

  void aServerUriIsTakenAndOneWithAPasswordIsRefused_data() {
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("problem");  // empty: taken
    QTest::addColumn<bool>("kept");
    QTest::newRow("file") << dir_.filePath(QStringLiteral("a.sqlite")) << "" << true;
    QTest::newRow("postgresql://") << "postgresql://vesk@db.example/archive?sslmode=verify-full"
                                   << "" << true;
    QTest::newRow("postgres://") << "postgres://vesk@db.example:5433/archive"
                                 << "" << true;
    QTest::newRow("a password") << kPasswordUri << "the connection URI holds a password" << false;
    QTest::newRow("a password as a parameter")
        << "postgresql://vesk@db.example/archive?password=s3cret"
        << "the connection URI holds a password" << false;
    QTest::newRow("does not parse") << "postgresql://vesk@db.example/archive?nosuch=1"
                                    << "the connection URI does not parse" << false;
  }

  void aServerUriIsTakenAndOneWithAPasswordIsRefused() {
    QFETCH(QString, archive);
    QFETCH(QString, problem);
    QFETCH(bool, kept);
    test::FakeDialog files;
    ArchiveSettingsDialog dialog(ArchivePlace{}, files);
    dialog.findChild<QLineEdit*>(QStringLiteral("ArchiveFile"))->setText(archive);
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    const QString told =
        dialog.findChild<QLabel*>(QStringLiteral("ArchiveSettingsProblem"))->text();
    QCOMPARE(dialog.result(), problem.isEmpty() ? QDialog::Accepted : QDialog::Rejected);
    QVERIFY2(problem.isEmpty() ? told.isEmpty() : told.startsWith(problem), qPrintable(told));
    QVERIFY(!told.contains(QStringLiteral("s3cret")));

    // The settings file never holds a password, whoever hands it over.
    const QString file = dir_.filePath(QStringLiteral("kept.conf"));
    QFile::remove(file);
    {
      KeptSettings settings(file);
      SaveArchivePlace(settings, ArchivePlace{true, QStringLiteral("before.sqlite"), {}, {}});
      SaveArchivePlace(settings, ArchivePlace{true, archive, {}, {}});
      QCOMPARE(LoadArchivePlace(settings).file, kept ? archive : QStringLiteral("before.sqlite"));
    }
    QVERIFY(!test::ReadAll(file).contains("s3cret"));
  }

  void f5ReadsTheArchiveAgain() {
    const QString archive = dir_.filePath(QStringLiteral("f5.sqlite"));
    const auto w = Keeping(archive);
    RunKept(*w, test::WriteLog(dir_, QStringLiteral("f5.txt"), kTwoPasses));
    ArchiveWindow* window = OpenArchiveWindow(*w);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto* table = window->findChild<QTreeView*>(QStringLiteral("ArchivePasses"));
    QCOMPARE(table->model()->rowCount(), 2);
    // Another writer's frames are not seen until F5.
    const auto other = Keeping(archive, QStringLiteral("DL1ABC"));
    RunKept(*other, test::WriteLog(dir_, QStringLiteral("f5-other.txt"), kThirdPass));
    QCOMPARE(table->model()->rowCount(), 2);
    QTest::keyClick(table, Qt::Key_F5);
    QVERIFY(Refilled(*window));
    QCOMPARE(table->model()->rowCount(), 3);
    QCOMPARE(Row(*table, 0)[2], QStringLiteral("DL1ABC"));
  }

  void mergedPassesOpenToEachStationsShare() {
    const QString archive = dir_.filePath(QStringLiteral("merged.sqlite"));
    const auto w = Keeping(archive);
    RunKept(*w, test::WriteLog(dir_, QStringLiteral("dk0gs.txt"), kFirstStation));
    const auto other = Keeping(archive, QStringLiteral("DL1ABC"));
    RunKept(*other, test::WriteLog(dir_, QStringLiteral("dl1abc.txt"), kSecondStation));
    ArchiveWindow* window = OpenArchiveWindow(*w);
    QVERIFY(window);
    auto* table = window->findChild<QTreeView*>(QStringLiteral("ArchivePasses"));
    auto* merged = window->findChild<QCheckBox*>(QStringLiteral("ArchiveMerged"));
    auto* chart = window->findChild<TrendChart*>(QStringLiteral("ArchiveChart"));
    QVERIFY(merged && !merged->isChecked());
    QCOMPARE(merged->text(), QStringLiteral("&Merged"));
    const auto rows = [&] {
      std::vector<QStringList> all;
      for (int r = 0; r < table->model()->rowCount(); ++r) all.push_back(Row(*table, r));
      return all;
    };
    const std::vector<QStringList> ownPasses = rows();
    QCOMPARE(ownPasses.size(), std::size_t{3});

    merged->click();
    QVERIFY(Refilled(*window));
    QCOMPARE(table->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Stations"));
    const QModelIndex both = table->model()->index(1, 0);
    QCOMPARE(Row(*table, 1), QStringList({"2026-12-01T10:00:00Z", "00:01:30", "2", "4", "0",
                                          "0.0 %", "", "", "12", "12.45", "12.8"}));
    // Each station heard three of the four frames, one of them alone; DK0GS was first at the
    // tie of frame 4.
    QCOMPARE(table->model()->rowCount(both), 2);
    QCOMPARE(Row(*table, 0, both),
             QStringList({"", "", "DK0GS", "3", "", "25.0 %", "1", "3", "", "", ""}));
    QCOMPARE(Row(*table, 1, both),
             QStringList({"", "", "DL1ABC", "3", "", "25.0 %", "1", "1", "", "", ""}));

    // The rows are what the archive's merged passes give, the same as --passes --merged.
    std::string error;
    const auto store = OpenArchive(archive.toStdString(), ArchiveMode::kRead, error);
    QVERIFY2(store, error.c_str());
    ArchiveQuery query;
    query.range.fromMs = kDecemberSecond - 30 * 86400000LL;
    std::vector<MergedPass> passes;
    QVERIFY2(ArchiveMergedPasses(*store, query, {}, passes, error), error.c_str());
    QCOMPARE(table->model()->rowCount(), static_cast<int>(passes.size()));
    for (std::size_t p = 0; p < passes.size(); ++p) {
      const int row = static_cast<int>(passes.size() - 1 - p);
      const MergedPass& pass = passes[p];
      const QStringList cells = Row(*table, row);
      QCOMPARE(cells[2], QString::number(pass.shares.size()));
      QCOMPARE(cells[3], QString::number(pass.figures.heard));
      QCOMPARE(cells[4], QString::number(pass.figures.missed));
      const QModelIndex parent = table->model()->index(row, 0);
      QCOMPARE(table->model()->rowCount(parent), static_cast<int>(pass.shares.size()));
      for (std::size_t s = 0; s < pass.shares.size(); ++s) {
        const QStringList share = Row(*table, static_cast<int>(s), parent);
        QCOMPARE(share[2], QString::fromStdString(pass.shares[s].station));
        const std::optional<std::uint64_t> loss = pass.shares[s].LossTenthsPercent();
        QVERIFY(loss);
        QCOMPARE(share.mid(3, 5),
                 QStringList({QString::number(pass.shares[s].heard), "",
                              QStringLiteral("%1.%2 %").arg(*loss / 10).arg(*loss % 10),
                              QString::number(pass.shares[s].unique),
                              QString::number(pass.shares[s].first)}));
      }
    }

    // The chart shows the merged passes; a station's row marks its pass, and an opened row
    // stays open when the archive is read again.
    QCOMPARE(chart->Passes().size(), std::size_t{2});
    QCOMPARE(chart->Caption(), QStringLiteral("Bus Voltage (V) per merged pass"));
    table->expand(both);
    table->setCurrentIndex(table->model()->index(1, 0, both));
    QCOMPARE(chart->MarkedPass(), 0);
    window->Refill();
    QVERIFY(Refilled(*window));
    QVERIFY(table->isExpanded(table->model()->index(1, 0)));
    QCOMPARE(chart->MarkedPass(), 0);
    auto* range = window->findChild<QComboBox*>(QStringLiteral("ArchiveRange"));
    range->setCurrentIndex(ArchiveWindow::kDay);
    QVERIFY(Refilled(*window));
    QHelpEvent help(QEvent::ToolTip, chart->PointOf(0), chart->mapToGlobal(chart->PointOf(0)));
    QCoreApplication::sendEvent(chart, &help);
    QCOMPARE(QToolTip::text(),
             QStringLiteral("2026-12-01T10:00:00Z, 2 stations: 4 frames, missed 0, "
                            "loss 0.0 %; Bus Voltage min 12, mean 12.45, max 12.8 V"));

    // A station chosen: the merged passes it heard a frame of.
    auto* station = window->findChild<QComboBox*>(QStringLiteral("ArchiveStation"));
    station->setCurrentIndex(station->findText(QStringLiteral("DK0GS")));
    emit station->activated(station->currentIndex());
    QVERIFY(Refilled(*window));
    QCOMPARE(table->model()->rowCount(), 1);
    QCOMPARE(Row(*table, 0)[2], QStringLiteral("2"));

    // Merged off: each station's own passes again, rows without stations under them.
    station->setCurrentIndex(0);
    emit station->activated(0);
    range->setCurrentIndex(ArchiveWindow::kMonth);
    merged->click();
    QVERIFY(Refilled(*window));
    QCOMPARE(rows(), ownPasses);
    QCOMPARE(table->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Station"));
    QCOMPARE(table->model()->rowCount(table->model()->index(0, 0)), 0);
  }

  // The archive's connection opens on the reader's thread: while it waits (a server's host
  // name being looked up), the window goes on, says it is reading, and the choices made
  // meanwhile are read once, the newest.
  void aReadThatWaitsLeavesTheWindowFree() {
    const QString archive = dir_.filePath(QStringLiteral("slow.sqlite"));
    const auto w = Keeping(archive);
    RunKept(*w, test::WriteLog(dir_, QStringLiteral("slow.txt"), kTwoPasses));
    QSemaphore answer;
    std::atomic<int> opened = 0;
    ArchiveWindow window(w->session.channels, '.', w->dialog, nullptr,
                         [&](const std::string& path, std::string& error) {
                           ++opened;
                           answer.acquire();
                           return OpenArchive(path, ArchiveMode::kRead, error);
                         });
    const auto release = qScopeGuard([&] { answer.release(100); });
    window.SetClock([] { return kDecemberSecond + 86400000; });
    QSignalSpy refilled(&window, &ArchiveWindow::Refilled);
    window.SetFile(archive);
    window.show();
    auto* status = window.findChild<QLabel*>(QStringLiteral("ArchiveStatus"));
    QTRY_COMPARE(status->text(), QStringLiteral("reading the archive\u2026"));
    bool ticked = false;
    QTimer::singleShot(0, &window, [&] { ticked = true; });
    QTRY_VERIFY(ticked);

    auto* range = window.findChild<QComboBox*>(QStringLiteral("ArchiveRange"));
    auto* table = window.findChild<QTreeView*>(QStringLiteral("ArchivePasses"));
    QSignalSpy resets(table->model(), &QAbstractItemModel::modelReset);
    range->setCurrentIndex(ArchiveWindow::kDay);
    window.Refill();
    range->setCurrentIndex(ArchiveWindow::kEverything);
    QVERIFY(window.Reading());
    answer.release(100);
    QVERIFY(Refilled(window));
    QCOMPARE(refilled.count(), 1);
    QCOMPARE(resets.count(), 1);  // the answer to the first choice is not shown
    QCOMPARE(opened.load(), 1);
    QCOMPARE(table->model()->rowCount(), 2);
    QCOMPARE(status->text(), QStringLiteral("2 passes"));
  }

  void aSharedArchiveShowsAnotherStationsFramesAsTheyAreStored() {
    TestPostgres& server = TestPostgres::Shared();
    QVERIFY2(server.Error().empty(), server.Error().c_str());
    const QString uri = QString::fromStdString(server.NewDatabase());
    const auto w = Keeping(uri);
    RunKept(*w, test::WriteLog(dir_, QStringLiteral("shared.txt"), kTwoPasses));
    ArchiveWindow* window = OpenArchiveWindow(*w);
    QVERIFY(window);
    auto* table = window->findChild<QTreeView*>(QStringLiteral("ArchivePasses"));
    auto* status = window->findChild<QLabel*>(QStringLiteral("ArchiveStatus"));
    QCOMPARE(table->model()->rowCount(), 2);
    QCOMPARE(status->text(), QStringLiteral("2 passes"));
    QCOMPARE(Row(*table, 0)[2], QStringLiteral("DK0GS"));

    // Another station's writer, a connection of its own: its stored transaction is announced,
    // and the window reads the archive again without being asked.
    const auto other = Keeping(uri, QStringLiteral("DL1ABC"));
    RunKept(*other, test::WriteLog(dir_, QStringLiteral("shared-other.txt"), kThirdPass));
    QTRY_COMPARE(table->model()->rowCount(), 3);
    QCOMPARE(Row(*table, 0)[2], QStringLiteral("DL1ABC"));
    auto* station = window->findChild<QComboBox*>(QStringLiteral("ArchiveStation"));
    QCOMPARE(station->count(), 3);  // all, DK0GS, DL1ABC

    // The server goes away and comes back: the window listens again on a new connection.
    QVERIFY(server.Stop());
    std::string started;
    QVERIFY2(server.Start(started), started.c_str());
    const auto third = Keeping(uri, QStringLiteral("DL2XYZ"));
    RunKept(*third, test::WriteLog(dir_, QStringLiteral("shared-third.txt"), kFourthPass));
    QTRY_COMPARE_WITH_TIMEOUT(table->model()->rowCount(), 4, 15000);
    QCOMPARE(Row(*table, 0)[2], QStringLiteral("DL2XYZ"));
  }

  void theArchiveWindowSavesItsChart() {
    const auto w = Keeping(dir_.filePath(QStringLiteral("save.sqlite")));
    RunKept(*w, test::WriteLog(dir_, QStringLiteral("save.txt"), kTwoPasses));
    ArchiveWindow* window = OpenArchiveWindow(*w);
    QVERIFY(window);
    auto* chart = window->findChild<TrendChart*>(QStringLiteral("ArchiveChart"));
    auto* save = window->findChild<QPushButton*>(QStringLiteral("ArchiveSaveChart"));
    QCOMPARE(save->text(), QStringLiteral("Save &Chart\u2026"));

    const QString png = dir_.filePath(QStringLiteral("trend.png"));
    w->dialog.answers = {png};
    save->click();
    QCOMPARE(w->dialog.shown.back().FileName, QStringLiteral("trend-channel1.png"));
    QCOMPARE(w->dialog.shown.back().Action, 2);
    const QImage image(png);
    QCOMPARE(image.size(), chart->size() * 2);

    const QString svg = dir_.filePath(QStringLiteral("trend.svg"));
    w->dialog.answers = {svg};
    save->click();
    const QByteArray drawn = test::ReadAll(svg);
    QVERIFY(drawn.startsWith("<?xml"));
    QVERIFY(drawn.contains("Bus Voltage (V) per pass"));

    const QString folder = dir_.filePath(QStringLiteral("missing/trend.png"));
    w->dialog.answers = {folder};
    save->click();
    QVERIFY(window->findChild<QLabel*>(QStringLiteral("ArchiveStatus"))->text().startsWith(folder));
  }

  void theArchiveWindowIsKeptCurrentWhileFollowing() {
    const auto w = Keeping(dir_.filePath(QStringLiteral("follow.sqlite")));
    w->Action("FollowLog")->trigger();
    const QString log = test::WriteLog(dir_, QStringLiteral("follow.txt"), kTwoPasses);
    RunKept(*w, log);
    ArchiveWindow* window = OpenArchiveWindow(*w);
    QVERIFY(window);
    auto* table = window->findChild<QTreeView*>(QStringLiteral("ArchivePasses"));
    QCOMPARE(table->model()->rowCount(), 2);
    QFile file(log);
    QVERIFY(file.open(QIODevice::Append));
    file.write("2026-12-01T12:30:00Z VESK>APRS:T#020,125,040,030,010,100,10100000\r\n");
    file.close();
    w->form->LookAtFollowedLog();
    QTRY_COMPARE(table->model()->rowCount(), 3);
    QCOMPARE(Row(*table, 0).first(), QStringLiteral("2026-12-01T12:30:00Z"));
  }

  // Archive Settings naming another file while a run follows: the frames from then on go there.
  void anotherFileTakesTheFollowedFramesFromThenOn() {
    const QString first = dir_.filePath(QStringLiteral("first.sqlite"));
    const QString second = dir_.filePath(QStringLiteral("second.sqlite"));
    const auto w = Keeping(first);
    w->Action("FollowLog")->trigger();
    const QString log = test::WriteLog(dir_, QStringLiteral("moved.txt"), kTwoPasses);
    RunKept(*w, log);
    prompt_.answer = ArchivePlace{false, second, QStringLiteral("DK0GS"), QString()};
    w->Action("MenuArchiveSettings")->trigger();
    QFile file(log);
    QVERIFY(file.open(QIODevice::Append));
    file.write("2026-12-01T12:30:00Z VESK>APRS:T#020,125,040,030,010,100,10100000\r\n");
    file.close();
    w->form->LookAtFollowedLog();
    w->form->ArchiveWriterThread()->Drain();
    ArchiveWindow* window = OpenArchiveWindow(*w);
    QVERIFY(window);
    auto* table = window->findChild<QTreeView*>(QStringLiteral("ArchivePasses"));
    QCOMPARE(table->model()->rowCount(), 1);
    QCOMPARE(Row(*table, 0).first(), QStringLiteral("2026-12-01T12:30:00Z"));
    window->SetFile(first);
    QVERIFY(Refilled(*window));
    QCOMPARE(table->model()->rowCount(), 2);
  }

  void anArchiveThatCannotBeWrittenIsToldAndTheRunGoesOn() {
    const QString notArchive = dir_.filePath(QStringLiteral("notes.sqlite"));
    QFile file(notArchive);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("shopping list\n");
    file.close();
    const auto w = Keeping(notArchive);
    const QString log = test::WriteLog(dir_, QStringLiteral("kept.txt"), kTwoPasses);
    w->Open(log);
    QCOMPARE(w->Find<QComboBox>("Combo1")->count(), 5);
    QTRY_COMPARE(w->Text("Text4"), notArchive + QStringLiteral(": not a VESK archive"));
    QCOMPARE(test::ReadAll(notArchive), QByteArray("shopping list\n"));
    QVERIFY(QFile::exists(dir_.filePath(QStringLiteral("kept.tlm"))));
  }

  // Clock times are kept only in the zone the settings give; without it they are told, as are
  // frames without a time.
  void framesWithoutAnInstantAreLeftOutAndTold() {
    const QString archive = dir_.filePath(QStringLiteral("zone.sqlite"));
    const auto w = Keeping(archive);
    const QString log =
        test::WriteLog(dir_, QStringLiteral("clock.txt"),
                       {"2026-12-01 10:00:00 VESK>APRS:T#001,120,040,030,010,100,10100000",
                        "2026-12-01 10:00:30 VESK>APRS:T#002,124,040,030,010,100,10100000",
                        "VESK>APRS:T#003,128,040,030,010,100,10100000"});
    RunKept(*w, log);
    QCOMPARE(w->Text("Text4"),
             archive + QStringLiteral(": 2 frames left out of the archive: their times have no "
                                      "zone; set the clock zone in Archive Settings, 1 frame "
                                      "left out of the archive: it has no time"));
    prompt_.answer =
        ArchivePlace{false, archive, QStringLiteral("DK0GS"), QStringLiteral("+01:00")};
    w->Action("MenuArchiveSettings")->trigger();
    RunKept(*w, log);
    QCOMPARE(w->Text("Text4"),
             archive + QStringLiteral(": 1 frame left out of the archive: it has no time"));
    ArchiveWindow* window = OpenArchiveWindow(*w);
    QVERIFY(window);
    window->findChild<QComboBox*>(QStringLiteral("ArchiveRange"))
        ->setCurrentIndex(ArchiveWindow::kEverything);
    QVERIFY(Refilled(*window));
    auto* table = window->findChild<QTreeView*>(QStringLiteral("ArchivePasses"));
    QCOMPARE(table->model()->rowCount(), 1);
    // The receiver's clock one hour east of UTC: 10:00 is 09:00Z.
    QCOMPARE(Row(*table, 0).first(), QStringLiteral("2026-12-01T09:00:00Z"));
  }

  void withoutKeepInArchiveNothingIsStored() {
    Window w;
    w.Open(test::WriteLog(dir_, QStringLiteral("plain.txt"), kTwoPasses));
    QCOMPARE(w.Find<QComboBox>("Combo1")->count(), 5);
    QVERIFY(!w.form->ArchiveWriterThread());
    QVERIFY(!QFile::exists(w.form->ArchiveFile()));
  }

  void saveTrendDrawsWithoutADisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    const QString db = dir_.filePath(QStringLiteral("trend.sqlite"));
    const QString png = dir_.filePath(QStringLiteral("saved.png"));
    const QString svg = dir_.filePath(QStringLiteral("saved.svg"));
    QTest::newRow("png") << QStringList{"--save-trend", "1", png, "--archive", db} << 0 << "";
    QTest::newRow("svg, a station over a day")
        << QStringList{"--save-trend", "5",          svg,    "--archive", db, "--station", "DK0GS",
                       "--from",       "2026-12-01", "--to", "2026-12-02"}
        << 0 << "";
    QTest::newRow("no such archive")
        << QStringList{"--save-trend", "1", png, "--archive", dir_.filePath("none.sqlite")} << 1
        << "none.sqlite: no such archive";
    QTest::newRow("no pass in the range")
        << QStringList{"--save-trend", "1", png, "--archive", db, "--from", "2027-01-01"} << 1
        << "no passes in the range";
    QTest::newRow("picture not written")
        << QStringList{"--save-trend", "1", dir_.filePath("missing/x.png"), "--archive", db} << 1
        << "missing/x.png: ";
    QTest::newRow("channel 6") << QStringList{"--save-trend", "6", png, "--archive", db} << 2
                               << "the channel of --save-trend is one of 1 to 5";
    QTest::newRow("no archive") << QStringList{"--save-trend", "1", png} << 2
                                << "--save-trend reads the archive --archive names";
    QTest::newRow("bad time") << QStringList{"--save-trend",    "1", png, "--archive", db, "--to",
                                             "2026-12-01T12:00"}
                              << 2 << "--to takes YYYY-MM-DD or an instant with its zone";
    QTest::newRow("not a picture") << QStringList{"--save-trend", "1", "x.jpg", "--archive", db}
                                   << 2 << "the trend is saved as a .png or an .svg file";
    QTest::newRow("a password in the URI") << QStringList{"--archive", kPasswordUri} << 2
                                           << "--archive: the connection URI holds a password";
    QTest::newRow("station without the trend") << QStringList{"--station", "DK0GS"} << 2
                                               << "--from, --to and --station go with --save-trend";
  }

  void saveTrendDrawsWithoutADisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, error);
    const QString db = dir_.filePath(QStringLiteral("trend.sqlite"));
    if (!QFile::exists(db)) {
      const auto w = Keeping(db);
      RunKept(*w, test::WriteLog(dir_, QStringLiteral("trend.txt"), kTwoPasses));
    }
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
      env.remove(QString::fromLatin1(name));
    }
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(VESK_DECODER_PATH), arguments);
    QVERIFY(program.waitForFinished(30000));
    const QString stdErr = QString::fromLocal8Bit(program.readAllStandardError());
    QCOMPARE(program.exitCode(), status);
    if (status == 0) {
      const QString picture = arguments[2];
      if (picture.endsWith(QStringLiteral(".png"))) {
        QVERIFY(!QImage(picture).isNull());
      } else {
        QVERIFY(test::ReadAll(picture).contains("TX Temp"));
      }
    } else {
      QVERIFY2(stdErr.contains(error), qPrintable(stdErr));
    }
  }
};

}  // namespace vesk::ui

QTEST_MAIN(vesk::ui::ArchiveTest)
#include "archive_test.moc"
