#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/followed_run.h"
#include "live/kiss_link.h"
#include "live/log_recorder.h"
#include "live/tnc_address.h"

namespace vesk {

// Listening to a TNC for both programs: every packet heard becomes one line appended to the
// LOG, and the followed run over the LOG looks at it at once, so that the LOG is decoded
// exactly as a followed log is and a LOG written live gives the same side files as the same
// LOG opened later. The front end drives the link's descriptor and timer (Link()).
class Listening : private KissLinkListener {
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
    // Listening has ended by itself: the LOG could not be written, or its run stopped
    // following it (Reason() tells why).
    virtual void Ended() {}
  };

  enum class State { kStopped, kListening, kDown, kEnded };

  // `run` must not have run yet; it and `events` outlive the listening.
  Listening(
      TncAddress address, std::string logPath, FollowedRun& run, Events& events,
      LogRecorder::Clock clock = [] { return std::time(nullptr); });

  // Creates the LOG when it is missing, decodes what it holds as a followed run does (its
  // outcome is returned), then connects. When the LOG cannot be created or read, nothing
  // starts: the outcome holds the problem and State() is kEnded.
  RunOutcome Start(std::int64_t nowMs);
  // Ends listening by the user's wish: the link closes, and the run stops following its LOG.
  void Stop();

  [[nodiscard]] State CurrentState() const { return state_; }
  [[nodiscard]] bool Active() const {
    return state_ == State::kListening || state_ == State::kDown;
  }
  // While down: why, and the wait before the next try in s. After an end: why it ended (the
  // system's words; the LOG is LogPath()).
  [[nodiscard]] const std::string& Reason() const { return reason_; }
  [[nodiscard]] int WaitSeconds() const { return waitSeconds_; }

  [[nodiscard]] KissLink& Link() { return link_; }
  [[nodiscard]] const TncAddress& Address() const { return link_.Address(); }
  [[nodiscard]] const std::string& LogPath() const { return recorder_.Path(); }
  [[nodiscard]] std::uint64_t PacketsHeard() const { return link_.PacketsHeard(); }
  [[nodiscard]] std::uint64_t NotUnderstood() const { return link_.NotUnderstood(); }

 private:
  void PacketHeard(std::string_view text) override;
  void FrameNotUnderstood(std::string_view reason) override;
  void LinkUp() override;
  void LinkDown(std::string_view reason, int waitSeconds, bool repeated) override;
  void End(std::string reason);

  FollowedRun& run_;
  Events& events_;
  LogRecorder recorder_;
  KissLink link_;
  State state_ = State::kStopped;
  std::string reason_;
  int waitSeconds_ = 0;
};

// The summary of what a listening heard: "61 packets heard, 3 not understood".
[[nodiscard]] std::string HeardText(std::uint64_t heard, std::uint64_t notUnderstood);

}  // namespace vesk
