#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "archive/archive.h"
#include "core/decode_run.h"
#include "core/session.h"

namespace vesk {

// What a run's frames are kept as: the station that heard them and the receiver clock's zone.
struct ArchiveSettings {
  std::string station;           // the receiving station's name
  std::optional<int> clockZone;  // minutes east of UTC, for lines that give a clock time
};

// The glue between a run and the archive: turns each frame the run adds into a row for
// `writer`, and commits when the run finishes. A frame without an instant to keep it at (no
// time, or a clock time without a clock zone) is left out and counted.
class ArchiveRunObserver : public RunObserver {
 public:
  // `session` and `writer` must outlive the observer; `source` is the log's absolute path or
  // the link's address.
  ArchiveRunObserver(const DecoderSession& session, RowSink& writer, ArchiveSettings settings,
                     std::string source);

  void RunStarted() override;
  void TaggedLine(std::string_view line) override;
  void FrameAdded(const TelemetryReport& report, const FrameRecord& frame,
                  std::uint64_t lineNumber) override;
  void RunFinished(std::size_t frameCount) override;

  // The source of the frames that follow (listening: the link, after the LOG's own lines).
  void SetSource(std::string source) { source_ = std::move(source); }

  // Frames of the run left out: their clock time has no zone; they have no time.
  [[nodiscard]] std::uint64_t LeftOutNoZone() const { return noZone_; }
  [[nodiscard]] std::uint64_t LeftOutNoTime() const { return noTime_; }

 private:
  const DecoderSession& session_;
  RowSink& writer_;
  ArchiveSettings settings_;
  std::string source_;
  std::string line_;  // the latest tagged line, whose frame FrameAdded tells
  std::uint64_t noZone_ = 0;
  std::uint64_t noTime_ = 0;
};

// The text that tells the frames of a run left out, one "\n"-ended sentence per reason
// ("12 frames left out of the archive: their times have no zone; give --clock-zone"); empty
// when none were.
[[nodiscard]] std::string LeftOutText(std::uint64_t noZone, std::uint64_t noTime);

}  // namespace vesk
