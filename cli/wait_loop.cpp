#include "cli/wait_loop.h"

#include <vector>

namespace vesk {

SignalWait::SignalWait() {
  stop_ = 0;
  struct sigaction action {};
  action.sa_handler = [](int) { stop_ = 1; };
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, &oldInt_);
  ::sigaction(SIGTERM, &action, &oldTerm_);
  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, SIGINT);
  sigaddset(&block, SIGTERM);
  ::sigprocmask(SIG_BLOCK, &block, &waitMask_);
}

SignalWait::~SignalWait() {
  // The mask first: a signal still pending then reaches this handler, not the old one.
  ::sigprocmask(SIG_SETMASK, &waitMask_, nullptr);
  ::sigaction(SIGINT, &oldInt_, nullptr);
  ::sigaction(SIGTERM, &oldTerm_, nullptr);
}

bool SignalWait::Stopped() const {
  if (stop_) return true;
  // A signal that came while blocked waits, pending, for the next Wait.
  sigset_t pending;
  sigemptyset(&pending);
  return ::sigpending(&pending) == 0 &&
         (sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1);
}

bool SignalWait::Wait(std::span<Watched> watched, int timeoutMs) {
  if (Stopped()) return false;
  std::vector<pollfd> fds;
  fds.reserve(watched.size());
  for (const Watched& w : watched) fds.push_back({w.fd, w.events, 0});
  const timespec timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
  const int n = ::ppoll(fds.data(), fds.size(), timeoutMs < 0 ? nullptr : &timeout, &waitMask_);
  for (std::size_t i = 0; i < watched.size(); ++i) {
    watched[i].revents = n > 0 ? fds[i].revents : 0;
    watched[i].readable = (watched[i].revents & (POLLIN | POLLERR | POLLHUP)) != 0;
  }
  return !Stopped();
}

std::string FollowUntilStopped(FollowedRun& run, ChangeNotices& notices, SignalWait& signals,
                               const std::function<void(const FollowedRun::Appended&)>& took) {
  bool stopped = false;
  while (run.Following()) {
    // After a stop this is the last look: the log is read to its end.
    took(run.Look());
    if (stopped || !run.Following()) break;
    SignalWait::Watched change{notices.Descriptor()};
    stopped = !signals.Wait(std::span(&change, 1), run.WaitMs());
    if (change.readable) notices.Drain();
  }
  if (run.Following()) took(run.Stop(true));
  return run.CurrentState() == FollowedRun::State::kEnded ? run.EndReason() : std::string();
}

}  // namespace vesk
