#pragma once

#include <QString>
#include <QStringList>

class QLocale;
class QWidget;

namespace vesk {
struct StreamOptions;
}  // namespace vesk

namespace vesk::ui {

// The settings the open command hands to the file dialog, in the dialog's own terms.
struct OpenDialogSettings {
  QString FileName;     // the preset file name
  QString Filter;       // pairs "description|pattern", joined by "|"
  int FilterIndex = 1;  // the filter shown first, counted from 1
  int Action = 1;       // 1: show as a file-open dialog, 2: as a file-save dialog
  QString InitDir;      // the folder the dialog starts in
};

// The file dialog.
class FileDialog {
 public:
  virtual ~FileDialog() = default;
  // Shows the dialog over `owner` and returns the chosen path; empty when the user cancels.
  virtual QString Show(const OpenDialogSettings& settings, QWidget* owner) = 0;
};

// The mouse pointer over the windows: busy (hourglass) until it is set back to normal.
// Setting it twice to busy and once to normal leaves it normal.
class BusyPointer {
 public:
  virtual ~BusyPointer() = default;
  virtual void SetBusy() = 0;
  virtual void SetNormal() = 0;
};

// Lets pending window events (repaints and waiting input) run before the caller goes on.
class EventPump {
 public:
  virtual ~EventPump() = default;
  virtual void RunPending() = 0;
};

// Ends the program at once: every window disappears and no further command runs.
class ProgramEnd {
 public:
  virtual ~ProgramEnd() = default;
  virtual void End() = 0;
};

// The services a window uses; tests hand in their own.
// Hands a web or "mailto:" address to the desktop's default program for it. Its result is not
// examined: nothing shows when no program is registered for the address.
class ShellOpen {
 public:
  virtual ~ShellOpen() = default;
  virtual void Open(const QString& address) = 0;
};

// Milliseconds since a fixed moment, for timing a run's progress.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual qint64 Milliseconds() = 0;
};

class KeptSettings;
class ListenPrompt;

struct Platform {
  FileDialog* dialog = nullptr;
  BusyPointer* pointer = nullptr;
  EventPump* events = nullptr;
  ProgramEnd* end = nullptr;
  ShellOpen* shell = nullptr;
  Clock* clock = nullptr;          // the real one when not given
  ListenPrompt* listen = nullptr;  // the real "Listen" dialog when not given
  // The name lookup and keep-alive of a link's stream (a TNC's or a server's): the system's
  // when not given.
  const StreamOptions* linkStream = nullptr;
  // What is remembered from one start to the next; nothing is when not given.
  KeptSettings* settings = nullptr;
};

// The real services of the window system.
[[nodiscard]] Platform QtPlatform();
// The real clock.
[[nodiscard]] Clock& SteadyClock();

// The dialog's filter text as Qt's name filters: "Text Files (*.txt)|*.txt" gives
// "Text Files (*.txt)". A pattern "*.*" means every file, as it does in the filter's own
// convention, so it becomes "*" ("All Files (*)"). A description without a pattern of its own
// gets it appended in parentheses; a trailing description without a pattern is dropped.
[[nodiscard]] QStringList QtNameFilters(const QString& filter);

// The decimal mark of `locale` for the session: its decimal point when that is one
// Latin-1 character, "." otherwise. The window takes it from Qt's locale, not from the C
// library's (DecimalMarkFromLocale, which the batch tool uses): Qt knows a locale's mark from
// its name alone, even where the C library has not generated that locale, and the two read
// the environment differently (LC_NUMERIC alone moves the C library's mark, not Qt's).
[[nodiscard]] char DecimalMarkOf(const QLocale& locale);

}  // namespace vesk::ui
