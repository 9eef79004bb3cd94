#include "live/listening.h"

#include <utility>

namespace vesk {

Listening::Listening(std::unique_ptr<PacketLink> link, std::string logPath, FollowedRun& run,
                     Events& events, LogRecorder::Clock clock)
    : run_(run),
      events_(events),
      recorder_(std::move(logPath), std::move(clock)),
      link_(std::move(link)) {}

RunOutcome Listening::Start(std::int64_t nowMs) {
  std::string error;
  if (!recorder_.Start(error)) {
    End(error);
    RunOutcome outcome;
    outcome.problems.push_back({recorder_.Path(), error});
    return outcome;
  }
  RunOutcome outcome = run_.Run(recorder_.Path(), true);
  if (!run_.Following()) {
    End(outcome.problems.empty() ? std::string("the log could not be read to its end")
                                 : outcome.problems.back().reason);
    return outcome;
  }
  // Listening from here on; the link tells when it cannot reach the TNC. The lines the run reads
  // from now on are the link's.
  run_.SetSource(link_->Address(), SourceKind::kLink);
  state_ = State::kListening;
  link_->Start(*this, nowMs);
  return outcome;
}

void Listening::Stop() {
  if (!Active()) return;
  // As following reads a log to its end: what the TNC sent before the stop is kept.
  link_->Drain();
  if (!Active()) return;
  link_->Stop();
  state_ = State::kStopped;
  // Every line was written whole, so nothing is held: the run ends as after its last line.
  run_.Stop(true);
}

// Append, then look: the line is decoded as soon as it is in the LOG.
void Listening::PacketHeard(std::string_view text) {
  if (!Active()) return;
  std::string error;
  const LogRecorder::Result written = recorder_.Append(text, error);
  if (written == LogRecorder::Result::kNotWritten) {
    // Nothing heard from here on is pretended to be kept.
    End(error);
    return;
  }
  ++packetsWritten_;
  inNewLog_ = written == LogRecorder::Result::kWrittenToNewLog;
  events_.LookStarting();
  // A new LOG is the rest of the same run: the old file is read to its end, then the new one.
  const FollowedRun::Appended appended =
      inNewLog_ ? run_.FollowNewFile(recorder_.Device(), recorder_.Inode()) : run_.Look();
  events_.Looked(appended);
  if (!run_.Following()) {
    End(run_.EndReason());
  } else if (inNewLog_) {
    events_.NewLog();
  }
}

void Listening::FrameNotUnderstood(std::string_view reason) {
  if (Active()) events_.FrameNotUnderstood(reason);
}

void Listening::LinkUp() {
  if (!Active()) return;
  state_ = State::kListening;
  reason_.clear();
  events_.LinkChanged(false);
}

void Listening::LinkDown(std::string_view reason, int waitSeconds, bool repeated) {
  if (!Active()) return;
  state_ = State::kDown;
  reason_ = std::string(reason);
  waitSeconds_ = waitSeconds;
  events_.LinkChanged(repeated);
}

void Listening::LinkEnded(std::string_view reason) {
  if (Active()) End(std::string(reason));
}

void Listening::End(std::string reason) {
  const bool wasActive = Active();
  link_->Stop();
  if (run_.Following()) run_.Stop(false);
  state_ = State::kEnded;
  reason_ = std::move(reason);
  if (wasActive) events_.Ended();
}

}  // namespace vesk
