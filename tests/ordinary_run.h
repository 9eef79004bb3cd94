#pragma once

#include <string>
#include <utility>

#include "core/decode_run.h"
#include "core/session.h"
#include "report/side_files.h"
#include "tests/test_files.h"

namespace vesk {

// The .tlm and .raw files of an ordinary run, in a fresh session and a folder of its own, over
// a copy of the log at `log` as it stands: what a log written live must give when opened later.
inline std::pair<std::string, std::string> OrdinaryRunOver(const std::string& log) {
  TempDir other;
  WriteBytes(other.Path("vesk.txt"), ReadBytes(log));
  DecoderSession fresh;
  DiskSideFiles sideFiles(fresh.channels, fresh.decimalMark);
  RunObserver quiet;
  DecodeLogFile(fresh, other.Path("vesk.txt"), quiet, sideFiles);
  return {ReadBytes(other.Path("vesk.tlm")), ReadBytes(other.Path("vesk.raw"))};
}

}  // namespace vesk
