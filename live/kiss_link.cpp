/*
 * Passes the stream's bytes through the deframer and turns its data frames into monitor text for
 * the listener. The deframer calls back into this object, and the listener may stop the link from
 * inside such a call.
 */
#include "live/kiss_link.h"

#include <utility>

#include "live/ax25.h"

namespace vesk {

namespace {

class SilentSink : public KissSink {
 public:
  void DataFrame(int, std::string_view) override {}
  void Dropped(KissDrop) override {}
};

}  // namespace

KissLink::KissLink(TncAddress address, StreamOptions options)
    : stream_(std::move(address), *this, std::move(options)) {}

void KissLink::Start(PacketLinkListener& listener, std::int64_t nowMs) {
  Stop();
  listener_ = &listener;
  stream_.Start(nowMs);
}

void KissLink::Stop() {
  SilentSink silent;
  deframer_.Reset(silent);
  stream_.Stop();
}

bool KissLink::Telling() const {
  // Stop leaves listener_ set, so the stream's state is what silences frames still coming out of a
  // Feed in progress. Waiting counts too, because StreamDown reports the cut-off frame in that
  // state.
  const State state = stream_.CurrentState();
  return listener_ != nullptr && (state == State::kUp || state == State::kWaiting);
}

void KissLink::StreamUp() { listener_->LinkUp(); }

void KissLink::Received(std::string_view bytes) { deframer_.Feed(bytes, *this); }

void KissLink::StreamDown(std::string_view reason, int waitSeconds, bool repeated, bool wasUp) {
  // Before LinkDown, so that the listener hears of the cut-off frame first.
  if (wasUp) deframer_.Reset(*this);
  // The deframer's report may have stopped the link.
  if (stream_.CurrentState() != State::kWaiting) return;
  listener_->LinkDown(reason, waitSeconds, repeated);
}

void KissLink::DataFrame(int, std::string_view data) {
  if (!Telling()) return;
  std::string reason;
  if (std::optional<std::string> text = MonitorText(data, reason)) {
    ++packetsHeard_;
    listener_->PacketHeard(*text);
  } else {
    ++notUnderstood_;
    listener_->FrameNotUnderstood(reason);
  }
}

void KissLink::Dropped(KissDrop why) {
  if (!Telling()) return;
  // Counted before the call, so a listener that reads the total finds this frame in it.
  ++notUnderstood_;
  listener_->FrameNotUnderstood(KissDropText(why));
}

}  // namespace vesk
