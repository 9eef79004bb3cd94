#pragma once

#include <string>
#include <utility>

#include "core/followed_run.h"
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
  FollowedRun(fresh, {}, sideFiles).Run(other.Path("vesk.txt"), false);
  return {ReadBytes(other.Path("vesk.tlm")), ReadBytes(other.Path("vesk.raw"))};
}

}  // namespace vesk
