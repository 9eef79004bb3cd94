#pragma once

#include <string>

#include "core/decode_run.h"

namespace vesk {

// A decode run that may follow its log, as both programs drive it: the run itself, what
// following stands at after each look, and when to look next. A driver looks when the system
// reports a change of the log, and at least every kLongestWaitMs; a live source that has just
// appended a line to the log looks at once.
class FollowedRun {
 public:
  // File-system notifications are missed on network file systems and when no watch can be set,
  // so a followed log is looked at this often at least.
  static constexpr int kLongestWaitMs = 1000;

  enum class State {
    kNotFollowing,  // never followed, or ended by the user
    kFollowing,
    kNameGone,  // following, but the log's path names no file just now
    kEnded,     // ended by the log: truncated, replaced or unreadable (EndReason says which)
  };

  // `session`, `observer` and `files` must outlive the run.
  FollowedRun(DecoderSession& session, RunObserver& observer, SideFileWriter& files)
      : run_(session, observer, files) {}

  // The run over the log at `path` (once per object); with `follow`, following starts at its
  // end when the log was read to the end.
  RunOutcome Run(const std::string& path, bool follow);
  // Starts following after a run that did not follow; empty when it follows now, otherwise why
  // it cannot (DecodeRun::ResumeFollowing).
  std::string Resume();
  // Reads what was appended since the last look; nothing once following has ended.
  DecodeRun::Appended Look();
  // Follows the new file under the log's path as the rest of the run (DecodeRun::FollowNewFile).
  DecodeRun::Appended FollowNewFile(std::uint64_t device, std::uint64_t inode);
  // Ends following by the user's wish; with `decodeHeldLine` a held last line is decoded.
  DecodeRun::Appended Stop(bool decodeHeldLine);

  [[nodiscard]] State CurrentState() const { return state_; }
  [[nodiscard]] bool Following() const {
    return state_ == State::kFollowing || state_ == State::kNameGone;
  }
  // Why the log ended following (State::kEnded), or empty.
  [[nodiscard]] const std::string& EndReason() const { return endReason_; }
  // How long a driver may wait for a notification before it looks anyway; -1 when the run does
  // not follow.
  [[nodiscard]] int WaitMs() const { return Following() ? kLongestWaitMs : -1; }

  [[nodiscard]] const RunOutcome& Outcome() const { return run_.Outcome(); }
  [[nodiscard]] const std::string& Path() const { return run_.Path(); }

 private:
  DecodeRun::Appended Took(DecodeRun::Appended appended);

  DecodeRun run_;
  State state_ = State::kNotFollowing;
  std::string endReason_;
};

}  // namespace vesk
