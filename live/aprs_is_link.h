#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "live/aprs_is_login.h"
#include "live/packet_link.h"
#include "live/reconnecting_stream.h"
#include "live/server_lines.h"
#include "live/server_session.h"

namespace vesk {

// What the network's feed logs in with; the call and the filter have passed their checks.
struct AprsIsLogin {
  ServerAddress address;
  std::string call;
  std::string filter = kDefaultFilter;
};

// The network's feed: a reconnecting TCP stream to an APRS-IS server. As each connection comes
// up it sends its one line, the receive-only login, and from then on only reads: every packet
// line the server sends is heard exactly as it came, its comments are the server's own. The
// link counts as up once the server has answered the login. A refused login ends the link
// (LinkEnded) and it does not try again; a server silent for 60 s is dropped and tried again
// after the waits, which start again at 1 s only after an answered login.
class AprsIsLink : public PacketLink, private StreamListener, private ServerLineSink {
 public:
  explicit AprsIsLink(AprsIsLogin login, StreamOptions options = {});
  AprsIsLink(const AprsIsLink&) = delete;
  AprsIsLink& operator=(const AprsIsLink&) = delete;
  ~AprsIsLink() override = default;

  void Start(PacketLinkListener& listener, std::int64_t nowMs) override;
  void Drain() override { stream_.Drain(); }
  void Stop() override;

  // kConnecting from the lookup to the login's answer, kUp from then on.
  [[nodiscard]] LinkState CurrentState() const override;
  // "HOST:PORT", the port always given.
  [[nodiscard]] const std::string& Address() const override { return stream_.Address().text; }
  [[nodiscard]] int Fd() const override { return stream_.Fd(); }
  [[nodiscard]] short Events() const override { return stream_.Events(); }
  // While connected, the end of the login's wait or of the silence allowed; else the stream's.
  [[nodiscard]] std::optional<std::int64_t> MsUntilTimer(std::int64_t nowMs) const override;
  void OnEvents(short revents, std::int64_t nowMs) override;
  void OnTimer(std::int64_t nowMs) override;
  // "server NAME" once the login is answered, and the server's word on the filter when it
  // had one.
  [[nodiscard]] std::string Detail() const override;

  [[nodiscard]] std::uint64_t PacketsHeard() const override { return packetsHeard_; }
  [[nodiscard]] std::uint64_t NotUnderstood() const override { return notUnderstood_; }

 private:
  void StreamUp() override;
  void Received(std::string_view bytes) override;
  void StreamDown(std::string_view reason, int waitSeconds, bool repeated, bool wasUp) override;
  void Line(std::string_view line) override;
  void TooLong() override;
  void Dropped(ServerLineDrop why);

  AprsIsLogin login_;
  ReconnectingStream stream_;
  ServerLineReader reader_;
  ServerSession session_;
  PacketLinkListener* listener_ = nullptr;  // while started
  std::int64_t nowMs_ = 0;                  // the time of the call being handled
  std::string lastDown_;  // the reason of the latest LinkDown, empty after an answered login
  std::uint64_t packetsHeard_ = 0;
  std::uint64_t notUnderstood_ = 0;
};

}  // namespace vesk
