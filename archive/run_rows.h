#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "archive/archive.h"
#include "core/run_observer.h"

namespace vesk {

// What a run's frames are kept as: the station that heard them and the receiver clock's zone.
struct ArchiveSettings {
  std::string station;           // the receiving station's name
  std::optional<int> clockZone;  // minutes east of UTC, for lines that give a clock time
};

// The glue between a run and the archive: turns each frame the run adds into a row for
// `writer`, and commits when the run finishes. The row's station is the one the line names (a
// gateway's construct in its path), else the configured one; its source the log's absolute
// path or the link's address. A frame without an instant to keep it at (no time, or a clock
// time without a clock zone) is left out and counted.
class ArchiveRunObserver : public RunObserver {
 public:
  // `writer` must outlive the observer.
  ArchiveRunObserver(ArchiveRowSink& writer, ArchiveSettings settings);

  [[nodiscard]] unsigned PerLineHooks() const override { return kFrames; }
  void RunStarted() override;
  void FrameAdded(const FrameEvent& event) override;
  void RunFinished(std::size_t frameCount) override;

  // Frames of the run left out: their clock time has no zone; they have no time.
  [[nodiscard]] std::uint64_t LeftOutNoZone() const { return noZone_; }
  [[nodiscard]] std::uint64_t LeftOutNoTime() const { return noTime_; }

 private:
  ArchiveRowSink& writer_;
  ArchiveSettings settings_;
  std::string logPath_;    // the latest log's path as the run gives it
  std::string logSource_;  // and as it is kept
  std::uint64_t noZone_ = 0;
  std::uint64_t noTime_ = 0;
};

// The text that tells the frames of a run left out, one "\n"-ended sentence per reason
// ("12 frames left out of the archive: their times have no zone; give --clock-zone"); empty
// when none were.
[[nodiscard]] std::string LeftOutText(std::uint64_t noZone, std::uint64_t noTime);

}  // namespace vesk
