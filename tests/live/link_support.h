#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "live/kiss_link.h"

namespace vesk {

// Writes what the link reports as text, in order: "heard TEXT", "dropped REASON", "up",
// "down REASON, N s" (with " again" when repeated).
class LinkEvents : public KissLinkListener {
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
  std::vector<std::string> seen;
};

inline std::int64_t MonotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Drives the link the way a front end's poll() loop does until `done()` holds, at most
// `limitMs` of real time. The clock handed to the link runs `skewMs` ahead of the real one, and
// every retry that is waited for moves it on by the wait, so that no test sleeps through one.
class LinkLoop {
 public:
  explicit LinkLoop(KissLink& link) : link_(link) {}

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

 private:
  // One turn of the loop; true when the descriptor had events.
  bool Step(int timeoutMs) {
    if (link_.CurrentState() == KissLink::State::kWaiting) {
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

  KissLink& link_;
  std::int64_t skewMs_ = 0;
};

}  // namespace vesk
