#pragma once

#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "core/source_call.h"
#include "live/aprs_is_login.h"
#include "live/tnc_address.h"

namespace vesk {

// What the batch tool's command line asks for.
struct BatchOptions {
  bool tlm = true;
  bool raw = true;
  bool csv = false;
  bool verbose = false;
  bool follow = false;
  bool summary = false;            // the pass summary after each log's summary line
  std::optional<TncAddress> kiss;  // --kiss: listen to this TNC and write its packets to the LOG
  // --aprs-is: listen to this server of the network as `call`, asking for `filter`.
  std::optional<ServerAddress> aprsIs;
  std::string call;
  std::string filter = kDefaultFilter;
  std::optional<CallPattern> sourceCall;  // --source-call: decode only this station's lines
  std::vector<std::string> logs;

  // The station's archive: with a run, its frames are stored there; with a reading command,
  // that is answered from it and no LOG is read.
  std::optional<std::string> archive;
  std::optional<std::string> station;  // the receiving station, by default the host's name
  std::optional<int> clockZone;        // the receiver clock's offset, minutes east of UTC
  int passGapMinutes = kDefaultPassGapMinutes;
  enum class Reading { kNone, kPasses, kTrend, kExport, kCoverage } reading = Reading::kNone;
  bool merged = false;  // --passes: the passes merged across stations
  // Several stations: those --merged and --coverage read (all when empty), or the names of
  // --merge's LOGs in order.
  std::vector<std::string> stations;
  bool merge = false;    // --merge: the LOGs' passes merged, without an archive
  int trendChannel = 0;  // 0 to 4, for --trend
  TrendPer per = TrendPer::kPass;
  TimeRange range;
};

// The command line read: the options to run with, or the answer that ends the tool at once
// (help, the version, a usage error) with the text for standard output or standard error.
struct ParsedCommand {
  BatchOptions options;
  std::optional<int> exitStatus;
  std::string out;
  std::string err;
};

// Reads the arguments after the program name. Arguments that do not start with "-" (and every
// argument after "--", and "-" alone) are LOGs; --kiss, --baud, --source-call, --aprs-is, --call
// and --filter take the next argument as their value. An unknown option, no LOG, --follow,
// --kiss or --aprs-is with more than one LOG, --kiss or --aprs-is with --follow, --kiss with
// --aprs-is, a TNC or server address, baud rate, call or filter that does not pass (with the
// check's sentence), --baud without --kiss or with a TCP address, --aprs-is without --call, and
// --call or --filter without --aprs-is are usage errors: status 2, the reason and the usage text
// in `err`. So are, for the archive: a bad --clock-zone, --pass-gap outside 1 to 1440, --trend
// outside 1 to 5, an unknown --per, a bad --from or --to time, --passes, --trend or --export
// with a LOG, without --archive or two of them at once, --per without --trend, --from or --to
// without one of them, and --station or --clock-zone without --archive (--clock-zone goes
// with --merge too). And for several stations: --merged without --passes, --stations without
// --merged, --coverage or --merge, an empty or repeated name in it, --merge with --archive,
// --follow, --kiss or --aprs-is or with fewer than two LOGs, two LOGs of one name, and a
// --stations count other than the LOGs'.
// --help and --version answer with status 0 in `out`; arguments after them are not read.
[[nodiscard]] ParsedCommand ParseBatchCommand(const std::vector<std::string>& args);

}  // namespace vesk
