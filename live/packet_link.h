#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

// Milliseconds of the monotonic clock, as the link's calls take them.
[[nodiscard]] std::int64_t LinkClockMs();

enum class LinkState {
  kStopped,
  kConnecting,  // looking the name up, connecting, or opening the device
  kUp,
  kWaiting,  // for the next try
};

// What a link tells its front end. The calls come from inside the link's On... calls; a
// listener may call Stop() from any of them, but must not destroy the link there.
class PacketLinkListener {
 public:
  virtual ~PacketLinkListener() = default;
  // A packet, as monitor text (one line, no CR or LF).
  virtual void PacketHeard(std::string_view text) = 0;
  // A frame dropped, with the reason ("not a UI frame").
  virtual void FrameNotUnderstood(std::string_view reason) = 0;
  virtual void LinkUp() = 0;
  // The peer could not be reached or the link dropped: `reason` in the system's words
  // ("Connection refused"), `waitSeconds` the wait chosen before the next try. `repeated` is
  // true when the previous report was this same reason with no link up between, so that a
  // front end can report each change once rather than each try.
  virtual void LinkDown(std::string_view reason, int waitSeconds, bool repeated) = 0;
  // The link has given up for good and is stopped, with `reason` ("the server refused the
  // login: …"); it does not try again on its own.
  virtual void LinkEnded(std::string_view reason) = 0;
};

// A source of packets that keeps itself connected, driven by a descriptor loop on the front
// end's one thread: the front end watches Fd() for Events() (with poll() or socket notifiers),
// calls OnEvents when it is ready and OnTimer once MsUntilTimer() has passed. After every call
// the descriptor and the events may have changed. No call blocks. Times are LinkClockMs()
// values, passed in.
class PacketLink {
 public:
  virtual ~PacketLink() = default;

  // Starts connecting at once, telling `listener` from here on. A link that cannot connect
  // reports LinkDown and waits; it never gives up on its own.
  virtual void Start(PacketLinkListener& listener, std::int64_t nowMs) = 0;
  // Reads what has already arrived and reports it, without waiting for more: what a stop
  // would otherwise lose.
  virtual void Drain() = 0;
  // Closes the link and drops a partial packet without a report; Start begins again.
  virtual void Stop() = 0;

  [[nodiscard]] virtual LinkState CurrentState() const = 0;
  // The link's address as the user wrote it, for messages.
  [[nodiscard]] virtual const std::string& Address() const = 0;
  // What the link adds to its address in the status while it is up ("server T2EXAMPLE"); empty
  // when nothing.
  [[nodiscard]] virtual std::string Detail() const { return {}; }
  // The descriptor to watch, -1 while there is none (stopped or waiting to retry).
  [[nodiscard]] virtual int Fd() const = 0;
  // The poll() events wanted on Fd() now; 0 when none.
  [[nodiscard]] virtual short Events() const = 0;
  // Milliseconds until OnTimer is due (0 when it is); nothing when no timer runs.
  [[nodiscard]] virtual std::optional<std::int64_t> MsUntilTimer(std::int64_t nowMs) const = 0;

  // poll()'s `revents` for Fd().
  virtual void OnEvents(short revents, std::int64_t nowMs) = 0;
  // Does what is due when the timer has passed; nothing otherwise.
  virtual void OnTimer(std::int64_t nowMs) = 0;

  // Counted since the link was made, over every connection.
  [[nodiscard]] virtual std::uint64_t PacketsHeard() const = 0;
  [[nodiscard]] virtual std::uint64_t NotUnderstood() const = 0;
};

}  // namespace vesk
