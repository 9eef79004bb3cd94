#include "cli/tool_archive.h"

#include <unistd.h>

#include <climits>
#include <filesystem>

namespace vesk {
namespace {

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}

}  // namespace

ToolArchive::ToolArchive(const BatchOptions& options, const DecoderSession& session,
                         BatchOutput& output)
    : options_(options), session_(session), output_(output) {
  if (!options.archive) return;
  std::string error;
  store_ = OpenArchive(*options.archive, ArchiveMode::kWrite, error);
  if (!store_) {
    output_.Problems({{*options.archive, error}});
    failed_ = true;
    return;
  }
  writer_ = std::make_unique<ArchiveWriter>(*store_);
}

ArchiveRunObserver* ToolArchive::StartRun(const std::string& source) {
  if (!writer_) return nullptr;
  ArchiveSettings settings{options_.station.value_or(HostName()), options_.clockZone};
  observer_ = std::make_unique<ArchiveRunObserver>(session_, *writer_, settings, source);
  return observer_.get();
}

void ToolArchive::Commit() {
  if (!writer_) return;
  writer_->Commit();
  CheckWriter();
}

void ToolArchive::CheckWriter() {
  if (failed_ || writer_->Error().empty()) return;
  failed_ = true;
  output_.Problems(
      {{*options_.archive, writer_->Error() + "; the frames from here on are not archived"}});
}

std::string ToolArchive::RunDone() {
  if (!writer_ || !observer_) return {};
  Commit();
  const StoreCounts& counts = writer_->Counts();
  return std::to_string(counts.stored) + (counts.stored == 1 ? " frame" : " frames") +
         " archived, " + std::to_string(counts.alreadyKept) + " already kept";
}

void ToolArchive::TellLeftOut(const std::string& log) {
  if (!observer_) return;
  const std::string leftOut = LeftOutText(observer_->LeftOutNoZone(), observer_->LeftOutNoTime());
  for (std::size_t at = 0; at < leftOut.size();) {
    const std::size_t end = leftOut.find('\n', at);
    output_.Tell(log, leftOut.substr(at, end - at));
    at = end + 1;
  }
}

std::string LogSource(const std::string& log) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(log, ec);
  return ec ? log : absolute.lexically_normal().string();
}

}  // namespace vesk
