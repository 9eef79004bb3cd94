#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/source_call.h"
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
// argument after "--", and "-" alone) are LOGs; --kiss, --baud and --source-call take the next
// argument as their value. An unknown option, no LOG, --follow or --kiss with more than one LOG,
// --kiss with --follow, a TNC address, baud rate or call that does not parse (with the parse's
// sentence), and --baud without --kiss or with a TCP address are usage errors: status 2, the
// reason and the usage text in `err`.
// --help and --version answer with status 0 in `out`; arguments after them are not read.
[[nodiscard]] ParsedCommand ParseBatchCommand(const std::vector<std::string>& args);

}  // namespace vesk
