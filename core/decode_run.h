#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/frame_store.h"
#include "core/line_decoder.h"
#include "core/session.h"

namespace vesk {

// What a decode run tells the user interface, in this order: RunStarted once, then for every
// tagged line TaggedLine and, when the line gave a frame, FrameAdded; RunFinished at the end.
// The two further hooks carry details that the batch tool reports; line numbers count from 1.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void RunStarted() {}
  virtual void TaggedLine(std::string_view /*line*/) {}
  // `report` as parsed, `frame` the slot it was stored in, `lineNumber` the line it stood in.
  virtual void FrameAdded(const TelemetryReport& /*report*/, const FrameRecord& /*frame*/,
                          std::uint64_t /*lineNumber*/) {}
  virtual void RunFinished(std::size_t /*frameCount*/) {}
  // A tagged line that holds "T#" but gave no frame.
  virtual void ReportNotDecoded(std::uint64_t /*lineNumber*/, ReportError /*why*/) {}
};

enum class SideFile { kTlm, kRaw };

// The side files as the run uses them; report/ writes the real ones. Each call opens, writes
// and closes its file. A failing call returns false and sets `error` to the reason.
class SideFileWriter {
 public:
  virtual ~SideFileWriter() = default;
  // The side file's path for the log at `logPath`.
  [[nodiscard]] virtual std::string PathFor(SideFile kind, std::string_view logPath) const = 0;
  // Names the file (TlmPath / RawPath), creates or empties it, writes its header.
  virtual bool Start(SideFile kind, std::string_view logPath, std::string& error) = 0;
  // The path the latest Start named, which the appends write to.
  [[nodiscard]] virtual const std::string& Path(SideFile kind) const = 0;
  virtual bool AppendTlmBlock(const TelemetryReport& report, std::string& error) = 0;
  virtual bool AppendRawLine(std::string_view line, std::string& error) = 0;
};

// Something the user must be told about a run: the file it concerns and why.
struct RunProblem {
  std::string path;
  std::string reason;
};

struct RunOutcome {
  bool ran = false;  // false: the log could not be opened, and nothing was created or changed
  std::size_t frameCount = 0;
  std::size_t taggedLines = 0;
  std::size_t reportsNotDecoded = 0;
  std::vector<RunProblem> problems;  // empty for a clean run

  [[nodiscard]] bool Clean() const { return ran && problems.empty(); }
};

// Where a run reads its bytes from; the run reads a log file through it, tests a fake.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` bytes into `buffer`: the count read, 0 at the end, -1 on an error (`error`
  // then holds the reason).
  virtual long Read(char* buffer, std::size_t size, std::string& error) = 0;
};

// One decode run of `session` over the log at `path`: opens it (nothing else happens when that
// fails), starts the side files whose switch is on, feeds every line to the decoder and tells
// `observer` what it found. A side file that would be the log itself is left out of the run;
// a side file that fails gets no further writes; a read error ends the run early. Each of these
// is a problem of the outcome.
RunOutcome DecodeLogFile(DecoderSession& session, const std::string& path, RunObserver& observer,
                         SideFileWriter& files);

// The run over a log already opened as `source`: side files for `path`, leaving out any for
// which `isTheLog(sidePath)` says that it is the log itself.
RunOutcome DecodeLog(DecoderSession& session, ByteSource& source, const std::string& path,
                     RunObserver& observer, SideFileWriter& files,
                     const std::function<bool(const std::string&)>& isTheLog = {});

}  // namespace vesk
