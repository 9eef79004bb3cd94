#include "cli/wait_loop.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace vesk {

SignalWait::SignalWait(std::vector<int> outputs) {
  stop_ = 0;
  outputTimeArmed_ = 0;
  int wake[2];
  if (::pipe2(wake, O_NONBLOCK | O_CLOEXEC) == 0) {
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];
  }
  for (std::size_t i = 0; i < kMaxOutputs; ++i) {
    outputs_[i] = i < outputs.size() ? outputs[i] : -1;
  }

  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked write returns
  action.sa_handler = OnStop;
  ::sigaction(SIGINT, &action, &oldInt_);
  ::sigaction(SIGTERM, &action, &oldTerm_);
  sigset_t taken;
  sigemptyset(&taken);
  sigaddset(&taken, SIGINT);
  sigaddset(&taken, SIGTERM);
  if (!outputs.empty()) {
    nullFd_ = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    action.sa_handler = OnOutputTime;
    ::sigaction(SIGALRM, &action, &oldAlarm_);
    sigaddset(&taken, SIGALRM);
  }
  // Taken wherever the tool is: a mask inherited from the caller would hold them back.
  ::pthread_sigmask(SIG_UNBLOCK, &taken, &oldMask_);
}

SignalWait::~SignalWait() {
  if (nullFd_ >= 0) {
    ::alarm(0);
    ::sigaction(SIGALRM, &oldAlarm_, nullptr);
  }
  ::sigaction(SIGINT, &oldInt_, nullptr);
  ::sigaction(SIGTERM, &oldTerm_, nullptr);
  ::pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
  for (const int fd : {wakeRead_, wakeWrite_, nullFd_}) {
    if (fd >= 0) ::close(fd);
  }
  wakeWrite_ = nullFd_ = -1;
  outputs_[0] = outputs_[1] = -1;
}

void SignalWait::OnStop(int /*signal*/) {
  const int saved = errno;
  stop_ = 1;
  if (wakeWrite_ >= 0) {
    // A full pipe holds a wake already.
    const ssize_t n = ::write(wakeWrite_, "", 1);
    static_cast<void>(n);
  }
  if (nullFd_ >= 0 && !outputTimeArmed_) {
    outputTimeArmed_ = 1;
    ::alarm(kOutputSeconds);
  }
  errno = saved;
}

// The write blocked now returns with this signal; the writes after it go nowhere.
void SignalWait::OnOutputTime(int /*signal*/) {
  const int saved = errno;
  for (const int fd : outputs_) {
    if (fd >= 0) ::dup2(nullFd_, fd);
  }
  errno = saved;
}

bool SignalWait::Wait(std::span<Watched> watched, int timeoutMs) {
  if (Stopped()) return false;
  std::vector<pollfd> fds;
  fds.reserve(watched.size() + 1);
  for (const Watched& w : watched) fds.push_back({w.fd, w.events, 0});
  fds.push_back({wakeRead_, POLLIN, 0});
  const int n = ::poll(fds.data(), fds.size(), timeoutMs);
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
