/*
 * Supplies the window's services through Qt, and converts filter texts and a locale's decimal
 * point for it. Each service is a small class hidden here and reached through its interface.
 * QtPlatform hands out pointers to function-local statics, so every call returns the same objects
 * and callers must not delete them. Just two of them hold state: the busy flag of the pointer and
 * the running timer of the clock.
 */
#include "ui/platform/platform.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QUrl>
#include <QWidget>

namespace vesk::ui {

QStringList QtNameFilters(const QString& filter) {
  const QStringList parts = filter.split(u'|');
  QStringList filters;
  // Takes whole pairs only: "A|*.a|B" splits into three parts, so the loop uses the first two and
  // stops before "B".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    const QString& pattern = parts[i + 1];
    const QString qtPattern = pattern == u"*.*" ? QStringLiteral("*") : pattern;
    const QString own = u'(' + pattern + u')';
    // "All Files (*.*)|*.*" already names its pattern, so its "(*.*)" becomes "(*)" in place and
    // nothing is appended.
    if (description.contains(own)) {
      description.replace(own, u'(' + qtPattern + u')');
    } else {
      description += QStringLiteral(" (") + qtPattern + u')';
    }
    filters << description;
  }
  return filters;
}

char DecimalMarkOf(const QLocale& locale) {
  const QString mark = locale.decimalPoint();
  if (mark.size() == 1 && mark[0].unicode() <= 0xFF) return static_cast<char>(mark[0].unicode());
  return '.';
}

namespace {

class QtFileDialog : public FileDialog {
 public:
  QString Show(const OpenDialogSettings& settings, QWidget* owner) override {
    const QStringList filters = QtNameFilters(settings.Filter);
    // FilterIndex counts from 1, the list from 0; an index outside the list gives an empty string,
    // which preselects no filter.
    QString selected = filters.value(settings.FilterIndex - 1);
    const QString start = settings.FileName.isEmpty()
                              ? settings.InitDir
                              : QDir(settings.InitDir).filePath(settings.FileName);
    if (settings.Action == 2) {
      QString chosen = QFileDialog::getSaveFileName(owner, QString(), start,
                                                    filters.join(QStringLiteral(";;")), &selected);
      // A name without an extension gets the one of the filter chosen, as the dialog's own
      // convention has it ("chart" under "PNG Picture (*.png)" saves "chart.png").
      const qsizetype star = selected.indexOf(QStringLiteral("(*."));
      if (!chosen.isEmpty() && QFileInfo(chosen).suffix().isEmpty() && star >= 0) {
        // Takes the first extension only: from "(*.png *.bmp)" the skip of three characters leaves
        // "png *.bmp)", the cuts then "png *.bmp" and "png".
        const QString suffix = selected.mid(star + 3).section(u')', 0, 0).section(u' ', 0, 0);
        if (!suffix.isEmpty() && suffix != QLatin1String("*")) chosen += u'.' + suffix;
      }
      return chosen;
    }
    return QFileDialog::getOpenFileName(owner, QString(), start, filters.join(QStringLiteral(";;")),
                                        &selected);
  }
};

class QtBusyPointer : public BusyPointer {
 public:
  void SetBusy() override {
    // Qt stacks override cursors, so a second push would need a second restore; the flag keeps at
    // most one of ours there.
    if (busy_) return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    busy_ = true;
  }
  void SetNormal() override {
    if (!busy_) return;
    QGuiApplication::restoreOverrideCursor();
    busy_ = false;
  }

 private:
  bool busy_ = false;
};

class QtEventPump : public EventPump {
 public:
  // Event handlers run inside this call, so the caller's state may have changed when it returns.
  void RunPending() override { QCoreApplication::processEvents(); }
};

class QtProgramEnd : public ProgramEnd {
 public:
  void End() override {
    // Hidden at once, so that no window shows or takes input any more, then out of every
    // event loop; main() then returns and the windows are destroyed.
    for (QWidget* window : QApplication::topLevelWidgets()) window->hide();
    QCoreApplication::exit(0);
  }
};

}  // namespace

namespace {

class QtShellOpen : public ShellOpen {
 public:
  void Open(const QString& address) override {
    QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
  }
};

}  // namespace

Clock& SteadyClock() {
  class Steady : public Clock {
   public:
    // Time zero is the first call of SteadyClock(), so only differences between readings carry
    // meaning.
    Steady() { timer_.start(); }
    qint64 Milliseconds() override { return timer_.elapsed(); }

   private:
    QElapsedTimer timer_;
  };
  static Steady clock;
  return clock;
}

Platform QtPlatform() {
  static QtFileDialog dialog;
  static QtBusyPointer pointer;
  static QtEventPump events;
  static QtProgramEnd end;
  static QtShellOpen shell;
  return {&dialog, &pointer, &events, &end, &shell, &SteadyClock()};
}

}  // namespace vesk::ui
