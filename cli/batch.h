#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/channels.h"

namespace vesk {

// The batch tool: `args` are the command-line arguments after the program name. Decodes each
// LOG in order, as the window's open command does, in one session, printing a summary line
// per log (or CSV rows) to `out` and errors to `err`; the side files write numbers with
// `decimalMark`, the CSV always with ".". Returns the exit status: 0 when every log was read
// and every side file written, 1 otherwise, 2 for a usage error.
int RunBatch(const std::vector<std::string>& args, std::FILE* out, std::FILE* err,
             char decimalMark);

// The decimal mark of the user's numeric locale (LC_ALL, LC_NUMERIC, LANG), "." when it has
// none or when it is not a single byte.
char DecimalMarkFromLocale();

// The CSV header line: the log, the line, the label, a column per channel, the status bits.
std::string CsvHeader(const ChannelTable& channels);

// One CSV field, quoted when it holds a comma, a quote or a line end (RFC 4180).
std::string CsvField(std::string_view text);

}  // namespace vesk
