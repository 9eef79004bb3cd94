#include "cli/options.h"

#include <iterator>

#include "core/version.h"

namespace vesk {
namespace {

constexpr char kUsage[] =
    "Usage: vesk-decoder-cli [--no-tlm] [--no-raw] [--csv] [--summary] [--verbose] "
    "[--source-call CALL] LOG...\n"
    "       vesk-decoder-cli --follow [--no-tlm] [--no-raw] [--csv] [--summary] [--verbose] "
    "[--source-call CALL] LOG\n"
    "       vesk-decoder-cli --kiss ADDRESS [--baud N] [--no-tlm] [--no-raw] [--csv] [--summary] "
    "[--verbose] [--source-call CALL] LOG\n"
    "Decodes the VESK telemetry frames of each LOG and writes its .tlm report and .raw copy\n"
    "next to it.\n"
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
    "  --help     show this text\n"
    "  --version  show the program's version\n"
    "Exit status: 0 when every log was read and every side file written, 1 otherwise (also\n"
    "when a followed log is truncated or replaced, or the LOG listened into cannot be\n"
    "written), 2 for a usage error.\n";

ParsedCommand UsageError(const std::string& reason) {
  ParsedCommand command;
  command.exitStatus = 2;
  // One line and where the help is: the whole help would push the reason off the screen.
  command.err = "vesk-decoder-cli: " + reason + "\nTry 'vesk-decoder-cli --help'\n";
  return command;
}

}  // namespace

ParsedCommand ParseBatchCommand(const std::vector<std::string>& args) {
  ParsedCommand command;
  BatchOptions& options = command.options;
  bool optionsEnded = false;
  std::optional<std::string> kiss;
  std::optional<std::string> baud;
  for (auto it = args.begin(); it != args.end(); ++it) {
    const std::string& arg = *it;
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
    } else if (arg == "--kiss" || arg == "--baud") {
      if (std::next(it) == args.end()) {
        return UsageError(arg + (arg == "--kiss" ? " needs an ADDRESS" : " needs a baud rate"));
      }
      (arg == "--kiss" ? kiss : baud) = *++it;
    } else if (arg == "--source-call") {
      if (std::next(it) == args.end()) return UsageError("--source-call needs a CALL");
      std::string error;
      options.sourceCall = ParseCallPattern(*++it, error);
      if (!options.sourceCall) return UsageError("--source-call: " + error);
    } else if (arg == "--help") {
      command.exitStatus = 0;
      command.out = kUsage;
      return command;
    } else if (arg == "--version") {
      command.exitStatus = 0;
      command.out = std::string("vesk-decoder-cli ") + version::kText + "\n";
      return command;
    } else {
      return UsageError("unknown option '" + arg + "'");
    }
  }
  if (options.logs.empty()) return UsageError("no LOG given");
  if (options.follow && options.logs.size() > 1) return UsageError("--follow takes one LOG");
  if (baud && !kiss) return UsageError("--baud needs --kiss");
  if (kiss) {
    if (options.follow) return UsageError("--kiss and --follow cannot be used together");
    if (options.logs.size() > 1) return UsageError("--kiss takes one LOG");
    std::string error;
    options.kiss = ParseTncAddress(*kiss, error);
    if (!options.kiss) return UsageError(error);
    if (baud) {
      if (options.kiss->kind != TncAddress::Kind::kSerial) {
        return UsageError("--baud is for a serial device, not for " + options.kiss->text);
      }
      const std::optional<int> rate = ParseBaud(*baud, error);
      if (!rate) return UsageError(error);
      options.kiss->baud = *rate;
    }
  }
  return command;
}

}  // namespace vesk
