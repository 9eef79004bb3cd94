#include "cli/options.h"

#include "core/version.h"

namespace vesk {
namespace {

constexpr char kUsage[] =
    "Usage: vesk-decoder-cli [--no-tlm] [--no-raw] [--csv] [--verbose] LOG...\n"
    "       vesk-decoder-cli --follow [--no-tlm] [--no-raw] [--csv] [--verbose] LOG\n"
    "Decodes the VESK telemetry frames of each LOG and writes its .tlm report and .raw copy\n"
    "next to it.\n"
    "  --no-tlm   do not write the .tlm report\n"
    "  --no-raw   do not write the .raw copy\n"
    "  --csv      print the decoded frames as CSV on standard output; the per-log lines go\n"
    "             to standard error\n"
    "  --verbose  tell on standard error why a tagged report was not decoded\n"
    "  --follow   go on reading the lines appended to LOG while the receiver writes it,\n"
    "             until SIGINT (Ctrl+C) or SIGTERM; CSV rows are flushed as they come\n"
    "  --help     show this text\n"
    "  --version  show the program's version\n"
    "Exit status: 0 when every log was read and every side file written, 1 otherwise (also\n"
    "when a followed log is truncated or replaced), 2 for a usage error.\n";

ParsedCommand UsageError(const std::string& reason) {
  ParsedCommand command;
  command.exitStatus = 2;
  command.err = "vesk-decoder-cli: " + reason + "\n" + kUsage;
  return command;
}

}  // namespace

ParsedCommand ParseBatchCommand(const std::vector<std::string>& args) {
  ParsedCommand command;
  BatchOptions& options = command.options;
  bool optionsEnded = false;
  for (const std::string& arg : args) {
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
  return command;
}

}  // namespace vesk
