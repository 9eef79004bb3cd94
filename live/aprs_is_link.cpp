/*
 * Runs a receive-only login and the reading of packets over a reconnecting stream. Bytes pass from
 * Received to reader_, which hands back whole lines through Line or TooLong; session_ judges them
 * and the listener hears the outcome. The stream's state and the session's login together give the
 * link's state. Start must come first, as it sets the listener that the callbacks use without a
 * check.
 */
#include "live/aprs_is_link.h"

#include <algorithm>
#include <utility>

#include "core/version.h"

namespace vesk {
namespace {

TncAddress StreamAddress(const ServerAddress& server) {
  TncAddress address;
  address.kind = TncAddress::Kind::kTcp;
  address.host = server.host;
  address.port = server.port;
  address.text = server.text;
  return address;
}

StreamOptions ServerStream(StreamOptions options) {
  options.peer = "the server";
  // A connection counts as good only once the server has answered the login.
  options.upResetsWaits = false;
  return options;
}

}  // namespace

// The stream's address is read from login_, not from the moved-from parameter, so login_ must stay
// declared before stream_ in the class.
AprsIsLink::AprsIsLink(AprsIsLogin login, StreamOptions options)
    : login_(std::move(login)),
      stream_(StreamAddress(login_.address), *this, ServerStream(std::move(options))) {}

void AprsIsLink::Start(PacketLinkListener& listener, std::int64_t nowMs) {
  Stop();
  listener_ = &listener;
  lastDown_.clear();
  // Set before the stream starts, because StreamUp gets no time of its own and begins the session
  // with this one.
  nowMs_ = nowMs;
  stream_.ResetWaits();
  stream_.Start(nowMs);
}

void AprsIsLink::Stop() {
  reader_.Reset();
  stream_.Stop();
}

LinkState AprsIsLink::CurrentState() const {
  const LinkState state = stream_.CurrentState();
  return state == LinkState::kUp && !session_.LoggedIn() ? LinkState::kConnecting : state;
}

std::optional<std::int64_t> AprsIsLink::MsUntilTimer(std::int64_t nowMs) const {
  if (stream_.CurrentState() != LinkState::kUp) return stream_.MsUntilTimer(nowMs);
  // A deadline already passed gives 0, not a negative wait: due at 5000 and asked at 5200, the
  // timer is due at once.
  return std::max<std::int64_t>(0, session_.DueAtMs() - nowMs);
}

void AprsIsLink::OnEvents(short revents, std::int64_t nowMs) {
  nowMs_ = nowMs;
  stream_.OnEvents(revents, nowMs);
}

void AprsIsLink::OnTimer(std::int64_t nowMs) {
  nowMs_ = nowMs;
  // The same test as in MsUntilTimer, so the timer that was waited for is the one handled: the
  // stream's own before it is up, the session's after.
  if (stream_.CurrentState() != LinkState::kUp) {
    stream_.OnTimer(nowMs);
    return;
  }
  switch (session_.Check(nowMs)) {
    case ServerSession::Due::kNothing:
      return;
    case ServerSession::Due::kLoginUnanswered: {
      // A login left unanswered ends the link just as a refusal does in Line, through Stop and
      // LinkEnded. Silence goes through Drop instead, which leaves the stream to reconnect.
      const std::string reason = "the server refused the login: " + session_.Refusal();
      Stop();
      listener_->LinkEnded(reason);
      return;
    }
    case ServerSession::Due::kSilent:
      stream_.Drop("no line from the server for 60 s", nowMs);
      return;
  }
}

std::string AprsIsLink::Detail() const {
  if (!session_.LoggedIn()) return {};
  std::string detail = "server " + session_.ServerName();
  if (!session_.Notice().empty()) detail += "; " + session_.Notice();
  return detail;
}

void AprsIsLink::StreamUp() {
  session_.Begin(nowMs_);
  // The one line the program ever sends; the stream sends it as the socket takes it.
  stream_.Send(LoginLine(login_.call, login_.filter, version::kNumber));
}

void AprsIsLink::Received(std::string_view bytes) { reader_.Feed(bytes, *this); }

void AprsIsLink::StreamDown(std::string_view reason, int waitSeconds, bool, bool) {
  // A line torn by the drop is never written half, nor counted.
  reader_.Reset();
  // Each connection that ends before its login is answered waits longer; one report per change.
  const bool repeated = !lastDown_.empty() && lastDown_ == reason;
  // Replaced only after the comparison above. Two drops in a row for the same reason report false,
  // then true; an answered login between them clears the text, so the second reports false again.
  lastDown_ = std::string(reason);
  // The old login must not carry over to the next connection, since CurrentState and Detail rely
  // on it.
  session_ = ServerSession();
  listener_->LinkDown(reason, waitSeconds, repeated);
}

void AprsIsLink::Line(std::string_view line) {
  // A refusal stops the link in the middle of a Feed, so a further line from the same bytes must
  // not reach the session or the listener.
  if (stream_.CurrentState() != LinkState::kUp) return;
  ServerLineDrop why{};
  const ServerLineKind kind = ClassifyServerLine(line, why);
  // The session takes the line before the drop test, so it sees dropped lines too, as TooLong
  // tells it of overlong ones.
  const ServerSession::Verdict verdict =
      session_.Take(line, kind == ServerLineKind::kComment, nowMs_);
  if (kind == ServerLineKind::kDropped) {
    Dropped(why);
    return;
  }
  switch (verdict) {
    case ServerSession::Verdict::kPacket:
      // Counted before the listener is called, so that PacketsHeard, read from within the call,
      // includes this packet.
      ++packetsHeard_;
      listener_->PacketHeard(line);
      return;
    case ServerSession::Verdict::kComment:
      return;
    case ServerSession::Verdict::kLoggedIn:
      // ServerStream turned off the reset on connecting, so the waits start again here, once the
      // login is answered.
      stream_.ResetWaits();
      lastDown_.clear();
      listener_->LinkUp();
      return;
    case ServerSession::Verdict::kNotice:
      // Told through the status; a link that is up tells it as a change.
      if (session_.LoggedIn()) listener_->LinkUp();
      return;
    case ServerSession::Verdict::kRefused: {
      const std::string reason = "the server refused the login: " + session_.Refusal();
      Stop();
      listener_->LinkEnded(reason);
      return;
    }
  }
}

void AprsIsLink::TooLong() {
  if (stream_.CurrentState() != LinkState::kUp) return;
  session_.TookLine(nowMs_);
  Dropped(ServerLineDrop::kTooLong);
}

void AprsIsLink::Dropped(ServerLineDrop why) {
  ++notUnderstood_;
  listener_->FrameNotUnderstood(ServerLineDropText(why));
}

}  // namespace vesk
