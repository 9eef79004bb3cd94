#include "archive/run_rows.h"

#include <utility>

#include "archive/archive_time.h"

namespace vesk {

ArchiveRunObserver::ArchiveRunObserver(const DecoderSession& session, RowSink& writer,
                                       ArchiveSettings settings, std::string source)
    : session_(session),
      writer_(writer),
      settings_(std::move(settings)),
      source_(std::move(source)) {}

void ArchiveRunObserver::RunStarted() {
  writer_.StartRun();
  noZone_ = 0;
  noTime_ = 0;
}

void ArchiveRunObserver::TaggedLine(std::string_view line) { line_.assign(line); }

void ArchiveRunObserver::FrameAdded(const TelemetryReport& report, const FrameRecord& frame,
                                    std::uint64_t lineNumber) {
  const FrameList& list = session_.frameList;
  const HeardTime heard = list.HeardAt(list.Count() - 1);
  const std::optional<HeardTime> instant = ArchiveInstant(heard, settings_.clockZone);
  if (!instant) {
    ++(heard.Known() ? noZone_ : noTime_);
    return;
  }
  ArchiveRow row;
  // The station a gateway's construct in the line's path names comes with the run's frame
  // event; until then every line is the configured station's.
  row.station = settings_.station;
  row.source = source_;
  row.line = line_;
  row.lineNumber = lineNumber;
  row.heard = *instant;
  row.label = report.Label();
  const int sequence = NumberedSequence(row.label);
  if (sequence >= 0) row.sequence = sequence;
  row.values = frame.Values;
  row.statusBits = frame.StatusBits;
  // The damaged-report check fills this once the run tells it.
  row.damaged = false;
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
