/*
 * Drives a log's bytes through the splitter and each tagged line through Handle, which decodes it,
 * notifies the observers and appends to the side files. Start must precede reading, since it sets
 * the paths, opens the side files and empties the frame list; Finish then takes the frame count.
 * Problems gather in outcome_ rather than ending the decoding, except for a read error, which ends
 * that read.
 */
#include "core/decode_run.h"

#include <utility>

#include "core/line_splitter.h"
#include "core/source_call.h"

namespace vesk {
namespace {

// Small enough that the bytes the kernel copies in are still in the cache when the lines are
// cut: a megabyte-sized buffer made the whole run a third slower.
constexpr std::size_t kChunk = 1 << 16;

}  // namespace

DecodeRun::DecodeRun(DecoderSession& session, RunObservers observers, SideFileWriter& files)
    : session_(session),
      observers_(std::move(observers)),
      files_(files),
      splitter_(std::make_unique<LineSplitter>()) {}

DecodeRun::~DecodeRun() = default;

bool DecodeRun::HoldsLine() const { return splitter_->HoldsLine(); }

std::uint64_t DecodeRun::Lines() const { return splitter_->Lines(); }

void DecodeRun::Start(const std::string& path, const ByteSource& log) {
  outcome_.ran = true;
  path_ = path;
  source_ = path;
  auto start = [&](SideFile kind, bool switchOn) {
    // A file whose switch is off here stays inactive for the whole run, even if the switch is
    // turned on later.
    if (!switchOn) return false;
    const std::string sidePath = files_.PathFor(kind, path);
    // Checked before the file is started, so that writing a side file cannot damage the log being
    // read.
    if (log.Is(sidePath)) {
      outcome_.problems.push_back(
          {sidePath, "is the log itself; it is left as it is and not written in this run"});
      return false;
    }
    std::string error;
    if (files_.Start(kind, path, error)) return true;
    outcome_.problems.push_back({sidePath, error});
    return false;
  };
  tlmActive_ = start(SideFile::kTlm, session_.WriteTLMFile);
  rawActive_ = start(SideFile::kRaw, session_.WriteRawFile);
  // Emptied before RunStarted, so observers that look at the list then see none of the previous
  // run's frames.
  session_.frameList.Clear();
  observers_.RunStarted();
}

bool DecodeRun::ReadLog(ByteSource& log) {
  bool stopped = false;
  if (const std::optional<std::string> error = Read(log, true, stopped)) {
    outcome_.problems.push_back(
        {path_, *error + "; the run ended there and kept the frames decoded so far"});
    return false;
  }
  return !stopped;
}

std::optional<std::string> DecodeRun::ReadAppended(ByteSource& log) {
  bool stopped = false;
  return Read(log, false, stopped);
}

std::optional<std::string> DecodeRun::Read(ByteSource& log, bool progress, bool& stopped) {
  // Allocated at the first read and kept, so that repeated looks at a growing log don't allocate
  // again.
  if (!buffer_) buffer_ = std::make_unique<char[]>(kChunk);
  std::uint64_t bytesRead = 0;
  for (;;) {
    std::string error;
    const long n = log.Read(buffer_.get(), kChunk, error);
    if (n < 0) return "read error after line " + std::to_string(Lines()) + ": " + error;
    if (n == 0) return std::nullopt;
    splitter_->Feed(std::string_view(buffer_.get(), static_cast<std::size_t>(n)),
                    [this](std::string_view line) { Handle(line); });
    // Later reads of a followed log skip both the progress and the stop question, so an observer
    // can't end them here.
    if (!progress) continue;
    bytesRead += static_cast<std::uint64_t>(n);
    observers_.ReadProgress(bytesRead, log.Size());
    if (observers_.StopReading()) {
      stopped = true;
      // The unfinished line is dropped now, because the caller gets false from ReadLog and won't
      // call EndLastLine.
      splitter_->DropPending();
      return std::nullopt;
    }
  }
}

void DecodeRun::EndLastLine(bool decode) {
  if (decode) {
    splitter_->Finish([this](std::string_view line) { Handle(line); });
  } else {
    splitter_->DropPending();
  }
}

RunOutcome DecodeRun::Finish() {
  outcome_.frameCount = session_.frameList.Count();
  observers_.RunFinished(outcome_.frameCount);
  return outcome_;
}

void DecodeRun::SetSource(std::string source, SourceKind kind) {
  source_ = std::move(source);
  sourceKind_ = kind;
}

void DecodeRun::Handle(std::string_view line) {
  // The line's number only where a notification carries it: the splitter counts lines only
  // when asked.
  auto lineNumber = [this] { return splitter_->Lines(); };
  // Counted before any test, so lines of other stations and reports that fail to decode are
  // included.
  ++outcome_.taggedLines;
  observers_.TaggedLine(line);
  ReportError why{};
  // A line from another station is a tagged line without a report: echoed and copied, but
  // never decoded into the store.
  if (session_.sourceCall && !FromSource(*session_.sourceCall, line)) {
    // `why` stays untouched on this path, and the line is not reported as a decoding failure.
    ++outcome_.otherStations;
  } else if (const FrameRecord* frame = DecodeReportInto(session_, line, report_, &why)) {
    // The record is built only when an observer takes frames. The decoded frame is the newest in
    // the list, so its time is at Count() - 1.
    if (observers_.TakeFrames()) {
      const FrameList& list = session_.frameList;
      observers_.FrameAdded({report_, *frame, list.HeardAt(list.Count() - 1), lineNumber(), line,
                             source_, sourceKind_});
    }
    Append(SideFile::kTlm, tlmActive_, session_.WriteTLMFile,
           [&](std::string& error) { return files_.AppendTlmBlock(report_, error); });
  } else if (why != ReportError::kNoLabel) {
    // A tagged line without a label is no report at all, so it is neither counted nor notified as
    // a failed one.
    ++outcome_.reportsNotDecoded;
    observers_.ReportNotDecoded(lineNumber(), why);
  }
  // Outside the branches above: the raw copy gets every tagged line, decoded or not.
  Append(SideFile::kRaw, rawActive_, session_.WriteRawFile,
         [&](std::string& error) { return files_.AppendRawLine(line, error); });
}

template <typename Write>
void DecodeRun::Append(SideFile kind, bool& active, bool switchOn, Write&& write) {
  // The two flags differ: turning the switch off only pauses the writes, while a failed write
  // clears `active` for good, so each file adds at most one append problem per run.
  if (!active || !switchOn) return;
  std::string error;
  if (!write(error)) {
    active = false;
    outcome_.problems.push_back({files_.Path(kind), error});
  }
}

RunOutcome DecodeLogFile(DecoderSession& session, ByteSource& log, const std::string& path,
                         RunObservers observers, SideFileWriter& files) {
  DecodeRun run(session, std::move(observers), files);
  run.Start(path, log);
  // After a stop or a read error the held line is not decoded, but Finish still runs, so
  // RunFinished follows every RunStarted here.
  if (run.ReadLog(log)) run.EndLastLine(true);
  return run.Finish();
}

}  // namespace vesk
