#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/run_observer.h"
#include "core/session.h"
#include "report/passes.h"

namespace vesk {

// Everything the batch tool prints about its runs. With `csv`, the frames' rows go to `out`
// (the header once, just before the rows of the first log that opens) and the summaries to
// `err`; otherwise the summaries go to `out`. With `verbose`, why a tagged report was not
// decoded, and which field of a decoded one is damaged, go to `err`. Problems always go to
// `err`.
class BatchOutput {
 public:
  // With `summary` (needs `session`'s channels, and the pass tallies attached to each run by
  // ObserversOf), each log's summary line is followed by the summary of each of its passes,
  // cut where `passGapMs` pass without a frame.
  BatchOutput(std::FILE* out, std::FILE* err, bool csv, bool verbose, bool summary,
              const DecoderSession& session,
              std::int64_t passGapMs = std::int64_t{kDefaultPassGapMinutes} * 60000)
      : out_(out),
        err_(err),
        csv_(csv),
        verbose_(verbose),
        summary_(summary),
        session_(session),
        passes_(passGapMs) {}

  // Prints the rows and the reasons of the run over `log` as it finds them. `stop`, when given,
  // is asked between the pieces of the run's first read whether to end it there.
  class Observer : public RunObserver {
   public:
    Observer(BatchOutput& output, const std::string& log, std::function<bool()> stop = {});
    // The rows and the damaged reports' words are its only per-line work.
    [[nodiscard]] unsigned PerLineHooks() const override {
      return output_.csv_ || output_.verbose_ ? kFrames : kNoLine;
    }
    void RunStarted() override;
    void FrameAdded(const FrameEvent& event) override;
    void ReportNotDecoded(std::uint64_t lineNumber, ReportError why) override;
    [[nodiscard]] bool StopReading() override { return stop_ && stop_(); }

   private:
    BatchOutput& output_;
    const std::string& log_;
    std::string csvLog_;
    std::function<bool()> stop_;
  };

  // Flushes the rows so far, then prints each problem as "vesk-decoder-cli: FILE: REASON".
  void Problems(const std::vector<RunProblem>& problems);
  // The end of the run over `log`: its summary line when the log opened, the problems not yet
  // printed, and, when the log ended its following, why; `more` goes at the end of the summary
  // line. Returns the run's exit status: 0 for a clean run, 1 otherwise.
  int LogDone(const std::string& log, const RunOutcome& outcome,
              const std::vector<RunProblem>& problems, const std::string& followingEnded,
              std::string_view more = {});
  // The end of listening into `log`: its summary line with what was heard ("61 packets heard,
  // 3 not understood"), the problems not yet printed and, when listening ended by itself, how
  // (`listeningEnded`, "no longer listening: REASON"). Returns the exit status as LogDone does.
  int ListeningDone(const std::string& log, const RunOutcome& outcome,
                    const std::vector<RunProblem>& problems, const std::string& heard,
                    const std::string& listeningEnded);
  // Tells on standard error, as "vesk-decoder-cli: ABOUT: TEXT", or "vesk-decoder-cli: TEXT".
  void Tell(const std::string& about, const std::string& text) { Tell(about + ": " + text); }
  void Tell(const std::string& text);
  // The rows so far go out at once.
  void Flush() {
    if (!held_.empty()) std::fwrite(held_.data(), 1, held_.size(), out_);
    held_.clear();
    std::fflush(out_);
  }
  // Once `stopped()` holds, what goes to standard output is held in memory until Flush: after a
  // stop, a write at each line would block again and again on an output that nobody reads,
  // while the tool has only a second left for its output, and the summary on standard error
  // must not wait behind the rows that the stop's last lines make.
  // The observers of a run: `observer`, and the run's pass tallies when the summary asks for
  // them.
  [[nodiscard]] RunObservers ObserversOf(Observer& observer) {
    return {&observer, summary_ ? &passes_ : nullptr};
  }
  void HoldRowsOnceStopped(std::function<bool()> stopped) { stopped_ = std::move(stopped); }

 private:
  // The summary line, and the pass summary with --summary, where summaries go.
  void FlushAsItComes() {
    if (!stopped_ || !stopped_()) Flush();
  }
  void PutSummary(const std::string& log, const RunOutcome& outcome, std::string_view more);
  void Put(std::FILE* stream, std::string_view text) {
    if (stream == out_ && stopped_ && stopped_()) {
      held_.append(text);
      return;
    }
    std::fwrite(text.data(), 1, text.size(), stream);
  }

  std::FILE* out_;
  std::FILE* err_;
  bool csv_;
  bool verbose_;
  bool summary_;
  const DecoderSession& session_;
  std::function<bool()> stopped_;
  std::string held_;  // standard output's text since a stop
  bool headerDone_ = false;
  PassTallies passes_;  // the run in progress, pass by pass as its frames arrive
};

// The pass summaries of a run as the tool prints them: each pass's block, with "pass 2 of 3"
// above it when there are several; the empty summary when no frame was heard.
[[nodiscard]] std::string PassSummariesText(const std::vector<PassTally>& passes,
                                            const ChannelTable& channels, char decimalMark);

// The summary line of a run: "LOG: 3 frames, 4 tagged lines, 1 report not decoded", then with
// `fromOtherStations` (a source call was given) ", 2 tagged lines from other stations", and
// ", " and `more` before the line end when `more` is given.
[[nodiscard]] std::string SummaryLine(const std::string& log, const RunOutcome& outcome,
                                      bool fromOtherStations = false, std::string_view more = {});

}  // namespace vesk
