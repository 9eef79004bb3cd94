// What the window keeps from one start to the next in its settings file, and what it does not:
// the Listen dialog's fields, the source call filter and the last log's folder are kept; the
// side-file switches and Follow Log start as they always do.
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>

#include "tests/ui/ui_test_support.h"
#include "ui/live/listen_dialog.h"
#include "ui/small_windows/source_call_dialog.h"

namespace vesk::ui {

using test::Window;

namespace {

// Answers the Listen dialog with fixed settings, recording what it was shown with.
class FakeListenPrompt : public ListenPrompt {
 public:
  std::optional<ListenSettings> Ask(const ListenSettings& settings, FileDialog& /*dialog*/,
                                    const QString& folder, QWidget* /*owner*/) override {
    shown.push_back(settings);
    folders << folder;
    return answer;
  }
  std::optional<ListenSettings> answer;
  std::vector<ListenSettings> shown;
  QStringList folders;
};

// Sets the source call through Settings > Source Call…, as the user types it and presses OK;
// the dialog's problem when it stays open.
QString SetSourceCall(Window& w, const QString& call) {
  w.Action("MenuSourceCall")->trigger();
  // The one open: a closed one is deleted only once the event loop runs.
  SourceCallDialog* dialog = nullptr;
  for (auto* open : w.form->findChildren<SourceCallDialog*>("SourceCallDialog")) {
    if (open->isVisible()) dialog = open;
  }
  if (dialog == nullptr) return QStringLiteral("no dialog");
  dialog->findChild<QLineEdit*>("SourceCall")->setText(call);
  dialog->accept();
  if (!dialog->isVisible()) return {};
  const QString problem = dialog->findChild<QLabel*>("SourceCallProblem")->text();
  dialog->reject();
  return problem;
}

}  // namespace

class SettingsTest : public QObject {
  Q_OBJECT

 private slots:
  void keptAcrossARestartExceptTheSwitches() {
    QTemporaryDir dir;
    FakeListenPrompt prompt;
    // A port nobody listens on: the link only tries.
    prompt.answer = ListenSettings{QStringLiteral("127.0.0.1:9"), QStringLiteral("19200"),
                                   dir.filePath("station.txt")};
    Window w('.', nullptr, &prompt);
    w.Action("MenuListen")->trigger();
    QVERIFY(w.form->IsListening());
    w.Open(test::WriteLog(dir, "pass.txt", test::ThreeFrames()));
    QCOMPARE(SetSourceCall(w, QStringLiteral(" vesk* ")), QString());
    for (const char* item : {"WriteRawFile", "WriteTLMFile", "FollowLog"}) {
      w.Action(item)->trigger();
    }
    // Written at once, into the configuration folder the environment names.
    QVERIFY(QFileInfo(w.settingsFile).isFile());
    QVERIFY(w.settingsFile.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + u'/'));

    w.Restart();
    QCOMPARE(w.session.sourceCall, std::optional(CallPattern{"VESK", true}));
    QVERIFY(w.session.WriteRawFile && w.session.WriteTLMFile);
    QVERIFY(w.Action("WriteRawFile")->isChecked() && w.Action("WriteTLMFile")->isChecked());
    QVERIFY(!w.Action("FollowLog")->isChecked());
    w.dialog.answers.push_back(QString());
    w.form->OpenCommand();
    QCOMPARE(w.dialog.shown.back().InitDir, dir.path());
    prompt.answer.reset();
    w.Action("MenuListen")->trigger();
    const ListenSettings& offered = prompt.shown.back();
    QCOMPARE(offered.address, QStringLiteral("127.0.0.1:9"));
    QCOMPARE(offered.baud, QStringLiteral("19200"));
    QCOMPARE(offered.log, dir.filePath("station.txt"));
    QCOMPARE(SourceCallDialog(QString()).Pattern(), std::nullopt);

    // Emptied, the filter is off again after the next start too.
    QCOMPARE(SetSourceCall(w, QString()), QString());
    QCOMPARE(w.session.sourceCall, std::nullopt);
    w.Restart();
    QCOMPARE(w.session.sourceCall, std::nullopt);
  }

  // The fields given with --kiss or --aprs-is are the dialog's next time; the day's LOG is kept
  // as none, so that the dialog offers the LOG of the day it opens on.
  void theFieldsOfKissAndAprsIsAreKeptAndTheDaysLogIsNot() {
    QTemporaryDir dir;
    FakeListenPrompt prompt;
    Window w('.', nullptr, &prompt);
    QCOMPARE(w.form->Listen(QStringLiteral("127.0.0.1:9"), QStringLiteral("9600"),
                            DayLogPath(dir.path())),
             QString());
    w.Restart();
    w.Action("MenuListen")->trigger();
    QCOMPARE(prompt.shown.back().address, QStringLiteral("127.0.0.1:9"));
    QCOMPARE(prompt.shown.back().source, ListenSettings::Source::kTnc);
    QCOMPARE(prompt.shown.back().log, QString());
    QCOMPARE(prompt.folders.back(), dir.path());

    // So are the fields of the network's server, given with --aprs-is.
    QCOMPARE(w.form->ListenToServer(QStringLiteral("127.0.0.1:9"), QStringLiteral("N0TEST-2"),
                                    QStringLiteral("b/VESK-1"), dir.filePath("net.txt")),
             QString());
    w.Restart();
    w.Action("MenuListen")->trigger();
    const ListenSettings& offered = prompt.shown.back();
    QCOMPARE(offered.source, ListenSettings::Source::kAprsIs);
    QCOMPARE(offered.server, QStringLiteral("127.0.0.1:9"));
    QCOMPARE(offered.call, QStringLiteral("N0TEST-2"));
    QCOMPARE(offered.filter, QStringLiteral("b/VESK-1"));
    QCOMPARE(offered.address, QStringLiteral("127.0.0.1:9"));
    QCOMPARE(offered.log, dir.filePath("net.txt"));
  }

  // A call that does not parse keeps the dialog open with the reason; a call in the file that
  // does not parse (edited by hand) filters nothing.
  void theSourceCallIsCheckedAndFiltersTheRunsThatFollow() {
    QTemporaryDir dir;
    Window w;
    QCOMPARE(SetSourceCall(w, QStringLiteral("VESK-16")),
             QStringLiteral("'VESK-16' is not a call: after the letters and digits only -SSID (0 "
                            "to 15) or * may follow"));
    QCOMPARE(w.session.sourceCall, std::nullopt);
    QCOMPARE(SetSourceCall(w, QStringLiteral("VESK-1")), QString());
    w.Open(test::WriteLog(dir, "calls.txt",
                          {"VESK-1>APRS:T#001,125,040,030,010,100,10100000",
                           "N0CALL-9>APRS::VESK-1   :T#002,200,040,030,010,100,10100000"}));
    QCOMPARE(w.Find<QComboBox>("Combo1")->count(), 1);

    QSettings(w.settingsFile, QSettings::IniFormat)
        .setValue(QStringLiteral("decoding/sourceCall"), QStringLiteral("not a call"));
    w.Restart();
    QCOMPARE(w.session.sourceCall, std::nullopt);
  }
};

}  // namespace vesk::ui

QTEST_MAIN(vesk::ui::SettingsTest)
#include "settings_test.moc"
