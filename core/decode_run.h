#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/line_decoder.h"
#include "core/run_observer.h"
#include "core/session.h"

namespace vesk {

// Kept out of this header: its templates use a name that Qt defines as a macro.
class LineSplitter;

// The steps of one decode run over a log's bytes, and what they keep from one line to the
// next: the side files are started, then every line goes through the tag test, the echo, the
// decoder (the frame store and list) and the side files whose switch is on (a TLM block, a RAW
// line), and the observers hear of each step. Where the bytes come from is the caller's
// business: DecodeLogFile reads a whole log, FollowedRun a log on disk as it grows.
class DecodeRun {
 public:
  // `session`, the observers and `files` must outlive the run.
  DecodeRun(DecoderSession& session, RunObservers observers, SideFileWriter& files);
  ~DecodeRun();
  DecodeRun(const DecodeRun&) = delete;
  DecodeRun& operator=(const DecodeRun&) = delete;

  // Starts the run over the log at `path`, read from `log`: the side files whose switch is on,
  // leaving out any that `log` says is itself; the frame list emptied; RunStarted. The frames
  // come from the log until SetSource says otherwise.
  void Start(const std::string& path, const ByteSource& log);
  // The run's first read: `log` to its end through the line steps. The observers hear of each
  // piece and may stop the run there (an unfinished last line is then dropped). A read error
  // becomes a problem of the outcome, and the line it cut is not decoded, since it may be torn.
  // Returns whether the log was read to its end, neither stopped nor cut by an error.
  bool ReadLog(ByteSource& log);
  // A later read, of what has been appended to a followed log: the reason when a read fails.
  std::optional<std::string> ReadAppended(ByteSource& log);
  // The line held without its end mark, if any: decoded as the last line, or dropped.
  void EndLastLine(bool decode);
  // Tells RunFinished and returns the outcome.
  RunOutcome Finish();
  // The outcome's frame count as the frame list stands, after a later read.
  void CountFrames() { outcome_.frameCount = session_.frameList.Count(); }

  // From here on the frames come from `source`.
  void SetSource(std::string source, SourceKind kind);
  // A problem found outside the steps, such as a log that cannot be opened.
  void AddProblem(RunProblem problem) { outcome_.problems.push_back(std::move(problem)); }

  // Whether a line without its end mark is held.
  [[nodiscard]] bool HoldsLine() const;
  // The lines completed so far, tagged or not.
  [[nodiscard]] std::uint64_t Lines() const;
  // Everything the run found so far.
  [[nodiscard]] const RunOutcome& Outcome() const { return outcome_; }
  [[nodiscard]] const std::string& Path() const { return path_; }

 private:
  // Feeds the rest of `log` through the line steps, telling the progress with `progress`. The
  // reason when a read fails; `stopped` when an observer ended the read.
  std::optional<std::string> Read(ByteSource& log, bool progress, bool& stopped);
  // A tagged line; the splitter only counts the others.
  void Handle(std::string_view line);
  // An append that fails stops that file's writes for the rest of the run; the decoding goes
  // on, and the outcome tells which file failed and why. The switch is read afresh each time,
  // and only a file started by this run is written.
  template <typename Write>
  void Append(SideFile kind, bool& active, bool switchOn, Write&& write);

  DecoderSession& session_;
  RunObservers observers_;
  SideFileWriter& files_;
  RunOutcome outcome_;
  std::unique_ptr<LineSplitter> splitter_;
  TelemetryReport report_;
  std::unique_ptr<char[]> buffer_;  // one for the run and every later read
  std::string path_;
  std::string source_;
  SourceKind sourceKind_ = SourceKind::kLog;
  bool tlmActive_ = false;  // the side files this run started and still writes
  bool rawActive_ = false;
};

// One decode run of `session` over a whole log, read from `log`, with the side files for
// `path` (leaving out any that `log` says is itself), telling `observers` what it finds. A side
// file that fails gets no further writes; a read error ends the run early. Each of these is a
// problem of the outcome. A log on disk is opened and run by FollowedRun, which may follow it.
RunOutcome DecodeLogFile(DecoderSession& session, ByteSource& log, const std::string& path,
                         RunObservers observers, SideFileWriter& files);

}  // namespace vesk
