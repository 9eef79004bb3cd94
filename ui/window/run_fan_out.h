#pragma once

#include "core/decode_run.h"

namespace vesk::ui {

// Hands every notification of a run to the window and, when the run's frames are archived, to
// the archive's observer after it. The window decides whether the run stops reading.
class RunFanOut : public RunObserver {
 public:
  RunFanOut(RunObserver& window, RunObserver* archive) : window_(window), archive_(archive) {}
  void RunStarted() override {
    window_.RunStarted();
    if (archive_) archive_->RunStarted();
  }
  void TaggedLine(std::string_view line) override {
    window_.TaggedLine(line);
    if (archive_) archive_->TaggedLine(line);
  }
  void FrameAdded(const TelemetryReport& report, const FrameRecord& frame,
                  std::uint64_t lineNumber) override {
    window_.FrameAdded(report, frame, lineNumber);
    if (archive_) archive_->FrameAdded(report, frame, lineNumber);
  }
  void RunFinished(std::size_t frameCount) override {
    window_.RunFinished(frameCount);
    if (archive_) archive_->RunFinished(frameCount);
  }
  void ReportNotDecoded(std::uint64_t lineNumber, ReportError why) override {
    window_.ReportNotDecoded(lineNumber, why);
  }
  void ReadProgress(std::uint64_t bytesRead, std::uint64_t logSize) override {
    window_.ReadProgress(bytesRead, logSize);
  }
  [[nodiscard]] bool StopReading() override { return window_.StopReading(); }

 private:
  RunObserver& window_;
  RunObserver* archive_;
};

}  // namespace vesk::ui
