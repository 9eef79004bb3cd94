#pragma once

#include <memory>
#include <optional>
#include <string>

#include "archive/archive.h"
#include "archive/archive_open.h"
#include "archive/run_rows.h"
#include "archive/server_writer.h"
#include "cli/batch_output.h"
#include "cli/options.h"
#include "core/decode_run.h"
#include "core/session.h"

namespace vesk {

// Hands every notification of a run to two observers, the first one first; the first one
// decides whether the run stops reading. The second may be null.
class BothObservers : public RunObserver {
 public:
  BothObservers(RunObserver& first, RunObserver* second) : first_(first), second_(second) {}
  void RunStarted() override {
    first_.RunStarted();
    if (second_) second_->RunStarted();
  }
  void TaggedLine(std::string_view line) override {
    first_.TaggedLine(line);
    if (second_) second_->TaggedLine(line);
  }
  void FrameAdded(const TelemetryReport& report, const FrameRecord& frame,
                  std::uint64_t lineNumber) override {
    first_.FrameAdded(report, frame, lineNumber);
    if (second_) second_->FrameAdded(report, frame, lineNumber);
  }
  void RunFinished(std::size_t frameCount) override {
    first_.RunFinished(frameCount);
    if (second_) second_->RunFinished(frameCount);
  }
  void ReportNotDecoded(std::uint64_t lineNumber, ReportError why) override {
    first_.ReportNotDecoded(lineNumber, why);
    if (second_) second_->ReportNotDecoded(lineNumber, why);
  }
  void ReadProgress(std::uint64_t bytesRead, std::uint64_t logSize) override {
    first_.ReadProgress(bytesRead, logSize);
    if (second_) second_->ReadProgress(bytesRead, logSize);
  }
  [[nodiscard]] bool StopReading() override { return first_.StopReading(); }

 private:
  RunObserver& first_;
  RunObserver* second_;
};

// The batch tool's --archive with a run: the archive held open for the whole invocation, and
// each log's frames stored into it. A failure is told like a side file's, once, and the runs
// go on without the archive.
class ToolArchive {
 public:
  // Opens the archive the options name, if any; a failure is told at once.
  ToolArchive(const BatchOptions& options, const DecoderSession& session, BatchOutput& output);

  // The observer that stores the frames of a run from `source`; null without an archive.
  ArchiveRunObserver* StartRun(const std::string& source);
  // Stores what the run brought since the last commit (after each look while following or
  // listening), and tells a failure.
  void Commit();
  // The end of a run: stores its last frames, and says what it stored, for the summary line
  // ("409 frames archived, 3 already kept"; empty without an archive).
  std::string RunDone();
  // Tells the frames of the run over `log` left out, and why.
  void TellLeftOut(const std::string& log);
  // 1 once the archive could not be opened or written (a server's: once frames were left
  // unarchived), else 0.
  [[nodiscard]] int Status() const { return failed_ ? 1 : 0; }

 private:
  void CheckWriter();
  // Tells a server going away and coming back, once each time.
  void CheckServer();

  const BatchOptions& options_;
  const DecoderSession& session_;
  BatchOutput& output_;
  std::unique_ptr<ArchiveStore> store_;
  std::unique_ptr<ArchiveWriter> writer_;
  // A server's archive: written from a worker thread, the frames waiting while it is away.
  std::unique_ptr<ServerWriter> server_;
  std::unique_ptr<ArchiveRunObserver> observer_;
  bool failed_ = false;
  bool toldAway_ = false;
  bool toldNotKept_ = false;
};

// The source kept for a log: its absolute path, without resolving links.
[[nodiscard]] std::string LogSource(const std::string& log);

}  // namespace vesk
