#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QLocale>
#include <QStyleFactory>
#include <QTimer>

#include <cstdio>
#include <optional>

#include "archive/archive.h"
#include "archive/archive_time.h"
#include "archive/postgres_module.h"
#include "core/session.h"
#include "core/version.h"
#include "live/aprs_is_login.h"
#include "live/link_status.h"
#include "live/tnc_address.h"
#include "ui/archive/archive_window.h"
#include "ui/chart/chart_picture.h"
#include "ui/look/text_codec.h"
#include "ui/platform/kept_settings.h"
#include "ui/platform/platform.h"
#include "ui/window/accessibility.h"
#include "ui/window/form1.h"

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

// What the command line asks for: a log to open (or none), a TNC or a server of the network to
// listen to into a LOG, a chart to save without a window, or an exit status.
struct Command {
  std::optional<int> exitStatus;
  QString log;
  QString kiss;  // the TNC's address, with `baud` for a device
  QString baud = QStringLiteral("9600");
  QString aprsIs;  // the server's address, with `call` and `filter`
  QString call;
  QString filter = QString::fromLatin1(vesk::kDefaultFilter);
  int saveChannel = 0;  // 1 to 5: the chart of that channel is saved to `picture`
  QString picture;
  QString archive;       // the archive the window keeps runs in and reads, for this start
  int trendChannel = 0;  // 1 to 5: the trend of that channel in `archive` is saved to `picture`
  vesk::ArchiveQuery trendQuery;
};

