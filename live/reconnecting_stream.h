#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "live/name_lookup.h"
#include "live/packet_link.h"
#include "live/reconnect.h"
#include "live/tnc_address.h"
#include "live/transport.h"

namespace vesk {

// What a stream tells the link built on it, from inside its calls. The link may call Stop()
// from any of them.
class StreamListener {
 public:
  virtual ~StreamListener() = default;
  virtual void StreamUp() = 0;
  // The next bytes the peer sent.
  virtual void Received(std::string_view bytes) = 0;
  // A try failed or the connection ended (`wasUp`): as PacketLinkListener::LinkDown.
  virtual void StreamDown(std::string_view reason, int waitSeconds, bool repeated, bool wasUp) = 0;
};

// How a stream reaches its peer; tests replace the system's resolver and keep-alive timers.
struct StreamOptions {
  Resolver resolve = ResolveTcp;
  KeepAlive keepAlive;
  std::string peer = "the TNC";  // as in "Connection closed by the TNC"
  // Whether a connection that comes up starts the waits at 1 s again; a link whose peer must
  // first accept it (a server's login) says when with ResetWaits instead.
  bool upResetsWaits = true;
};

// A byte stream to a TCP port or from a serial device that keeps itself up: a name is looked up
// on a thread of its own (NameLookup), each address it gives is tried in turn, and a link that
// cannot connect or drops tries again after the ReconnectWaits. Driven as a PacketLink is.
class ReconnectingStream {
 public:
  ReconnectingStream(TncAddress address, StreamListener& listener, StreamOptions options = {});

  // Tries to connect at once.
  void Start(std::int64_t nowMs);
  // Closes the stream and drops what was waiting to go out; Start begins again.
  void Stop();

  [[nodiscard]] LinkState CurrentState() const { return state_; }
  [[nodiscard]] const TncAddress& Address() const { return address_; }
  // The socket or device, or the lookup's descriptor while a name is looked up; -1 when none.
  [[nodiscard]] int Fd() const;
  // POLLIN while a name is looked up, POLLOUT while connecting, POLLIN while up (with POLLOUT
  // while bytes wait to go out), else 0.
  [[nodiscard]] short Events() const;
  // While waiting, the next try; while a TCP connect is in progress, its end.
  [[nodiscard]] std::optional<std::int64_t> MsUntilTimer(std::int64_t nowMs) const;

  void OnEvents(short revents, std::int64_t nowMs);
  void OnTimer(std::int64_t nowMs);
  // Hands over the bytes that have already arrived, without waiting for more.
  void Drain();

  // Queues `bytes` for the peer of the TCP connection that is up now; they go out as the socket
  // takes them. False, and nothing queued, while not up or on a serial device (which is opened
  // for reading only). A connection that drops loses what it had not sent.
  bool Send(std::string_view bytes);
  [[nodiscard]] std::size_t Queued() const { return outgoing_.size(); }

  // Ends the connection that is up for `reason` as a drop does: StreamDown, then the waits.
  void Drop(std::string_view reason, std::int64_t nowMs);
  // The next wait is 1 s again.
  void ResetWaits() { waits_.Connected(); }

  // A TCP connect to a host that does not answer would take the system minutes to give up.
  static constexpr std::int64_t kConnectTimeoutMs = 10000;

 private:
  void Try(std::int64_t nowMs);
  void Resolved(std::int64_t nowMs);
  void TryNextAddress(std::int64_t nowMs);
  void OnWritable(std::int64_t nowMs);
  void OnReadable(std::int64_t nowMs);
  void Write(std::int64_t nowMs);
  void Up();
  void Down(const std::string& reason, std::int64_t nowMs);

  TncAddress address_;
  StreamListener& listener_;
  StreamOptions options_;
  LinkState state_ = LinkState::kStopped;
  UniqueFd fd_;
  NameLookup lookup_;
  ReconnectWaits waits_;
  std::int64_t timerAtMs_ = 0;  // the next try while waiting, the connect's end while connecting
  std::vector<SocketAddress> addresses_;
  std::size_t nextAddress_ = 0;
  std::string lastError_;  // why the latest address of a TCP connect failed
  std::string lastDown_;   // the reason of the latest StreamDown, empty after a StreamUp
  std::string outgoing_;   // bytes queued for the peer, not yet taken by the socket
};

}  // namespace vesk
