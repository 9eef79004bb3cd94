/*
 * Turns the frames a run reports into archive rows and passes them to a row sink. The sink hears
 * of the run's start, gets one row for each frame that has an instant, and is told to commit when
 * the run finishes. Frames without an instant are only counted, afresh for each run, and
 * LeftOutText puts such counts into words.
 */
#include "archive/run_rows.h"

#include <filesystem>
#include <utility>

#include "archive/archive_time.h"
#include "core/line_decoder.h"
#include "core/report_damage.h"

namespace vesk {

ArchiveRunObserver::ArchiveRunObserver(RowSink& writer, ArchiveSettings settings)
    : writer_(writer), settings_(std::move(settings)) {}

void ArchiveRunObserver::RunStarted() {
  writer_.StartRun();
  noZone_ = 0;
  noTime_ = 0;
}

void ArchiveRunObserver::FrameAdded(const FrameEvent& event) {
  const std::optional<HeardTime> instant = ArchiveInstant(event.heard, settings_.clockZone);
  if (!instant) {
    // A time that is known yet gave no instant lacked a zone, so this tells the two causes apart
    // without ArchiveInstant having to say why it gave none.
    ++(event.heard.Known() ? noZone_ : noTime_);
    return;
  }
  ArchiveRow row;
  const std::string_view named = event.Station();
  row.station = named.empty() ? settings_.station : std::string(named);
  if (event.sourceKind == SourceKind::kLog) {
    // A log is kept by its absolute path, without resolving links, worked out once per log.
    if (event.source != logPath_) {
      logPath_ = event.source;
      std::error_code ec;
      const std::filesystem::path absolute = std::filesystem::absolute(logPath_, ec);
      // Normalized as text alone: "/a/./b/../c.log" is kept as "/a/c.log". If no absolute path can
      // be had, the log's name stays as given.
      logSource_ = ec ? logPath_ : absolute.lexically_normal().string();
    }
    row.source = logSource_;
  } else {
    row.source = event.source;
  }
  row.line = event.line;
  row.lineNumber = event.lineNumber;
  row.heard = *instant;
  row.label = event.report.Label();
  const int sequence = NumberedSequence(row.label);
  // A negative result leaves the sequence unset, which the SQLite store keeps as NULL.
  if (sequence >= 0) row.sequence = sequence;
  row.values = event.frame.Values;
  row.statusBits = event.frame.StatusBits;
  row.damaged = FindDamage(event.report).has_value();
  writer_.Add(std::move(row));
}

void ArchiveRunObserver::RunFinished(std::size_t /*frameCount*/) { writer_.Commit(); }

std::string LeftOutText(std::uint64_t noZone, std::uint64_t noTime) {
  std::string text;
  if (noZone > 0) {
    text += std::to_string(noZone) +
            (noZone == 1 ? " frame left out of the archive: its time has no zone"
                         : " frames left out of the archive: their times have no zone") +
            "; give --clock-zone\n";
  }
  if (noTime > 0) {
    text += std::to_string(noTime) + (noTime == 1
                                          ? " frame left out of the archive: it has no time\n"
                                          : " frames left out of the archive: they have no time\n");
  }
  return text;
}

}  // namespace vesk
