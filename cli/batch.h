#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli/change_notices.h"

namespace vesk {

// The batch tool: `args` are the command-line arguments after the program name. Decodes each
// LOG in order, as the window's open command does, in one session, printing a summary line
// per log (or CSV rows) to `out` and errors to `err`; the side files write numbers with
// `decimalMark`, the CSV always with ".". With --follow, SIGINT and SIGTERM end the run from
// its start on, and `notices` tell when the followed log changed. Returns the exit status: 0
// when every log was read and every side file written, 1 otherwise, 2 for a usage error.
int RunBatch(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, char decimalMark,
             ChangeNotices& notices);
// The same with the kernel's notices.
int RunBatch(const std::vector<std::string>& args, std::FILE* out, std::FILE* err,
             char decimalMark);

}  // namespace vesk