void UsageError(const QCommandLineParser& parser, const QString& error) {
  Print(stderr,
        QStringLiteral("vesk-decoder: ") + error + QStringLiteral("\n\n") + HelpText(parser));
}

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
  const QCommandLineOption kiss(
      QStringLiteral("kiss"),
      QStringLiteral("Listens to the TNC at ADDRESS (HOST:PORT, HOST for port 8001, or a serial "
                     "device's path) and "
                     "writes every packet heard into LOG, which is decoded as it is written."),
      QStringLiteral("ADDRESS"));
  const QCommandLineOption baud(
      QStringLiteral("baud"),
      QStringLiteral("The serial device's baud rate with --kiss (9600 unless given)."),
      QStringLiteral("N"));
  const QCommandLineOption saveChart(
      QStringLiteral("save-chart"),
      QStringLiteral("Decodes LOG without side files and saves the chart of channel N (1 to 5) "
                     "over the whole pass to FILE (.png or .svg), without a window."),
      QStringLiteral("N"));
  const QCommandLineOption aprsIs(
      QStringLiteral("aprs-is"),
      QStringLiteral("Listens to the APRS-IS server at ADDRESS (HOST:PORT, or HOST for port "
                     "14580, such as rotate.aprs2.net) as --kiss does: the network's copy of the "
                     "packets the filter asks for, logged in receive-only."),
      QStringLiteral("ADDRESS"));
  const QCommandLineOption call(
      QStringLiteral("call"),
      QStringLiteral("Your own call, to log in with --aprs-is (letters and digits with an "
                     "optional -SSID, at most 9 characters)."),
      QStringLiteral("CALL"));
  const QCommandLineOption filter(
      QStringLiteral("filter"),
      QStringLiteral("The server's filter with --aprs-is, passed on unchanged (b/VESK* unless "
                     "given)."),
      QStringLiteral("FILTER"));
  const QCommandLineOption archive(
      QStringLiteral("archive"),
      QStringLiteral("The archive the runs kept store into and the Archive window reads, for "
                     "this start, in place of the one Archive Settings names: an SQLite file, "
                     "or a PostgreSQL server's postgresql://USER@HOST[:PORT]/DBNAME URI (its "
                     "password in ~/.pgpass or PGPASSFILE, never in the URI)."),
      QStringLiteral("DB"));
  const QCommandLineOption saveTrend(
      QStringLiteral("save-trend"),
      QStringLiteral("Saves the trend of channel N (1 to 5) per pass in the archive --archive "
                     "names to FILE (.png or .svg), without a window."),
      QStringLiteral("N"));
  const QCommandLineOption from(
      QStringLiteral("from"),
      QStringLiteral("With --save-trend: the passes that start at T or later (YYYY-MM-DD or an "
                     "instant such as 2026-12-01T12:00:00Z)."),
      QStringLiteral("T"));
  const QCommandLineOption to(QStringLiteral("to"),
                              QStringLiteral("With --save-trend: the passes that start before T."),
                              QStringLiteral("T"));
  const QCommandLineOption station(
      QStringLiteral("station"),
      QStringLiteral("With --save-trend: the passes of the station NAME only."),
      QStringLiteral("NAME"));
  parser.addOptions(
      {kiss, baud, aprsIs, call, filter, saveChart, archive, saveTrend, from, to, station});
  parser.addPositionalArgument(
      QStringLiteral("LOG"), QStringLiteral("The log to open, as File > Open Text File does."),
      QStringLiteral("[LOG] | --kiss ADDRESS [--baud N] LOG | --aprs-is ADDRESS --call CALL "
                     "[--filter FILTER] LOG | --save-chart N FILE LOG | --save-trend N FILE "
                     "--archive DB [--from T] [--to T] [--station NAME]"));
  QString qtError;
  const bool parsed = parser.parse(WithoutQtOptions(arguments, qtError)) && qtError.isEmpty();

  Command command;
  const QStringList positional = parser.positionalArguments();
  QString error;
  if (!parsed) {
    error = !qtError.isEmpty() ? qtError : parser.errorText();
  } else if (parser.isSet(help)) {
    Print(stdout, HelpText(parser));
    command.exitStatus = 0;
    return command;
  } else if (parser.isSet(version)) {
    Print(stdout, QCoreApplication::applicationName() + u' ' +
                      QCoreApplication::applicationVersion() + u'\n');
    command.exitStatus = 0;
    return command;
  } else if (parser.isSet(saveTrend)) {
    bool number = false;
    command.trendChannel = parser.value(saveTrend).toInt(&number);
    std::optional<std::int64_t> fromMs, toMs;
    if (parser.isSet(kiss) || parser.isSet(baud) || parser.isSet(aprsIs) ||
        parser.isSet(saveChart)) {
      error =
          QStringLiteral("--save-trend takes neither --kiss, --baud, --aprs-is nor --save-chart");
    } else if (!number || command.trendChannel < 1 || command.trendChannel > 5) {
      error = QStringLiteral("the channel of --save-trend is one of 1 to 5");
    } else if (!parser.isSet(archive)) {
      error = QStringLiteral("--save-trend reads the archive --archive names");
    } else if (positional.size() != 1) {
      error = QStringLiteral("--save-trend takes one FILE");
    } else if (!vesk::ui::PictureFormatOf(positional[0])) {
      error = QStringLiteral("the trend is saved as a .png or an .svg file");
    } else if (parser.isSet(from) &&
               !(fromMs = vesk::ParseRangeTime(parser.value(from).toStdString()))) {
      error = QStringLiteral("--from takes YYYY-MM-DD or an instant with its zone");
    } else if (parser.isSet(to) && !(toMs = vesk::ParseRangeTime(parser.value(to).toStdString()))) {
      error = QStringLiteral("--to takes YYYY-MM-DD or an instant with its zone");
    } else {
      command.picture = positional[0];
      command.archive = parser.value(archive);
      command.trendQuery.range = {fromMs, toMs};
      if (parser.isSet(station)) {
        command.trendQuery.station = vesk::ui::ToLocalBytes(parser.value(station));
      }
    }
  } else if (parser.isSet(from) || parser.isSet(to) || parser.isSet(station)) {
    error = QStringLiteral("--from, --to and --station go with --save-trend");
  } else if (parser.isSet(saveChart) && parser.isSet(archive)) {
    error = QStringLiteral("--save-chart takes no --archive");
  } else if (parser.isSet(saveChart)) {
    bool number = false;
    command.saveChannel = parser.value(saveChart).toInt(&number);
    if (parser.isSet(kiss) || parser.isSet(baud) || parser.isSet(aprsIs)) {
      error = QStringLiteral("--save-chart takes neither --kiss, --baud nor --aprs-is");
    } else if (!number || command.saveChannel < 1 || command.saveChannel > 5) {
      error = QStringLiteral("the channel of --save-chart is one of 1 to 5");
    } else if (positional.size() != 2) {
      error = QStringLiteral("--save-chart takes a FILE and a LOG");
    } else if (!vesk::ui::PictureFormatOf(positional[0])) {
      error = QStringLiteral("the chart is saved as a .png or an .svg file");
    } else {
      command.picture = positional[0];
      command.log = positional[1];
    }
  } else if (parser.isSet(aprsIs)) {
    std::string why;
    if (parser.isSet(kiss) || parser.isSet(baud)) {
      error = QStringLiteral("--aprs-is takes neither --kiss nor --baud");
    } else if (!parser.isSet(call)) {
      error = QStringLiteral("--aprs-is needs --call with your own call");
    } else if (positional.size() != 1) {
      error = QStringLiteral("--aprs-is takes one LOG, which it writes");
    } else if (!vesk::ParseServerAddress(parser.value(aprsIs).toStdString(), why) ||
               !vesk::ValidCall(parser.value(call).toStdString(), why) ||
               (parser.isSet(filter) &&
                !vesk::ValidFilter(vesk::ui::ToLocalBytes(parser.value(filter)), why))) {
      error = QString::fromStdString(why);
    } else {
      command.aprsIs = parser.value(aprsIs);
      command.call = parser.value(call);
      if (parser.isSet(filter)) command.filter = parser.value(filter);
      command.log = positional[0];
    }
  } else if (parser.isSet(call) || parser.isSet(filter)) {
    error = QStringLiteral("%1 goes with --aprs-is")
                .arg(parser.isSet(call) ? QStringLiteral("--call") : QStringLiteral("--filter"));
  } else if (parser.isSet(kiss) || parser.isSet(baud)) {
    std::string why;
    std::optional<vesk::TncAddress> tnc;
    if (!parser.isSet(kiss)) {
      error = QStringLiteral("--baud goes with --kiss");
    } else if (positional.size() != 1) {
      error = QStringLiteral("--kiss takes one LOG, which it writes");
    } else if (!(tnc = vesk::ParseTncAddress(parser.value(kiss).toStdString(), why))) {
      error = QString::fromStdString(why);
    } else if (parser.isSet(baud) && tnc->kind != vesk::TncAddress::Kind::kSerial) {
      error = QStringLiteral("--baud is for a serial device, not for ") + parser.value(kiss);
    } else if (parser.isSet(baud) && !vesk::ParseBaud(parser.value(baud).toStdString(), why)) {
      error = QString::fromStdString(why);
    } else if (const std::optional<std::string> refused = vesk::RefusedTncText(*tnc)) {
      // Not a usage error: the device named is not one, as the batch tool says.
      Print(stderr, QStringLiteral("vesk-decoder: ") + vesk::ui::FromLocalBytes(*refused) + u'\n');
      command.exitStatus = 1;
      return command;
    } else {
      command.kiss = parser.value(kiss);
      if (parser.isSet(baud)) command.baud = parser.value(baud);
      command.log = positional[0];
    }
  } else if (positional.size() > 1) {
    error = QStringLiteral("only one LOG can be opened");
  } else if (!positional.isEmpty()) {
    command.log = positional.first();
  }
  if (error.isEmpty() && parser.isSet(archive)) {
    const std::string value = vesk::ui::ToLocalBytes(parser.value(archive));
    if (vesk::IsPostgresUri(value)) {
      // A server's URI is taken as it is, and never one that holds a password.
      if (const std::optional<std::string> problem = vesk::PostgresUriProblem(value)) {
        error = QStringLiteral("--archive: ") + vesk::ui::FromLocalBytes(*problem);
      } else if (command.trendChannel == 0) {
        command.archive = parser.value(archive);
      }
    } else if (command.trendChannel == 0) {
      command.archive = QFileInfo(parser.value(archive)).absoluteFilePath();
    }
  }
  if (!error.isEmpty()) {
    UsageError(parser, error);
    command.exitStatus = 2;
    return command;
  }
  if (!command.log.isEmpty()) command.log = QFileInfo(command.log).absoluteFilePath();
  return command;
}

