/*
 * Drives one connection as a state machine in which a call from the loop does what is ready and
 * returns. Try opens a serial device directly, or gets TCP addresses at once or through the lookup
 * and hands them to TryNextAddress. Success ends in Up and failure in Down, which sets the timer
 * that leads back to Try. The listener is called in the midst of these steps and may stop the
 * stream, so the read loops check state_ again before going on.
 */
#include "live/reconnecting_stream.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "core/system_error.h"

namespace vesk {
namespace {

// A ready descriptor is read at most this often per call, so that a peer sending without a
// pause cannot starve the rest of the front end's loop; poll() reports the rest at once.
constexpr int kReadsPerCall = 16;
constexpr std::size_t kReadSize = 4096;

constexpr short kFailed = POLLERR | POLLHUP | POLLNVAL;

}  // namespace

// options_ is declared before lookup_, so it is already filled when the resolver is copied from
// it; the parameter has been moved from by then.
ReconnectingStream::ReconnectingStream(TncAddress address, StreamListener& listener,
                                       StreamOptions options)
    : address_(std::move(address)),
      listener_(listener),
      options_(std::move(options)),
      lookup_(options_.resolve) {}

void ReconnectingStream::Start(std::int64_t nowMs) {
  // Closing first makes a second Start a fresh beginning. With the waits and the last reason
  // cleared as well, the first failure is reported as new, with a wait of 1 s.
  Stop();
  waits_.Connected();
  lastDown_.clear();
  Try(nowMs);
}

void ReconnectingStream::Stop() {
  // The lookup's thread may go on; a later Start for the same name can take it up again.
  lookup_.Abandon();
  fd_.Reset();
  addresses_.clear();
  outgoing_.clear();
  state_ = LinkState::kStopped;
}

int ReconnectingStream::Fd() const {
  if (state_ == LinkState::kConnecting && lookup_.Wanted()) return lookup_.Fd();
  return fd_.Get();
}

short ReconnectingStream::Events() const {
  switch (state_) {
    case LinkState::kConnecting:
      return lookup_.Wanted() ? POLLIN : POLLOUT;
    case LinkState::kUp:
      return outgoing_.empty() ? POLLIN : POLLIN | POLLOUT;
    default:
      return 0;
  }
}

std::optional<std::int64_t> ReconnectingStream::MsUntilTimer(std::int64_t nowMs) const {
  const bool tcpConnecting = state_ == LinkState::kConnecting &&
                             address_.kind == TncAddress::Kind::kTcp && !lookup_.Wanted();
  if (state_ != LinkState::kWaiting && !tcpConnecting) return std::nullopt;
  return timerAtMs_ > nowMs ? timerAtMs_ - nowMs : 0;
}

void ReconnectingStream::Try(std::int64_t nowMs) {
  state_ = LinkState::kConnecting;
  std::string error;
  if (address_.kind == TncAddress::Kind::kSerial) {
    fd_ = OpenSerial(address_.device, address_.baud, error);
    if (fd_.Valid()) {
      Up();
    } else {
      Down(error, nowMs);
    }
    return;
  }
  // A numeric address needs no resolver; a name waits for the lookup's answer.
  if (std::optional<std::vector<SocketAddress>> numeric =
          NumericTcp(address_.host, address_.port)) {
    addresses_ = std::move(*numeric);
    nextAddress_ = 0;
    TryNextAddress(nowMs);
  } else if (!lookup_.Start(address_.host, address_.port, error)) {
    Down(error, nowMs);
  }
}

void ReconnectingStream::Resolved(std::int64_t nowMs) {
  std::optional<NameLookup::Answer> answer = lookup_.Take();
  if (!answer) return;
  if (!answer->addresses) {
    Down(answer->error, nowMs);
    return;
  }
  addresses_ = std::move(*answer->addresses);
  nextAddress_ = 0;
  TryNextAddress(nowMs);
}

// Tries the resolved addresses in turn ("localhost" is often ::1 first, while a modem may listen
// on IPv4 alone) until one connects or is in progress; down with the last reason when none is.
void ReconnectingStream::TryNextAddress(std::int64_t nowMs) {
  while (nextAddress_ < addresses_.size()) {
    bool connected = false;
    // The index moves on before the outcome is known, so a connect that fails later resumes with
    // the following address.
    fd_ = StartConnect(addresses_[nextAddress_++], options_.keepAlive, connected, lastError_);
    if (!fd_.Valid()) continue;
    if (connected) {
      Up();
    } else {
      state_ = LinkState::kConnecting;
      // The limit is per address: three that stay silent take about 30 s before Down is reached.
      timerAtMs_ = nowMs + kConnectTimeoutMs;
    }
    return;
  }
  Down(lastError_, nowMs);
}

void ReconnectingStream::OnEvents(short revents, std::int64_t nowMs) {
  if (state_ == LinkState::kConnecting && lookup_.Wanted()) {
    if ((revents & (POLLIN | kFailed)) != 0) Resolved(nowMs);
  } else if (state_ == LinkState::kConnecting) {
    if ((revents & (POLLOUT | kFailed)) != 0) OnWritable(nowMs);
  } else if (state_ == LinkState::kUp) {
    if ((revents & POLLOUT) != 0 && !outgoing_.empty()) Write(nowMs);
    // Write may have ended the connection, so the state is tested again. A failure flag also leads
    // to a read, whose result tells the reason.
    if (state_ == LinkState::kUp && (revents & (POLLIN | kFailed)) != 0) OnReadable(nowMs);
  }
}

void ReconnectingStream::OnWritable(std::int64_t nowMs) {
  if (!fd_.Valid()) return;
  const int error = ConnectError(fd_.Get());
  if (error == 0) {
    Up();
    return;
  }
  fd_.Reset();
  lastError_ = ErrnoText(error);
  TryNextAddress(nowMs);
}

void ReconnectingStream::OnReadable(std::int64_t nowMs) {
  char buffer[kReadSize];
  // At most 16 x 4096 = 65536 bytes are read per call. Down or a listener's Stop() changes the
  // state and ends the loop; an interrupted read uses up one turn.
  for (int i = 0; i < kReadsPerCall && state_ == LinkState::kUp; ++i) {
    const ssize_t n = ::read(fd_.Get(), buffer, sizeof buffer);
    if (n > 0) {
      listener_.Received(std::string_view(buffer, static_cast<std::size_t>(n)));
    } else if (n == 0) {
      // A pseudo-terminal whose other side closed reads as an end, like a TCP peer's close.
      Down(address_.kind == TncAddress::Kind::kTcp ? "Connection closed by " + options_.peer
                                                   : std::string("Device hung up"),
           nowMs);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      return;
    } else if (errno != EINTR) {
      Down(ErrnoText(errno), nowMs);
    }
  }
}

void ReconnectingStream::Drain() {
  // Only what is there now: what a peer keeps sending meanwhile is left.
  int waiting = 0;
  if (state_ != LinkState::kUp || ::ioctl(fd_.Get(), FIONREAD, &waiting) != 0) return;
  char buffer[kReadSize];
  // With 5000 bytes waiting this asks for 4096 and then for the 904 left. An end or an error is
  // not reported from here.
  while (waiting > 0 && state_ == LinkState::kUp) {
    const ssize_t n =
        ::read(fd_.Get(), buffer, std::min(sizeof buffer, static_cast<std::size_t>(waiting)));
    if (n <= 0) return;
    waiting -= static_cast<int>(n);
    listener_.Received(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
}

bool ReconnectingStream::Send(std::string_view bytes) {
  if (state_ != LinkState::kUp || address_.kind != TncAddress::Kind::kTcp) return false;
  // Nothing is sent yet: Events() now asks for POLLOUT as well, and OnEvents calls Write once the
  // socket is ready.
  outgoing_.append(bytes);
  return true;
}

void ReconnectingStream::Write(std::int64_t nowMs) {
  // MSG_NOSIGNAL makes a closed connection fail with EPIPE instead of raising SIGPIPE, which by
  // default ends the process. What the socket does not take stays at the front of the queue.
  const ssize_t n = ::send(fd_.Get(), outgoing_.data(), outgoing_.size(), MSG_NOSIGNAL);
  if (n >= 0) {
    outgoing_.erase(0, static_cast<std::size_t>(n));
  } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
    Down(ErrnoText(errno), nowMs);
  }
}

void ReconnectingStream::OnTimer(std::int64_t nowMs) {
  if (nowMs < timerAtMs_) return;
  if (state_ == LinkState::kWaiting) {
    Try(nowMs);
  } else if (state_ == LinkState::kConnecting && address_.kind == TncAddress::Kind::kTcp &&
             !lookup_.Wanted()) {
    fd_.Reset();
    lastError_ = ErrnoText(ETIMEDOUT);
    TryNextAddress(nowMs);
  }
}

void ReconnectingStream::Drop(std::string_view reason, std::int64_t nowMs) {
  if (state_ == LinkState::kUp) Down(std::string(reason), nowMs);
}

void ReconnectingStream::Up() {
  addresses_.clear();
  if (options_.upResetsWaits) waits_.Connected();
  lastDown_.clear();
  // Set before the call, so that the listener can Send from StreamUp and its Stop() is not
  // overwritten.
  state_ = LinkState::kUp;
  listener_.StreamUp();
}

void ReconnectingStream::Down(const std::string& reason, std::int64_t nowMs) {
  const std::string told = reason;  // `reason` may be a member that the listener changes
  const bool wasUp = state_ == LinkState::kUp;
  fd_.Reset();
  addresses_.clear();
  // Unsent bytes belong to the lost connection and must not go out on the next one.
  outgoing_.clear();
  const int wait = waits_.Next();
  timerAtMs_ = nowMs + wait * std::int64_t{1000};
  state_ = LinkState::kWaiting;
  const bool repeated = !lastDown_.empty() && lastDown_ == told;
  lastDown_ = told;
  // Called last, with the state complete, so that a Stop() from the listener stands.
  listener_.StreamDown(told, wait, repeated, wasUp);
}

}  // namespace vesk
