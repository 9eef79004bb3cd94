/*
 * Stores the frames of decode runs in an archive, through either a server writer or a local store
 * and its writer; the constructor sets up at most one of them. StartRun comes first and gives the
 * run an observer feeding that writer, Commit pushes and checks along the way, and RunDone closes
 * the run with its counts. The flags that hold back repeated messages last from one run to the
 * next.
 */
#include "cli/tool_archive.h"

#include <unistd.h>

#include <climits>

#include "archive/postgres_module.h"

namespace vesk {
namespace {

std::string HostName() {
  // Zero-filled and one byte longer than the size passed on, so a name cut at the limit still ends
  // in a null.
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}

}  // namespace

ToolArchive::ToolArchive(const BatchOptions& options, BatchOutput& output)
    : options_(options), output_(output) {
  if (!options.archive) return;
  if (IsPostgresUri(*options.archive)) {
    const std::string uri = *options.archive;
    // The opener captures its own copy of the URI, since the server writer may call it later.
    server_ = std::make_unique<ServerWriter>(
        [uri](std::string& error) { return OpenPostgresStore(uri, false, error); });
    return;
  }
  std::string error;
  store_ = OpenArchive(*options.archive, ArchiveMode::kWrite, error);
  if (!store_) {
    output_.Problems({{*options.archive, error}});
    failed_ = true;
    return;
  }
  writer_ = std::make_unique<ArchiveWriter>(*store_);
}

ArchiveRunObserver* ToolArchive::StartRun() {
  // The cast gives both branches one pointer type; with neither writer the sink is null.
  ArchiveRowSink* const sink =
      server_ ? static_cast<ArchiveRowSink*>(server_.get()) : writer_.get();
  if (!sink) return nullptr;
  ArchiveSettings settings{options_.station.value_or(HostName()), options_.clockZone};
  // Replaces the previous run's observer, so the pointer returned for that run is dead from here
  // on.
  observer_ = std::make_unique<ArchiveRunObserver>(*sink, settings);
  return observer_.get();
}

void ToolArchive::Commit() {
  if (server_) {
    server_->Commit();
    CheckServer();
    return;
  }
  if (!writer_) return;
  writer_->Commit();
  CheckWriter();
}

void ToolArchive::CheckServer() {
  const ServerWriter::Status status = server_->Current();
  // Speaks only when the state differs from what was last told: repeated commits during one outage
  // give one message.
  if (status.away && !toldAway_) {
    output_.Problems({{*options_.archive, status.reason + "; " + std::to_string(status.waiting) +
                                              " frames wait for the server"}});
  } else if (!status.away && toldAway_) {
    output_.Tell(*options_.archive, "the server is back; " + std::to_string(status.waiting) +
                                        " frames wait to be archived");
  }
  toldAway_ = status.away;
  if (status.notKept > 0 && !toldNotKept_) {
    output_.Problems(
        {{*options_.archive, "frames not archived: the server is away and " +
                                 std::to_string(kMostWaitingFrames) + " frames wait already"}});
    toldNotKept_ = true;
  }
}

void ToolArchive::CheckWriter() {
  if (failed_ || writer_->Error().empty()) return;
  failed_ = true;
  output_.Problems(
      {{*options_.archive, writer_->Error() + "; the frames from here on are not archived"}});
}

std::string ToolArchive::RunDone() {
  if (!observer_ || (!writer_ && !server_)) return {};
  StoreCounts counts;
  if (server_) {
    // One more attempt for what waits; what is still waiting after it is not archived.
    server_->Drain();
    CheckServer();
    const ServerWriter::Status status = server_->Current();
    counts = status.counts;
    // With 3 frames waiting and 2 not kept, this reports 5 and sets the exit status to 1.
    if (status.waiting + status.notKept > 0) {
      output_.Problems({{*options_.archive, std::to_string(status.waiting + status.notKept) +
                                                " frames not archived: the server is away"}});
      failed_ = true;
    }
  } else {
    Commit();
    counts = writer_->Counts();
  }
  return std::to_string(counts.stored) + (counts.stored == 1 ? " frame" : " frames") +
         " archived, " + std::to_string(counts.alreadyKept) + " already kept";
}

void ToolArchive::TellLeftOut(const std::string& log) {
  if (!observer_) return;
  const std::string leftOut = LeftOutText(observer_->LeftOutNoZone(), observer_->LeftOutNoTime());
  // Needs a newline after the last line too: without one, end is npos and end + 1 wraps to 0.
  for (std::size_t at = 0; at < leftOut.size();) {
    const std::size_t end = leftOut.find('\n', at);
    output_.Tell(log, leftOut.substr(at, end - at));
    at = end + 1;
  }
}

}  // namespace vesk
