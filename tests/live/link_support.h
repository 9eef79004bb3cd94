#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "live/packet_link.h"
#include "live/transport.h"

namespace vesk {

// Writes what the link reports as text, in order: "heard TEXT", "dropped REASON", "up",
// "down REASON, N s" (with " again" when repeated), "ended REASON".
class LinkEvents : public PacketLinkListener {
 public:
  void PacketHeard(std::string_view text) override { seen.push_back("heard " + std::string(text)); }
  void FrameNotUnderstood(std::string_view reason) override {
    seen.push_back("dropped " + std::string(reason));
  }
  void LinkUp() override { seen.push_back("up"); }
  void LinkDown(std::string_view reason, int wait, bool repeated) override {
    seen.push_back("down " + std::string(reason) + ", " + std::to_string(wait) + " s" +
                   (repeated ? " again" : ""));
  }
  void LinkEnded(std::string_view reason) override {
    seen.push_back("ended " + std::string(reason));
  }
  std::vector<std::string> seen;
};

inline std::int64_t MonotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Drives the link (or a stream) the way a front end's poll() loop does until `done()` holds, at
// most `limitMs` of real time. The clock handed to the link runs `skewMs` ahead of the real
// one, and every retry that is waited for moves it on by the wait, so that no test sleeps
// through one.
template <typename Link>
class LinkLoop {
 public:
  explicit LinkLoop(Link& link) : link_(link) {}

  bool RunUntil(const std::function<bool()>& done, int limitMs = 5000) {
    const std::int64_t end = MonotonicMs() + limitMs;
    while (!done()) {
      if (MonotonicMs() > end) return false;
      Step(20);
    }
    return true;
  }
  // Runs until the link's descriptor has nothing more to read for `quietMs`.
  void Settle(int quietMs = 50) {
    for (int i = 0; i < 100 && Step(quietMs); ++i) {
    }
  }
  [[nodiscard]] std::int64_t Now() const { return MonotonicMs() + skewMs_; }
  // Moves the link's clock on by `ms`, past a limit the test would otherwise wait for.
  void Advance(std::int64_t ms) { skewMs_ += ms; }

 private:
  // One turn of the loop; true when the descriptor had events.
  bool Step(int timeoutMs) {
    if (link_.CurrentState() == LinkState::kWaiting) {
      skewMs_ += link_.MsUntilTimer(Now()).value_or(0);
      link_.OnTimer(Now());
      return true;
    }
    pollfd fd{link_.Fd(), link_.Events(), 0};
    if (fd.fd < 0) return false;
    const int n = ::poll(&fd, 1, timeoutMs);
    if (n <= 0) return false;
    link_.OnEvents(fd.revents, Now());
    return true;
  }

  Link& link_;
  std::int64_t skewMs_ = 0;
};

// A TCP server on a loopback port chosen by the system, standing in for the modem. Until
// Listen() the port is bound but refuses connections.
class LoopbackServer {
 public:
  explicit LoopbackServer(int family = AF_INET) : socket_(::socket(family, SOCK_STREAM, 0)) {
    sockaddr_storage storage{};
    socklen_t length;
    if (family == AF_INET) {
      auto* a = reinterpret_cast<sockaddr_in*>(&storage);
      a->sin_family = AF_INET;
      a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      length = sizeof *a;
    } else {
      auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
      a->sin6_family = AF_INET6;
      a->sin6_addr = in6addr_loopback;
      length = sizeof *a;
    }
    bound_ = socket_.Valid() &&
             ::bind(socket_.Get(), reinterpret_cast<sockaddr*>(&storage), length) == 0 &&
             ::getsockname(socket_.Get(), reinterpret_cast<sockaddr*>(&storage), &length) == 0;
    port_ = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&storage)->sin_port
                                    : reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
  }
  [[nodiscard]] bool Bound() const { return bound_; }
  [[nodiscard]] int Port() const { return port_; }
  void Listen(int backlog = 4) { ASSERT_EQ(::listen(socket_.Get(), backlog), 0); }
  // The connection the link has made (the kernel completes it before the accept).
  void Accept() {
    client_ = UniqueFd(::accept4(socket_.Get(), nullptr, nullptr, SOCK_NONBLOCK));
    ASSERT_TRUE(client_.Valid());
  }
  void Send(std::string_view bytes) {
    ASSERT_EQ(::send(client_.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  void CloseClient() { client_.Reset(); }
  // What the link has sent and the server not yet read, without waiting.
  std::string ReceiveWaiting() {
    std::string bytes;
    char buffer[65536];
    ssize_t n;
    while ((n = ::recv(client_.Get(), buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }
  // Whether the link has sent anything at all (a KISS link must not).
  [[nodiscard]] bool ReceivedNothing() const {
    char c;
    return ::recv(client_.Get(), &c, 1, MSG_DONTWAIT) < 0 && errno == EAGAIN;
  }

 private:
  UniqueFd socket_;
  UniqueFd client_;
  bool bound_ = false;
  int port_ = 0;
};

}  // namespace vesk
