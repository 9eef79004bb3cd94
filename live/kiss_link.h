#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "live/kiss.h"
#include "live/reconnect.h"
#include "live/tnc_address.h"
#include "live/transport.h"

namespace vesk {

// What the link tells its front end. The calls come from inside the link's On... calls; a
// listener may call Stop() from any of them, but must not destroy the link there.
class KissLinkListener {
 public:
  virtual ~KissLinkListener() = default;
  // A UI frame with APRS, as monitor text (one line, no CR or LF).
  virtual void PacketHeard(std::string_view text) = 0;
  // A frame dropped, with the reason ("not a UI frame").
  virtual void FrameNotUnderstood(std::string_view reason) = 0;
  virtual void LinkUp() = 0;
  // The TNC could not be reached or the link dropped: `reason` in the system's words
  // ("Connection refused"), `waitSeconds` the wait chosen before the next try. `repeated` is
  // true when the previous report was this same reason with no link up between, so that a
  // front end can report each change once rather than each try.
  virtual void LinkDown(std::string_view reason, int waitSeconds, bool repeated) = 0;
};

// The link to one TNC, which only ever reads from it. It has no thread and blocks nowhere but
// in the name lookup of a TCP connect: the front end watches Fd() for Events() (with poll() or
// a QSocketNotifier), calls OnReadable / OnWritable when the descriptor is ready and OnTimer
// once MsUntilTimer() has passed. After every call the descriptor and the events may have
// changed. Times are a monotonic clock's milliseconds, passed in.
// Milliseconds of the monotonic clock, as the link's calls take them.
[[nodiscard]] std::int64_t LinkClockMs();

class KissLink : private KissSink {
 public:
  enum class State { kStopped, kConnecting, kUp, kWaiting };

  KissLink(TncAddress address, KissLinkListener& listener);
  KissLink(const KissLink&) = delete;
  KissLink& operator=(const KissLink&) = delete;
  ~KissLink() override = default;

  // Tries to connect at once. A link that cannot connect reports LinkDown and waits.
  void Start(std::int64_t nowMs);
  // Closes the link and drops a partial frame without a report; Start begins again.
  void Stop();

  [[nodiscard]] State CurrentState() const { return state_; }
  [[nodiscard]] const TncAddress& Address() const { return address_; }
  // The descriptor to watch, -1 while there is none (stopped or waiting to retry).
  [[nodiscard]] int Fd() const { return fd_.Get(); }
  // The poll() events wanted on Fd() now: POLLOUT while connecting, POLLIN while up, else 0.
  [[nodiscard]] short Events() const;
  // Milliseconds until OnTimer is due (0 when it is): the next try while waiting, the end of a
  // connect that takes too long while connecting; nothing otherwise.
  [[nodiscard]] std::optional<std::int64_t> MsUntilTimer(std::int64_t nowMs) const;

  // The descriptor is readable (or hung up) while up: reads what is there.
  void OnReadable(std::int64_t nowMs);
  // The descriptor is writable (or failed) while connecting: the connect has ended.
  void OnWritable(std::int64_t nowMs);
  // poll()'s `revents` for Fd(): OnReadable or OnWritable as the state asks.
  void OnEvents(short revents, std::int64_t nowMs);
  // Tries again when the wait has passed, or gives up a connect after kConnectTimeoutMs;
  // nothing otherwise.
  void OnTimer(std::int64_t nowMs);

  // A TCP connect to a host that does not answer would take the system minutes to give up.
  static constexpr std::int64_t kConnectTimeoutMs = 10000;

  // Counted since the link was made, over every connection.
  [[nodiscard]] std::uint64_t PacketsHeard() const { return packetsHeard_; }
  [[nodiscard]] std::uint64_t NotUnderstood() const { return notUnderstood_; }

 private:
  void DataFrame(int port, std::string_view data) override;
  void Dropped(KissDrop why) override;

  void Try(std::int64_t nowMs);
  void TryNextAddress(std::int64_t nowMs);
  void Up();
  void Down(const std::string& reason, std::int64_t nowMs);

  TncAddress address_;
  KissLinkListener& listener_;
  State state_ = State::kStopped;
  UniqueFd fd_;
  KissDeframer deframer_;
  ReconnectWaits waits_;
  std::int64_t timerAtMs_ = 0;  // the next try while waiting, the connect's end while connecting
  std::vector<SocketAddress> addresses_;
  std::size_t nextAddress_ = 0;
  std::string lastError_;  // why the latest address of a TCP connect failed
  std::string lastDown_;   // the reason of the latest LinkDown, empty after a LinkUp
  std::uint64_t packetsHeard_ = 0;
  std::uint64_t notUnderstood_ = 0;
};

}  // namespace vesk
