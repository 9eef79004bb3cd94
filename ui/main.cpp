#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QLocale>
#include <QStyleFactory>
#include <QTimer>

#include <cstdio>
#include <optional>

#include "core/session.h"
#include "core/version.h"
#include "ui/accessibility.h"
#include "ui/form1.h"
#include "ui/platform.h"

namespace {

void Print(std::FILE* stream, const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
}

// The usage text, naming the program by its name whatever path started it (before the
// application exists, Qt cannot name it at all).
QString HelpText(const QCommandLineParser& parser) {
  QString text = parser.helpText();
  const qsizetype from = text.indexOf(u' ') + 1;
  return text.replace(from, text.indexOf(u' ', from) - from, QCoreApplication::applicationName());
}

// What the command line asks for: a log to open (or none), or an exit status.
struct Command {
  std::optional<int> exitStatus;
  QString log;
};

// `arguments` without Qt's own options (QGuiApplication's, QApplication's, the X11
// platform's) and their values, as the application will leave them: with one dash or two,
// "-style=NAME" as well as "-style NAME". Taken out here, they need not wait for the
// application, which aborts the program when there is no display. An option of theirs without
// its value sets `error`.
QStringList WithoutQtOptions(const QStringList& arguments, QString& error) {
  static const QStringList withValue =
      QStringLiteral(
          "platform platformpluginpath platformtheme plugin qwindowgeometry geometry "
          "qwindowicon icon qwindowtitle title session style stylesheet display name "
          "visual qmljsdebugger")
          .split(u' ');
  static const QStringList withJoinedValue = {"style", "stylesheet", "qmljsdebugger"};
  static const QStringList flags = {"reverse", "testability", "widgetcount", "nograb", "dograb"};
  QStringList kept;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& arg = arguments[i];
    if (i > 0 && arg.startsWith(u'-')) {
      const QString name = arg.mid(arg.startsWith(QStringLiteral("--")) ? 2 : 1);
      if (withValue.contains(name)) {
        if (++i == arguments.size()) error = QStringLiteral("Missing value after '%1'.").arg(arg);
        continue;
      }
      if (name.contains(u'=') && withJoinedValue.contains(name.section(u'=', 0, 0))) continue;
      if (flags.contains(name)) continue;
    }
    kept << arg;
  }
  return kept;
}

// Reads `arguments` (the program name first) before the application exists. Help, the version
// and usage errors are answered here, on the terminal: they need no window.
Command ReadCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Decodes the telemetry frames of the VESK satellite in a receiver log and "
                     "shows them; writes the .tlm report and the .raw copy next to the log."));
  // Our own help option: Qt's adds --help-all, whose Qt options cannot be listed before the
  // application exists.
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Displays help on commandline options."));
  parser.addOption(help);
  const QCommandLineOption version = parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("LOG"),
                               QStringLiteral("The log to open, as File > Open Text File does."),
                               QStringLiteral("[LOG]"));
  QString qtError;
  const bool parsed = parser.parse(WithoutQtOptions(arguments, qtError)) && qtError.isEmpty();

  Command command;
  if (!parsed || parser.positionalArguments().size() > 1) {
    const QString error = !qtError.isEmpty() ? qtError
                          : parsed           ? QStringLiteral("only one LOG can be opened")
                                             : parser.errorText();
    Print(stderr,
          QStringLiteral("vesk-decoder: ") + error + QStringLiteral("\n\n") + HelpText(parser));
    command.exitStatus = 2;
  } else if (parser.isSet(help)) {
    Print(stdout, HelpText(parser));
    command.exitStatus = 0;
  } else if (parser.isSet(version)) {
    Print(stdout, QCoreApplication::applicationName() + u' ' +
                      QCoreApplication::applicationVersion() + u'\n');
    command.exitStatus = 0;
  } else if (!parser.positionalArguments().isEmpty()) {
    command.log = QFileInfo(parser.positionalArguments().first()).absoluteFilePath();
  }
  return command;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setApplicationName(QStringLiteral("vesk-decoder"));
  QCoreApplication::setApplicationVersion(QString::fromUtf8(vesk::version::kText));
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const Command command = ReadCommandLine(arguments);
  if (command.exitStatus) return *command.exitStatus;

  QApplication app(argc, argv);
  // One style everywhere, so that the layout's colours show as set.
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  vesk::ui::InstallAccessibility();
  // The program's one decoder session, for the window's whole life.
  vesk::DecoderSession session;
  session.decimalMark = vesk::ui::DecimalMarkOf(QLocale::system());

  vesk::ui::Form1 form(session, vesk::ui::QtPlatform());
  form.CentreOnScreen();
  form.show();
  // A log named on the command line is opened once the window shows, as the open command opens
  // the dialog's choice.
  if (!command.log.isEmpty()) {
    QTimer::singleShot(0, &form, [&form, log = command.log] { form.OpenLog(log); });
  }
  return QApplication::exec();
}