// --save-chart: the log decoded without side files in a window that is never shown, the chart
// of the channel saved from it. 0 when saved; 1 when the log cannot be read, holds no frame or
// the picture cannot be written, with the reason on standard error.
int SaveChart(vesk::DecoderSession& session, const Command& command) {
  session.WriteTLMFile = false;
  session.WriteRawFile = false;
  vesk::ui::Form1 form(session, vesk::ui::QtPlatform());
  form.OpenLog(command.log);
  const vesk::RunOutcome* outcome = form.LastOutcome();
  QString error;
  if (outcome == nullptr || !outcome->ran) {
    error = outcome && !outcome->problems.empty()
                ? vesk::ui::FromLocalBytes(outcome->problems.front().reason)
                : QStringLiteral("cannot open the log");
  } else if (outcome->frameCount == 0) {
    error = QStringLiteral("no VESK frames found");
  }
  if (error.isEmpty()) {
    form.SelectChannel(command.saveChannel - 1);
    if (!form.SaveChart(command.picture, error)) {
      Print(stderr, QStringLiteral("vesk-decoder: ") + command.picture + QStringLiteral(": ") +
                        error + u'\n');
      return 1;
    }
    return 0;
  }
  Print(stderr,
        QStringLiteral("vesk-decoder: ") + command.log + QStringLiteral(": ") + error + u'\n');
  return 1;
}

