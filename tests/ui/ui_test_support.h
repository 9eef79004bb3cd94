#pragma once

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/session.h"
#include "ui/platform/kept_settings.h"
#include "ui/platform/platform.h"
#include "ui/window/form1.h"

namespace vesk::ui::test {

// Answers the file dialog from a queue of paths (an empty path is a cancel) and records the
// settings it was shown with.
class FakeDialog : public FileDialog {
 public:
  QString Show(const OpenDialogSettings& settings, QWidget* /*owner*/) override {
    shown.push_back(settings);
    if (answers.empty()) return {};
    QString answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  std::vector<QString> answers;
  std::vector<OpenDialogSettings> shown;
};

// Records every change of the pointer: "busy" or "normal".
class FakePointer : public BusyPointer {
 public:
  void SetBusy() override { changes << QStringLiteral("busy"); }
  void SetNormal() override { changes << QStringLiteral("normal"); }
  QStringList changes;
};

// Lets the real pending events run, after calling `before` (once per call) so that a test can
// look at the window at that moment.
class FakeEvents : public EventPump {
 public:
  void RunPending() override {
    ++calls;
    if (before) before();
    QCoreApplication::processEvents();
  }
  int calls = 0;
  std::function<void()> before;
};

class FakeEnd : public ProgramEnd {
 public:
  void End() override { ++calls; }
  int calls = 0;
};

// Records every address handed to the desktop.
class FakeShell : public ShellOpen {
 public:
  void Open(const QString& address) override { opened << address; }
  QStringList opened;
};

// A home of its own for the settings file and the program's data, for as long as it lives:
// XDG_CONFIG_HOME and XDG_DATA_HOME point into a fresh folder, so that no test reads or writes
// the user's settings, nor those of a test running beside it.
class SettingsHome {
 public:
  SettingsHome() {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.filePath(QStringLiteral("data"))));
  }

 private:
  QTemporaryDir dir_;
};

// A main window on fake services and a fresh decoder session whose numbers are written with
// `decimalMark`, with a settings file of its own that starts empty.
struct Window {
  // `clock` and `listen` stand in for the real ones when given.
  explicit Window(char decimalMark = '.', Clock* clock = nullptr, ListenPrompt* listen = nullptr)
      : clock_(clock), listen_(listen) {
    session.decimalMark = decimalMark;
    Start();
  }

  // The window closed and the program started again on the same settings file: a new session
  // and a new window, which read the file afresh.
  void Restart() {
    form.reset();
    const char mark = session.decimalMark;
    session = DecoderSession{};
    session.decimalMark = mark;
    Start();
  }

  template <typename T = QWidget>
  T* Find(const QString& name) const {
    return form->findChild<T*>(name);
  }
  QString Text(const QString& name) const { return Find<QLineEdit>(name)->text(); }
  QAction* Action(const QString& name) const { return form->findChild<QAction*>(name); }

  // Opens `path` through the open command, the dialog answering with it.
  void Open(const QString& path) {
    dialog.answers.push_back(path);
    form->OpenCommand();
  }

  DecoderSession session;
  FakeDialog dialog;
  FakePointer pointer;
  FakeEvents events;
  FakeEnd end;
  FakeShell shell;
  SettingsHome home;
  const QString settingsFile = KeptSettings::UserFilePath();
  std::unique_ptr<KeptSettings> kept;
  std::unique_ptr<Form1> form;

 private:
  void Start() {
    kept = std::make_unique<KeptSettings>(settingsFile);
    Platform platform{&dialog, &pointer, &events, &end, &shell, clock_, listen_};
    platform.settings = kept.get();
    form = std::make_unique<Form1>(session, platform);
  }

  Clock* clock_;
  ListenPrompt* listen_;
};

// Writes `lines` as a log with CR LF line ends into `dir`, returns its path.
inline QString WriteLog(const QTemporaryDir& dir, const QString& name,
                        const std::vector<std::string>& lines) {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
  for (const std::string& line : lines) {
    file.write(line.data(), static_cast<qint64>(line.size()));
    file.write("\r\n");
  }
  return path;
}

inline QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Three frames out of log order, a tagged line without a report and an untagged line.
inline const std::vector<std::string>& ThreeFrames() {
  static const std::vector<std::string> lines = {
      "10:00:01 VESK>APRS:T#010,125,040,030,010,100,10100000",
      "10:00:02 DL1ABC>APRS:!5130.12N/00720.45E> not for us",
      "10:00:31 VESK>APRS:T#003,120,060,020,012,110,01011111",
      "10:01:01 VESK>APRS:>VESK beacon",
      "10:01:31 VESK>APRS:T#007,118,080,025,015,128,1x1",
  };
  return lines;
}

}  // namespace vesk::ui::test
