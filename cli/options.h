#pragma once

#include <optional>
#include <string>
#include <vector>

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
// in `err`.
// --help and --version answer with status 0 in `out`; arguments after them are not read.
[[nodiscard]] ParsedCommand ParseBatchCommand(const std::vector<std::string>& args);

}  // namespace vesk
