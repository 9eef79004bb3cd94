#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/followed_run.h"
#include "live/log_recorder.h"
#include "live/packet_link.h"

namespace vesk {

// Listening to a TNC for both programs: every packet heard becomes one line appended to the
// LOG, and the followed run over the LOG looks at it at once, so that the LOG is decoded
// exactly as a followed log is and a LOG written live gives the same side files as the same
// LOG opened later. Any packet link will do; the front end drives its descriptor and timer
// (Link()).
class Listening : private PacketLinkListener {
 public:
  // What the front end is told, from inside the link's calls.
  class Events {
   public:
    virtual ~Events() = default;
    // The run is about to read the line just written, and has read it.
    virtual void LookStarting() {}
    virtual void Looked(const FollowedRun::Appended& /*appended*/) {}
    // The link came up or went down (Down() tells why and the wait); `repeated` when it went
    // down again for the same reason with no link in between.
    virtual void LinkChanged(bool /*repeated*/) {}
    virtual void FrameNotUnderstood(std::string_view /*reason*/) {}
    // Listening has ended by itself: the LOG could not be written, its run stopped following
    // it, or the link gave up (Reason() tells why).
    virtual void Ended() {}
    // The LOG was moved or removed: the line just written and decoded is the first of a new
    // LOG under its name, and listening goes on in it (kNewLogText).
    virtual void NewLog() {}
  };

  enum class State { kStopped, kListening, kDown, kEnded };

  // `link` is not started; `run` must not have run yet; it and `events` outlive the listening.
  Listening(
      std::unique_ptr<PacketLink> link, std::string logPath, FollowedRun& run, Events& events,
      LogRecorder::Clock clock = [] { return std::time(nullptr); });

  // Creates the LOG when it is missing (a LOG that is there must be a regular file), decodes what
  // it holds as a followed run does (its outcome is returned), then connects. When the LOG cannot
  // be created or read, nothing starts: the outcome holds the problem and State() is kEnded.
  RunOutcome Start(std::int64_t nowMs);
  // Ends listening by the user's wish: what the link has already received is written to the LOG
  // first, then the link closes, and the run stops following its LOG.
  void Stop();

  [[nodiscard]] State CurrentState() const { return state_; }
  [[nodiscard]] bool Active() const {
    return state_ == State::kListening || state_ == State::kDown;
  }
  // While down: why, and the wait before the next try in s. After an end: why it ended (the
  // system's words; the LOG is LogPath()).
  [[nodiscard]] const std::string& Reason() const { return reason_; }
  [[nodiscard]] int WaitSeconds() const { return waitSeconds_; }

  [[nodiscard]] PacketLink& Link() { return *link_; }
  // The link's address as the user wrote it.
  [[nodiscard]] const std::string& Address() const { return link_->Address(); }
  [[nodiscard]] std::string Detail() const { return link_->Detail(); }
  [[nodiscard]] const std::string& LogPath() const { return recorder_.Path(); }
  // The packets written to the LOG as lines; a packet whose line could not be written is not
  // counted.
  [[nodiscard]] std::uint64_t PacketsHeard() const { return packetsWritten_; }
  // Whether the latest line went into a new LOG, made because the old one was moved or removed.
  [[nodiscard]] bool InNewLog() const { return inNewLog_; }
  [[nodiscard]] std::uint64_t NotUnderstood() const { return link_->NotUnderstood(); }

 private:
  void PacketHeard(std::string_view text) override;
  void FrameNotUnderstood(std::string_view reason) override;
  void LinkUp() override;
  void LinkDown(std::string_view reason, int waitSeconds, bool repeated) override;
  void LinkEnded(std::string_view reason) override;
  void End(std::string reason);

  FollowedRun& run_;
  Events& events_;
  LogRecorder recorder_;
  std::unique_ptr<PacketLink> link_;
  State state_ = State::kStopped;
  std::string reason_;
  int waitSeconds_ = 0;
  std::uint64_t packetsWritten_ = 0;
  bool inNewLog_ = false;
};

// What both front ends tell when listening goes on in a new LOG.
inline constexpr const char* kNewLogText =
    "the log was moved or removed; listening goes on in a new log";

}  // namespace vesk
