#pragma once

#include <poll.h>
#include <signal.h>

#include <csignal>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "cli/change_notices.h"
#include "core/followed_run.h"

namespace vesk {

// Takes SIGINT and SIGTERM as a request to stop, for as long as it exists. The handlers are
// installed without SA_RESTART and the signals are never blocked, so that a write blocked on an
// output that nobody reads returns at once; each signal also wakes Wait through a pipe of its
// own, so that none slips in between a look at Stopped() and the wait, whichever thread takes
// it. A signal that comes while the tool reads is seen by Stopped() at once.
class SignalWait {
 public:
  // Once a stop has come, `outputs` (the tool's standard output and error, say) have one second
  // to take what is written to them: after that each is pointed at /dev/null, and what they had
  // not taken is dropped, so that the tool can end.
  explicit SignalWait(std::vector<int> outputs = {});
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
  [[nodiscard]] bool Stopped() const { return stop_ != 0; }

  // How long the outputs have after a stop.
  static constexpr unsigned kOutputSeconds = 1;

 private:
  static constexpr std::size_t kMaxOutputs = 2;
  static void OnStop(int signal);
  static void OnOutputTime(int signal);

  // Shared with the handlers, which may run on any thread.
  static inline volatile std::sig_atomic_t stop_ = 0;
  static inline int wakeWrite_ = -1;
  static inline int nullFd_ = -1;
  static inline int outputs_[kMaxOutputs] = {-1, -1};
  static inline volatile std::sig_atomic_t outputTimeArmed_ = 0;

  int wakeRead_ = -1;
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
  struct sigaction oldAlarm_ {};
  sigset_t oldMask_{};
};

// Follows `run` (which follows its log) until a stop is requested or the log ends following:
// it looks when `notices` report a change and at least as often as the run's WaitMs says, and
// hands each look to `took`. On a stop it reads the log to its end once more, then ends
// following with the held last line decoded. Returns why the log ended following, or empty
// when the stop ended it.
std::string FollowUntilStopped(FollowedRun& run, ChangeNotices& notices, SignalWait& signals,
                               const std::function<void(const FollowedRun::Appended&)>& took);

}  // namespace vesk
