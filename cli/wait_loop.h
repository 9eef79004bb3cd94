#pragma once

#include <poll.h>
#include <signal.h>

#include <csignal>
#include <functional>
#include <span>
#include <string>

#include "cli/change_notices.h"
#include "core/followed_run.h"

namespace vesk {

// Takes SIGINT and SIGTERM as a request to stop, for as long as it exists. The signals are
// blocked and taken only inside Wait, so that none slips in between a look at Stopped() and
// the wait; a signal that comes while the tool reads is seen by Stopped() at once.
class SignalWait {
 public:
  SignalWait();
  ~SignalWait();
  SignalWait(const SignalWait&) = delete;
  SignalWait& operator=(const SignalWait&) = delete;

  // A descriptor to wait on for poll()'s `events`, and what the latest Wait found on it.
  struct Watched {
    int fd = -1;  // -1: nothing to wait on
    short events = POLLIN;
    bool readable = false;  // readable, hung up or failed
    short revents = 0;
  };
  // Waits until one of `watched` is ready, `timeoutMs` have passed (-1: without a limit), or a
  // stop was requested. False once a stop has been requested, also when it came before.
  bool Wait(std::span<Watched> watched, int timeoutMs);
  // Whether SIGINT or SIGTERM has come since construction.
  [[nodiscard]] bool Stopped() const;

 private:
  static inline volatile std::sig_atomic_t stop_ = 0;
  sigset_t waitMask_{};  // the mask before construction, which the wait lets through
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
};

// Follows `run` (which follows its log) until a stop is requested or the log ends following:
// it looks when `notices` report a change and at least as often as the run's WaitMs says, and
// hands each look to `took`. On a stop it reads the log to its end once more, then ends
// following with the held last line decoded. Returns why the log ended following, or empty
// when the stop ended it.
std::string FollowUntilStopped(FollowedRun& run, ChangeNotices& notices, SignalWait& signals,
                               const std::function<void(const FollowedRun::Appended&)>& took);

}  // namespace vesk
