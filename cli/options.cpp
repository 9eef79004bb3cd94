/*
 * Turns the command line into a ParsedCommand: either options to run with, or a text and an exit
 * status to end with. One loop reads the arguments in any order; it checks values that stand alone
 * at once and keeps the raw text of those whose meaning depends on other options. The rules
 * between options follow, and their order matters: reading commands and --merge return early, so
 * the later checks concern only runs that decode a LOG or listen into one. Any error leaves
 * through UsageError, which drops what was read so far.
 */
#include "cli/options.h"

#include <algorithm>
#include <iterator>

#include "archive/archive_time.h"
#include "archive/postgres_module.h"
#include "core/version.h"
#include "report/side_files.h"

namespace vesk {
namespace {

// Printed unchanged by --help. The limits and defaults it names are written out by hand, so a
// change to a check or a default below needs the same change here.
constexpr char kUsage[] =
    "Usage: vesk-decoder-cli [--no-tlm] [--no-raw] [--csv] [--summary] [--verbose] "
    "[--source-call CALL] LOG...\n"
    "       vesk-decoder-cli --follow [--no-tlm] [--no-raw] [--csv] [--summary] [--verbose] "
    "[--source-call CALL] LOG\n"
    "       vesk-decoder-cli --kiss ADDRESS [--baud N] [--no-tlm] [--no-raw] [--csv] [--summary] "
    "[--verbose] [--source-call CALL] LOG\n"
    "       vesk-decoder-cli --aprs-is ADDRESS --call CALL [--filter FILTER] [--no-tlm] [--no-raw] "
    "[--csv] [--summary] [--verbose] [--source-call CALL] LOG\n"
    "       vesk-decoder-cli --archive DB --passes [--csv] [--from T] [--to T] [--station NAME] "
    "[--pass-gap MINUTES]\n"
    "       vesk-decoder-cli --archive DB --trend N [--per pass|day|frame] [--from T] [--to T] "
    "[--station NAME] [--pass-gap MINUTES]\n"
    "       vesk-decoder-cli --archive DB --export [--from T] [--to T] [--station NAME]\n"
    "       vesk-decoder-cli --archive DB --passes --merged [--stations A,B,...] [--csv] [--from "
    "T] "
    "[--to T]\n"
    "       vesk-decoder-cli --archive DB --coverage [--stations A,B,...] [--csv] [--from T] [--to "
    "T]\n"
    "       vesk-decoder-cli --merge [--stations A,B,...] [--clock-zone ZONE] [--csv] [--summary] "
    "LOG LOG...\n"
    "Decodes the VESK telemetry frames of each LOG and writes its .tlm report and .raw copy\n"
    "next to it; with --archive DB, a run also keeps its frames in the station's archive DB.\n"
    "  --no-tlm   do not write the .tlm report\n"
    "  --no-raw   do not write the .raw copy\n"
    "  --csv      print the decoded frames as CSV on standard output (heard, the time the\n"
    "             frame's line starts with; damaged, 1 for a damaged report); the per-log\n"
    "             lines go to standard error\n"
    "  --summary  after each log's line, its pass: first and last time heard, frames heard,\n"
    "             missed, repeated, out of order, not numbered and damaged, the loss, and\n"
    "             each channel's minimum, mean and maximum over the undamaged frames\n"
    "  --verbose  tell on standard error why a tagged report was not decoded, and which\n"
    "             field of a decoded report is damaged\n"
    "  --source-call CALL\n"
    "             decode only the tagged lines whose source call (the word before the first\n"
    "             '>', after a leading time) is CALL, such as VESK-1, or with VESK* any SSID;\n"
    "             the others are still copied to the .raw file, and counted\n"
    "  --follow   go on reading the lines appended to LOG while the receiver writes it,\n"
    "             until SIGINT (Ctrl+C) or SIGTERM; CSV rows are flushed as they come\n"
    "  --kiss ADDRESS\n"
    "             listen to the KISS TNC at ADDRESS (HOST:PORT of a software modem, such as\n"
    "             localhost:8001, HOST alone for port 8001, or a serial device such as\n"
    "             /dev/ttyUSB0) until SIGINT or SIGTERM: each packet heard is appended to LOG\n"
    "             as a line and decoded at once; LOG is created when missing; --verbose\n"
    "             also tells each frame not understood\n"
    "  --baud N   the serial device's baud rate: 1200, 2400, 4800, 9600 (the default), 19200,\n"
    "             38400, 57600 or 115200\n"
    "  --aprs-is ADDRESS\n"
    "             listen to the APRS-IS server at ADDRESS (HOST:PORT, or HOST for port 14580,\n"
    "             such as rotate.aprs2.net) until SIGINT or SIGTERM, as --kiss does: the\n"
    "             network's copy of every packet the filter asks for, heard by gateways\n"
    "             anywhere; the program only logs in, receive-only, and never sends a packet\n"
    "  --call CALL\n"
    "             the call to log in with, your own (letters and digits with an optional\n"
    "             -SSID, at most 9 characters); --aprs-is needs it\n"
    "  --filter FILTER\n"
    "             the server's filter, passed on unchanged (by default b/VESK*: packets whose\n"
    "             source call starts with VESK); an empty FILTER asks for none\n"
    "  --archive DB\n"
    "             keep the run's frames in the archive DB (created when missing), once each; or,\n"
    "             with --passes, --trend, --export or --coverage and no LOG, read it; DB is an\n"
    "             SQLite file, or a PostgreSQL server's postgresql://USER@HOST[:PORT]/DBNAME\n"
    "             (its password in ~/.pgpass, never in the URI)\n"
    "  --station NAME\n"
    "             the receiving station the frames are kept for (by default the host's name);\n"
    "             with a reading command, only that station's frames\n"
    "  --clock-zone ZONE\n"
    "             the fixed offset of the receiver's clock (+02:00, -0500, Z), so that frames\n"
    "             whose lines give a clock time without a zone are kept; without it they are\n"
    "             left out of the archive\n"
    "  --pass-gap MINUTES\n"
    "             a pass ends after this many minutes without a frame (1 to 1440, 20 by default)\n"
    "  --passes   list the archive's passes, oldest first: start, span, station, heard, missed,\n"
    "             loss, each channel's minimum, mean and maximum; with --csv as CSV\n"
    "  --trend N  channel N (1 to 5) over time as CSV: minimum, mean and maximum per pass, per\n"
    "             UTC day (--per day) or each frame (--per frame); damaged frames left out\n"
    "  --per pass|day|frame\n"
    "             what a --trend row stands for (pass by default)\n"
    "  --merged   with --passes, the passes merged across stations: each frame several\n"
    "             stations heard counted once, and how many stations heard the pass\n"
    "  --coverage each station's share of the merged passes: its passes, the frames it heard,\n"
    "             those only it heard, those it heard first, and its loss\n"
    "  --stations A,B,...\n"
    "             the stations --merged and --coverage take (all by default); with --merge,\n"
    "             the names of the LOGs' stations, in order (by default each LOG's name)\n"
    "  --merge    merge LOGs of the same passes heard by several stations, one station each,\n"
    "             without an archive: a summary line per LOG, then with --csv a row per frame\n"
    "             (who heard it first, and how many), with --summary each merged pass and\n"
    "             each station's share; no side files are written\n"
    "  --export   the archive's frames as CSV, as --csv writes them, then damaged, station and\n"
    "             source\n"
    "  --from T, --to T\n"
    "             the range read: T is YYYY-MM-DD (the day's start, UTC) or an instant such as\n"
    "             2026-12-01T12:00:00Z; --from inclusive, --to exclusive; a pass is in the range\n"
    "             when its start is\n"
    "  --help     show this text\n"
    "  --version  show the program's version\n"
    "Exit status: 0 when every log was read and every side file written, 1 otherwise (also\n"
    "when a followed log is truncated or replaced, the LOG listened into cannot be written, the\n"
    "server refuses the login, or the archive cannot be opened, written or read), 2 for a usage\n"
    "error.\n";

// A whole number from `low` to `high`, digits only.
std::optional<int> WholeNumber(const std::string& text, int low, int high) {
  // Five digits at most keep the value at 99999 or less, so the sum below cannot overflow an int.
  // Leading zeros count as digits: "00020" is 20, "000020" is refused.
  if (text.empty() || text.size() > 5) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // For "45" the value goes from 0 to 4, then to 4 * 10 + 5 = 45. A sign or a blank has already
    // ended the loop with nothing.
    value = value * 10 + (c - '0');
  }
  return value >= low && value <= high ? std::optional<int>(value) : std::nullopt;
}

ParsedCommand UsageError(const std::string& reason) {
  // A fresh command, so none of the options read before the error reach the caller.
  ParsedCommand command;
  command.exitStatus = 2;
  // One line and where the help is: the whole help would push the reason off the screen.
  command.err = "vesk-decoder-cli: " + reason + "\nTry 'vesk-decoder-cli --help'\n";
  return command;
}

// Names separated by commas into `names`: false for an empty or a repeated one.
bool StationNames(const std::string& text, std::vector<std::string>& names) {
  // A second --stations replaces the list of the first instead of adding to it.
  names.clear();
  for (std::size_t at = 0;;) {
    // Without a further comma the end of the text stands in for it. For "A,B" the first name ends
    // at 1 and the next search starts at 2, where the end, 3, closes "B".
    const std::size_t comma = std::min(text.find(',', at), text.size());
    std::string name = text.substr(at, comma - at);
    // A trailing comma is caught here too: after "A," the search starts at the text's end and cuts
    // an empty name. Names are compared exactly, so case makes them differ.
    if (name.empty() || std::find(names.begin(), names.end(), name) != names.end()) return false;
    names.push_back(std::move(name));
    if (comma == text.size()) return true;
    at = comma + 1;
  }
}

// The station of a LOG of --merge without --stations: its file name as the side files cut it.
std::string LogStation(const std::string& log) {
  const std::string cut = SideFilePath(log, "");
  // Without a '/' rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name.
  return cut.substr(cut.rfind('/') + 1);
}

// The rules of --merge, once the rest is read: LOGs only, of distinct stations.
ParsedCommand CheckMerge(ParsedCommand& command, bool live, bool reading) {
  // Called when the argument loop is done. `live` stands for --kiss or --aprs-is, `reading` for
  // any command that reads an archive. The result is an error or the caller's own command, moved
  // out, so the caller has to return it at once.
  BatchOptions& options = command.options;
  if (options.archive || reading) return UsageError("--merge reads LOGs, not an archive");
  if (options.station) return UsageError("--merge takes --stations, not --station");
  // `live` has to be passed in because options.kiss and options.aprsIs are still unset here:
  // ParseBatchCommand fills them only after its --merge branch has returned.
  if (options.follow || live) {
    return UsageError("--merge reads whole LOGs: no --follow, --kiss or --aprs-is");
  }
  if (options.logs.size() < 2) return UsageError("--merge takes two LOGs or more");
  // An empty list means that --stations was not given, since StationNames refuses an empty one.
  // The names then come from the LOGs and are stored in LOG order, because MergeLogs looks up a
  // LOG's station by the LOG's index.
  if (options.stations.empty()) {
    for (const std::string& log : options.logs) {
      const std::string name = LogStation(log);
      // LOGs of the same file name in different directories end up with the same station name.
      // They would count as one station in the merge, so the user has to name them.
      if (std::find(options.stations.begin(), options.stations.end(), name) !=
          options.stations.end()) {
        return UsageError("two LOGs named '" + name + "': give --stations");
      }
      options.stations.push_back(name);
    }
  } else if (options.stations.size() != options.logs.size()) {
    // MergeLogs takes stations[i] for logs[i], so a shorter list would be read past its end.
    return UsageError("--stations names " + std::to_string(options.stations.size()) +
                      " stations for " + std::to_string(options.logs.size()) + " LOGs");
  }
  // `command` is a reference, so without the move the return would copy it.
  return std::move(command);
}

}  // namespace

