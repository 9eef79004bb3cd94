#pragma once

#include <cstdio>

#include "cli/options.h"

namespace vesk {

// --merge: decodes each LOG as the frames of its station (options.stations, in order), keeps
// them in an archive in memory, and prints the merged passes: a summary line per LOG (with the
// frames left out for want of an instant), then with --csv the header and a row per frame of
// the merged passes (the first arrival's row, then the station that heard it first and how
// many did), with --summary each merged pass's summary and each station's share. Writes no
// side files. Returns the exit status as a run over the LOGs does.
int MergeLogs(const BatchOptions& options, std::FILE* out, std::FILE* err, char decimalMark);

}  // namespace vesk
