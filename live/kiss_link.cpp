#include "live/kiss_link.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <utility>

#include "core/system_error.h"
#include "live/ax25.h"

namespace vesk {

std::int64_t LinkClockMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
namespace {

// A ready descriptor is read at most this often per call, so that a TNC sending without a
// pause cannot starve the rest of the front end's loop; poll() reports the rest at once.
constexpr int kReadsPerCall = 16;
constexpr std::size_t kReadSize = 4096;

class SilentSink : public KissSink {
 public:
  void DataFrame(int, std::string_view) override {}
  void Dropped(KissDrop) override {}
};

}  // namespace

KissLink::KissLink(TncAddress address, KissLinkListener& listener)
    : address_(std::move(address)), listener_(listener) {}

void KissLink::Start(std::int64_t nowMs) {
  Stop();
  waits_.Connected();
  lastDown_.clear();
  Try(nowMs);
}

void KissLink::Stop() {
  SilentSink silent;
  deframer_.Reset(silent);
  fd_.Reset();
  addresses_.clear();
  state_ = State::kStopped;
}

short KissLink::Events() const {
  switch (state_) {
    case State::kConnecting:
      return POLLOUT;
    case State::kUp:
      return POLLIN;
    default:
      return 0;
  }
}

std::optional<std::int64_t> KissLink::MsUntilTimer(std::int64_t nowMs) const {
  const bool tcpConnecting =
      state_ == State::kConnecting && address_.kind == TncAddress::Kind::kTcp;
  if (state_ != State::kWaiting && !tcpConnecting) return std::nullopt;
  return timerAtMs_ > nowMs ? timerAtMs_ - nowMs : 0;
}

void KissLink::Try(std::int64_t nowMs) {
  state_ = State::kConnecting;
  if (address_.kind == TncAddress::Kind::kSerial) {
    std::string error;
    fd_ = OpenSerial(address_.device, address_.baud, error);
    if (fd_.Valid()) {
      Up();
    } else {
      Down(error, nowMs);
    }
    return;
  }
  std::string error;
  std::optional<std::vector<SocketAddress>> found = ResolveTcp(address_.host, address_.port, error);
  if (!found) {
    Down(error, nowMs);
    return;
  }
  addresses_ = std::move(*found);
  nextAddress_ = 0;
  TryNextAddress(nowMs);
}

// Tries the resolved addresses in turn ("localhost" is often ::1 first, while a modem may listen
// on IPv4 alone) until one connects or is in progress; down with the last reason when none is.
void KissLink::TryNextAddress(std::int64_t nowMs) {
  while (nextAddress_ < addresses_.size()) {
    bool connected = false;
    fd_ = StartConnect(addresses_[nextAddress_++], connected, lastError_);
    if (!fd_.Valid()) continue;
    if (connected) {
      Up();
    } else {
      state_ = State::kConnecting;
      timerAtMs_ = nowMs + kConnectTimeoutMs;
    }
    return;
  }
  Down(lastError_, nowMs);
}

void KissLink::OnWritable(std::int64_t nowMs) {
  if (state_ != State::kConnecting || !fd_.Valid()) return;
  const int error = ConnectError(fd_.Get());
  if (error == 0) {
    Up();
    return;
  }
  fd_.Reset();
  lastError_ = ErrnoText(error);
  TryNextAddress(nowMs);
}

void KissLink::OnReadable(std::int64_t nowMs) {
  char buffer[kReadSize];
  for (int i = 0; i < kReadsPerCall && state_ == State::kUp; ++i) {
    const ssize_t n = ::read(fd_.Get(), buffer, sizeof buffer);
    if (n > 0) {
      deframer_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), *this);
    } else if (n == 0) {
      // A pseudo-terminal whose other side closed reads as an end, like a TCP peer's close.
      Down(address_.kind == TncAddress::Kind::kTcp ? "Connection closed by the TNC"
                                                   : "Device hung up",
           nowMs);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      return;
    } else if (errno != EINTR) {
      Down(ErrnoText(errno), nowMs);
    }
  }
}

void KissLink::OnEvents(short revents, std::int64_t nowMs) {
  const short failed = POLLERR | POLLHUP | POLLNVAL;
  if (state_ == State::kConnecting && (revents & (POLLOUT | failed)) != 0) {
    OnWritable(nowMs);
  } else if (state_ == State::kUp && (revents & (POLLIN | failed)) != 0) {
    OnReadable(nowMs);
  }
}

void KissLink::OnTimer(std::int64_t nowMs) {
  if (nowMs < timerAtMs_) return;
  if (state_ == State::kWaiting) {
    Try(nowMs);
  } else if (state_ == State::kConnecting && address_.kind == TncAddress::Kind::kTcp) {
    fd_.Reset();
    lastError_ = ErrnoText(ETIMEDOUT);
    TryNextAddress(nowMs);
  }
}

void KissLink::Up() {
  addresses_.clear();
  waits_.Connected();
  lastDown_.clear();
  state_ = State::kUp;
  listener_.LinkUp();
}

void KissLink::Down(const std::string& reason, std::int64_t nowMs) {
  const bool wasUp = state_ == State::kUp;
  fd_.Reset();
  addresses_.clear();
  const int wait = waits_.Next();
  timerAtMs_ = nowMs + wait * std::int64_t{1000};
  state_ = State::kWaiting;
  if (wasUp) deframer_.Reset(*this);
  // The deframer's report may have stopped the link.
  if (state_ != State::kWaiting) return;
  const bool repeated = !lastDown_.empty() && lastDown_ == reason;
  lastDown_ = reason;
  listener_.LinkDown(reason, wait, repeated);
}

void KissLink::DataFrame(int, std::string_view data) {
  if (state_ != State::kUp && state_ != State::kWaiting) return;
  std::string reason;
  if (std::optional<std::string> text = MonitorText(data, reason)) {
    ++packetsHeard_;
    listener_.PacketHeard(*text);
  } else {
    ++notUnderstood_;
    listener_.FrameNotUnderstood(reason);
  }
}

void KissLink::Dropped(KissDrop why) {
  if (state_ != State::kUp && state_ != State::kWaiting) return;
  ++notUnderstood_;
  listener_.FrameNotUnderstood(KissDropText(why));
}

}  // namespace vesk