// On success the exit status and the texts stay as ParsedCommand sets them; only --help, --version
// and errors write them. Repeating an option that takes a value generally lets the last one win,
// but a reading command may be given only once.
ParsedCommand ParseBatchCommand(const std::vector<std::string>& args) {
  ParsedCommand command;
  BatchOptions& options = command.options;
  bool optionsEnded = false;
  // These keep the raw text until the loop has ended, so that --baud may stand before --kiss and a
  // conflict between two options is told before a fault in either value.
  std::optional<std::string> kiss;
  std::optional<std::string> baud;
  // Records that --per was given at all: options.per alone cannot tell an explicit "pass" from the
  // default.
  std::optional<std::string> per;
  bool ranged = false;
  bool stations = false;
  bool coverage = false;
  // Counts reading commands as they come, because options.reading holds only the last. The same
  // command given twice counts as two and is refused.
  int readings = 0;
  std::optional<std::string> aprsIs;
  std::optional<std::string> call;
  std::optional<std::string> filter;
  for (auto it = args.begin(); it != args.end(); ++it) {
    const std::string& arg = *it;
    // A lone "-" and an empty argument are taken as LOG names, as is everything after "--". A LOG
    // whose name starts with '-' therefore needs "--" before it.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      options.logs.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--no-tlm") {
      options.tlm = false;
    } else if (arg == "--no-raw") {
      options.raw = false;
    } else if (arg == "--csv") {
      options.csv = true;
    } else if (arg == "--verbose") {
      options.verbose = true;
    } else if (arg == "--follow") {
      options.follow = true;
    } else if (arg == "--summary") {
      options.summary = true;
    } else if (arg == "--merged") {
      options.merged = true;
    } else if (arg == "--merge") {
      options.merge = true;
    } else if (arg == "--coverage") {
      ++readings;
      coverage = true;
      options.reading = BatchOptions::Reading::kCoverage;
    } else if (arg == "--kiss" || arg == "--baud") {
      // Checked before the iterator moves on, since reading past the last argument is undefined.
      // The next argument is taken as the value whatever it looks like: in "--kiss --csv" the
      // address is "--csv".
      if (std::next(it) == args.end()) {
        return UsageError(arg + (arg == "--kiss" ? " needs an ADDRESS" : " needs a baud rate"));
      }
      (arg == "--kiss" ? kiss : baud) = *++it;
    } else if (arg == "--passes" || arg == "--export") {
      ++readings;
      options.reading =
          arg == "--passes" ? BatchOptions::Reading::kPasses : BatchOptions::Reading::kExport;
    } else if (arg == "--archive" || arg == "--station" || arg == "--clock-zone" ||
               arg == "--pass-gap" || arg == "--trend" || arg == "--per" || arg == "--from" ||
               arg == "--to" || arg == "--stations") {
      if (std::next(it) == args.end()) return UsageError(arg + " needs a value");
      const std::string& value = *++it;
      if (arg == "--archive") {
        // Beyond this an SQLite file name is not checked here; only a PostgreSQL URI has its form
        // looked at.
        if (value.empty()) return UsageError("--archive needs a file name or a connection URI");
        // The URI is not repeated: what it holds is never shown.
        if (IsPostgresUri(value)) {
          if (const auto problem = PostgresUriProblem(value))
            return UsageError("--archive: " + *problem);
        }
        options.archive = value;
      } else if (arg == "--station") {
        if (value.empty()) return UsageError("--station needs a name");
        options.station = value;
      } else if (arg == "--stations") {
        // Writes straight into options.stations, even when it fails halfway. That does no harm, as
        // UsageError returns a command of its own.
        if (!StationNames(value, options.stations)) {
          return UsageError("--stations takes names separated by commas, each once");
        }
        stations = true;
      } else if (arg == "--clock-zone") {
        options.clockZone = ParseClockZone(value);
        if (!options.clockZone) {
          return UsageError("'" + value + "' is not a clock zone (+02:00, -0500 or Z)");
        }
      } else if (arg == "--pass-gap") {
        // The bounds stand in the call, in the message and in the help text, and have to change
        // together.
        const std::optional<int> gap = WholeNumber(value, 1, 1440);
        if (!gap) return UsageError("--pass-gap takes whole minutes from 1 to 1440");
        options.passGapMinutes = *gap;
      } else if (arg == "--trend") {
        const std::optional<int> channel = WholeNumber(value, 1, 5);
        if (!channel) return UsageError("--trend takes a channel from 1 to 5");
        ++readings;
        options.reading = BatchOptions::Reading::kTrend;
        // Channels count from 1 on the command line and from 0 in the options: --trend 3 stores 2.
        options.trendChannel = *channel - 1;
      } else if (arg == "--per") {
        // Kept besides options.per for the check after the loop that --trend was given too.
        per = value;
        if (value == "pass") {
          options.per = TrendPer::kPass;
        } else if (value == "day") {
          options.per = TrendPer::kDay;
        } else if (value == "frame") {
          options.per = TrendPer::kFrame;
        } else {
          return UsageError("--per takes pass, day or frame, not '" + value + "'");
        }
      } else {
        // What is left of the names listed above is --from and --to. An option added to that list
        // needs a branch of its own before this one, or its value would be read as a time.
        const std::optional<std::int64_t> time = ParseRangeTime(value);
        if (!time) {
          return UsageError("'" + value +
                            "' is not a time (YYYY-MM-DD or an instant such as "
                            "2026-12-01T12:00:00Z)");
        }
        (arg == "--from" ? options.range.fromMs : options.range.toMs) = time;
        // Noted apart from the range itself, so that one check after the loop covers either end.
        ranged = true;
      }
    } else if (arg == "--aprs-is" || arg == "--call" || arg == "--filter") {
      if (std::next(it) == args.end()) {
        return UsageError(arg + (arg == "--aprs-is" ? " needs an ADDRESS"
                                 : arg == "--call"  ? " needs a CALL"
                                                    : " needs a FILTER"));
      }
      (arg == "--aprs-is" ? aprsIs : arg == "--call" ? call : filter) = *++it;
    } else if (arg == "--source-call") {
      // Unlike --call, this value is parsed at once, because it depends on no other option. The
      // parser's reason becomes part of the message.
      if (std::next(it) == args.end()) return UsageError("--source-call needs a CALL");
      std::string error;
      options.sourceCall = ParseCallPattern(*++it, error);
      if (!options.sourceCall) return UsageError("--source-call: " + error);
    } else if (arg == "--help") {
      // Ends the parsing at once: arguments after --help are not looked at, while an error before
      // it has already returned.
      command.exitStatus = 0;
      command.out = kUsage;
      return command;
    } else if (arg == "--version") {
      command.exitStatus = 0;
      command.out = std::string("vesk-decoder-cli ") + version::kText + "\n";
      return command;
    } else {
      // Reached by anything of two or more characters that starts with '-' and matched no name
      // above, so short forms such as "-h" end here.
      return UsageError("unknown option '" + arg + "'");
    }
  }
  // Has to come before the checks on options.reading, which holds only the last of several reading
  // commands and would let the others go unnoticed.
  if (readings > 1) {
    return UsageError(coverage ? "--coverage takes no --passes, --trend or --export"
                               : "--passes, --trend and --export go one at a time");
  }
  // Also refuses --merged with --coverage, which works on merged passes without it.
  if (options.merged && options.reading != BatchOptions::Reading::kPasses) {
    return UsageError("--merged needs --passes");
  }
  // Three commands take --stations: as a selection for --merged and --coverage, as the LOGs' names
  // for --merge.
  if (stations && !options.merged && !options.merge &&
      options.reading != BatchOptions::Reading::kCoverage) {
    return UsageError("--stations needs --merged, --coverage or --merge");
  }
  if (per && options.reading != BatchOptions::Reading::kTrend) {
    return UsageError("--per needs --trend");
  }
  // The range applies to what is read from an archive, so a run that decodes LOGs refuses it.
  // --coverage passes this check as well, being a reading command.
  if (ranged && options.reading == BatchOptions::Reading::kNone) {
    return UsageError("--from and --to need --passes, --trend or --export");
  }
  // Must stand before the next check: --merge takes --clock-zone without an archive. What --merge
  // forbids is told by CheckMerge.
  if (options.merge) return CheckMerge(command, kiss.has_value() || aprsIs, readings > 0);
  // When both are given without an archive, the message names --station.
  if (!options.archive && (options.station || options.clockZone)) {
    return UsageError(std::string(options.station ? "--station" : "--clock-zone") +
                      " needs --archive");
  }
  if (options.reading != BatchOptions::Reading::kNone) {
    if (!options.archive) {
      return UsageError(coverage ? "--coverage needs --archive"
                                 : "--passes, --trend and --export need --archive");
    }
    // The raw texts of --kiss and --aprs-is are enough here; their addresses need no parsing to be
    // refused.
    if (!options.logs.empty() || kiss || aprsIs || options.follow) {
      return UsageError(coverage ? "--coverage reads the archive, not a LOG"
                                 : "--passes, --trend and --export read the archive, not a LOG");
    }
    // A reading command is complete without a LOG and has to return before the next check, which
    // demands one.
    return command;
  }
  // From here on the command decodes. Listening needs a LOG as well, since the packets heard are
  // written into it.
  if (options.logs.empty()) return UsageError("no LOG given");
  if (options.follow && options.logs.size() > 1) return UsageError("--follow takes one LOG");
  if (baud && !kiss) return UsageError("--baud needs --kiss");
  // Conflicts and missing options are told first, then faults in the values themselves: address,
  // call, filter.
  if (aprsIs) {
    if (kiss) return UsageError("--aprs-is and --kiss cannot be used together");
    if (options.follow) return UsageError("--aprs-is and --follow cannot be used together");
    if (options.logs.size() > 1) return UsageError("--aprs-is takes one LOG");
    if (!call) return UsageError("--aprs-is needs --call with your own call");
    std::string error;
    options.aprsIs = ParseServerAddress(*aprsIs, error);
    if (!options.aprsIs) return UsageError(error);
    // ValidCall puts its reason into `error`, which is then the whole message.
    if (!ValidCall(*call, error)) return UsageError(error);
    options.call = *call;
    // Without --filter the default in the options stays. A given one replaces it even when empty,
    // which is why the optional is tested and not its text.
    if (filter) {
      if (!ValidFilter(*filter, error)) return UsageError(error);
      options.filter = *filter;
    }
  } else if (call || filter) {
    // Reached only without --aprs-is. When both are given, --call is the one named.
    return UsageError(std::string(call ? "--call" : "--filter") + " needs --aprs-is");
  }
  if (kiss) {
    if (options.follow) return UsageError("--kiss and --follow cannot be used together");
    if (options.logs.size() > 1) return UsageError("--kiss takes one LOG");
    std::string error;
    options.kiss = ParseTncAddress(*kiss, error);
    if (!options.kiss) return UsageError(error);
    if (baud) {
      // Whether the address is a serial device is known only once it is parsed, so --baud has to
      // be checked after it.
      if (options.kiss->kind != TncAddress::Kind::kSerial) {
        return UsageError("--baud is for a serial device, not for " + options.kiss->text);
      }
      const std::optional<int> rate = ParseBaud(*baud, error);
      if (!rate) return UsageError(error);
      // Without --baud the rate stays as ParseTncAddress left it.
      options.kiss->baud = *rate;
    }
  }
  return command;
}

}  // namespace vesk
