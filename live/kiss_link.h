#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "live/kiss.h"
#include "live/packet_link.h"
#include "live/reconnecting_stream.h"
#include "live/tnc_address.h"

namespace vesk {

// The link to one TNC, which only ever reads from it: a reconnecting stream from its TCP port or
// serial device, cut into frames by the KISS deframer, each UI frame with APRS heard as monitor
// text.
class KissLink : public PacketLink, private StreamListener, private KissSink {
 public:
  using State = LinkState;

  explicit KissLink(TncAddress address, StreamOptions options = {});
  KissLink(const KissLink&) = delete;
  KissLink& operator=(const KissLink&) = delete;
  ~KissLink() override = default;

  void Start(PacketLinkListener& listener, std::int64_t nowMs) override;
  void Drain() override { stream_.Drain(); }
  void Stop() override;

  [[nodiscard]] State CurrentState() const override { return stream_.CurrentState(); }
  [[nodiscard]] const std::string& Address() const override { return stream_.Address().text; }
  // The socket or device while connecting or up (POLLOUT while a TCP connect is in progress,
  // POLLIN while up), the name lookup's descriptor (POLLIN) while a name is looked up.
  [[nodiscard]] int Fd() const override { return stream_.Fd(); }
  [[nodiscard]] short Events() const override { return stream_.Events(); }
  // The next try while waiting, the end of a connect that takes too long while connecting.
  [[nodiscard]] std::optional<std::int64_t> MsUntilTimer(std::int64_t nowMs) const override {
    return stream_.MsUntilTimer(nowMs);
  }
  void OnEvents(short revents, std::int64_t nowMs) override { stream_.OnEvents(revents, nowMs); }
  void OnTimer(std::int64_t nowMs) override { stream_.OnTimer(nowMs); }

  [[nodiscard]] std::uint64_t PacketsHeard() const override { return packetsHeard_; }
  [[nodiscard]] std::uint64_t NotUnderstood() const override { return notUnderstood_; }

  static constexpr std::int64_t kConnectTimeoutMs = ReconnectingStream::kConnectTimeoutMs;

 private:
  void StreamUp() override;
  void Received(std::string_view bytes) override;
  void StreamDown(std::string_view reason, int waitSeconds, bool repeated, bool wasUp) override;
  void DataFrame(int port, std::string_view data) override;
  void Dropped(KissDrop why) override;
  // Whether a frame the deframer hands over is to be told: not after a stop.
  [[nodiscard]] bool Telling() const;

  ReconnectingStream stream_;
  KissDeframer deframer_;
  PacketLinkListener* listener_ = nullptr;  // while started
  std::uint64_t packetsHeard_ = 0;
  std::uint64_t notUnderstood_ = 0;
};

}  // namespace vesk