// --save-trend: 0 when saved; 1 when the archive cannot be read, holds no pass in the range or
// the picture cannot be written, with the reason on standard error.
int SaveTrend(vesk::DecoderSession& session, const Command& command) {
  vesk::InitChannels(session.channels);
  QString error;
  if (!vesk::ui::SaveTrend(vesk::ui::ToLocalBytes(command.archive), command.trendQuery,
                           command.trendChannel - 1, session.channels, session.decimalMark,
                           command.picture, error)) {
    Print(stderr, QStringLiteral("vesk-decoder: ") + error + u'\n');
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setApplicationName(QStringLiteral("vesk-decoder"));
  QCoreApplication::setApplicationVersion(QString::fromUtf8(vesk::version::kText));
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const Command command = ReadCommandLine(arguments);
  if (command.exitStatus) return *command.exitStatus;
  // A chart saved from the command line is drawn offscreen, so that the picture depends on no
  // display and its dots per inch, and so that it needs no display at all.
  if (command.saveChannel > 0 || command.trendChannel > 0) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }

  QApplication app(argc, argv);
  // One style everywhere, so that the layout's colours show as set.
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  vesk::ui::InstallAccessibility();
  // The program's one decoder session, for the window's whole life.
  vesk::DecoderSession session;
  session.decimalMark = vesk::ui::DecimalMarkOf(QLocale::system());

  if (command.saveChannel > 0) return SaveChart(session, command);
  if (command.trendChannel > 0) return SaveTrend(session, command);

  // The settings kept from the last start; a chart saved above keeps none.
  vesk::ui::KeptSettings kept(vesk::ui::KeptSettings::UserFilePath());
  vesk::ui::Platform platform = vesk::ui::QtPlatform();
  platform.settings = &kept;
  vesk::ui::Form1 form(session, platform);
  if (!command.archive.isEmpty()) form.SetArchiveFile(command.archive);
  form.CentreOnScreen();
  form.show();
  // A log named on the command line is opened once the window shows, as the open command opens
  // the dialog's choice.
  if (!command.kiss.isEmpty()) {
    QTimer::singleShot(0, &form,
                       [&form, &command] { form.Listen(command.kiss, command.baud, command.log); });
  } else if (!command.aprsIs.isEmpty()) {
    QTimer::singleShot(0, &form, [&form, &command] {
      form.ListenToServer(command.aprsIs, command.call, command.filter, command.log);
    });
  } else if (!command.log.isEmpty()) {
    QTimer::singleShot(0, &form, [&form, log = command.log] { form.OpenLog(log); });
  }
  return QApplication::exec();
}
