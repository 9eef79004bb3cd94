#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/decode_run.h"

namespace vesk {

// A decode run over a log on disk that may follow it while the receiver is still writing it,
// as both programs drive it: the run's steps over the log's bytes (DecodeRun), the open log
// (its descriptor, the file it is, how far it has been read), what following stands at after
// each look, and when to look next. A followed log stays open after RunFinished; its last line
// is held until its end mark arrives, and every line appended later goes through the same steps
// as the lines of the run, so that the side files always hold what a run over the bytes so far
// would write. Nothing is decoded twice or decoded torn. A driver looks when the system reports
// a change of the log, and at least every kLongestWaitMs; a live source that has just appended
// a line to the log looks at once.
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

  // What one look at a followed log found.
  struct Appended {
    std::size_t lines = 0;             // lines completed and handled
    std::vector<RunProblem> problems;  // side files that failed since the last look
    std::string ended;                 // why following ended, or empty
  };

  // `session`, the observers and `files` must outlive the run.
  FollowedRun(DecoderSession& session, RunObservers observers, SideFileWriter& files)
      : run_(session, std::move(observers), files), session_(session) {}
  ~FollowedRun();
  FollowedRun(const FollowedRun&) = delete;
  FollowedRun& operator=(const FollowedRun&) = delete;

  // The run over the log at `path` (once per object): opens it (nothing else happens when that
  // fails) and decodes it as DecodeLogFile does, a side file that would be the log itself left
  // out. With `follow`, a log read to its end stays open and is followed from there, its last
  // line held when it has no end mark yet; without, that line is decoded and the log closed.
  RunOutcome Run(const std::string& path, bool follow);
  // Starts following a log whose run did not follow, from where that run ended. Empty when it
  // follows now; otherwise why it cannot: the run ended early, or its last line had no end mark
  // (it has been decoded as the last line), or a side-file switch has changed since the run, or
  // the path names another file now, or the log has become shorter.
  std::string Resume();
  // Reads what was appended since the last look; nothing once following has ended. Following
  // ends when the log has become shorter (its held last line is dropped), when its path now
  // names another file (after the bytes still in the old file have been read; its held last
  // line is then decoded, as the last line of a run), or on a read error. While the path names
  // no file, the old file is followed on.
  Appended Look();
  // The log goes on in a new file under its path, made by its writer after the old one was
  // moved or removed: reads what is left in the old file, then follows the new one from its
  // start as the rest of this run (the line count goes on, the side files are appended to). A
  // held last line of the old file is ended as a line of its own first. Following ends as in
  // Look, and when the path does not name the file `device`/`inode` (the new one).
  Appended FollowNewFile(std::uint64_t device, std::uint64_t inode);
  // Ends following by the user's wish and closes the log. With `decodeHeldLine` a held last
  // line is decoded as the last line of a run without following is; otherwise it is dropped.
  Appended Stop(bool decodeHeldLine);
  // The frames from here on come from `source` (a link that writes the log), no longer from
  // the log's path.
  void SetSource(std::string source, SourceKind kind) { run_.SetSource(std::move(source), kind); }

  [[nodiscard]] State CurrentState() const { return state_; }
  [[nodiscard]] bool Following() const {
    return state_ == State::kFollowing || state_ == State::kNameGone;
  }
  // Why the log ended following (State::kEnded), or empty.
  [[nodiscard]] const std::string& EndReason() const { return endReason_; }
  // How long a driver may wait for a notification before it looks anyway; -1 when the run does
  // not follow.
  [[nodiscard]] int WaitMs() const { return Following() ? kLongestWaitMs : -1; }

  // Everything the run found so far.
  [[nodiscard]] const RunOutcome& Outcome() const { return run_.Outcome(); }
  [[nodiscard]] const std::string& Path() const { return run_.Path(); }

 private:
  // Runs one step of following and gathers what it did; the step returns why following ended.
  Appended Gather(const std::function<std::string()>& step);
  // Reads what the open log holds beyond offset_; why following must end, or empty.
  std::string ReadOn();
  // FollowNewFile's step; why following must end, or empty.
  std::string MoveOn(std::uint64_t device, std::uint64_t inode);
  // Ends a look that ended following.
  Appended Ended(Appended appended);
  // Ends following with the log closed, its held last line decoded or dropped.
  void Close(bool decodeHeldLine);

  DecodeRun run_;
  DecoderSession& session_;
  int fd_ = -1;               // the log, open while it is followed
  std::uint64_t device_ = 0;  // the file the run reads, to notice its replacement
  std::uint64_t inode_ = 0;
  std::uint64_t offset_ = 0;    // bytes of the log read so far
  bool readToEnd_ = false;      // the run read its log to the end, unstopped and without error
  bool endedOnLineEnd_ = true;  // no last line without its end mark has been decoded
  bool tlmSwitch_ = false;      // the side-file switches as the run started
  bool rawSwitch_ = false;
  State state_ = State::kNotFollowing;
  std::string endReason_;
};

}  // namespace vesk
