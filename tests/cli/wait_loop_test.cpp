// The tool's one wait: on a list of descriptors, a timeout and SIGINT/SIGTERM, which it takes
// only while it exists.
#include "cli/wait_loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <csignal>

namespace vesk {
namespace {

// A pipe whose read end a wait watches.
struct Pipe {
  Pipe() {
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  }
  ~Pipe() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  int fds[2];
};

TEST(SignalWait, TellsWhichDescriptorsCanBeRead) {
  SignalWait signals;
  Pipe quiet;
  Pipe ready;
  ASSERT_EQ(::write(ready.fds[1], "x", 1), 1);
  // -1: a source without a descriptor; POLLOUT, as a link's connect is waited for.
  std::array<SignalWait::Watched, 4> watched = {
      {{quiet.fds[0]}, {-1}, {ready.fds[0]}, {quiet.fds[1], POLLOUT}}};
  EXPECT_TRUE(signals.Wait(watched, 5000));
  EXPECT_FALSE(watched[0].readable);
  EXPECT_FALSE(watched[1].readable);
  EXPECT_TRUE(watched[2].readable);
  EXPECT_EQ(watched[2].revents, POLLIN);
  EXPECT_EQ(watched[3].revents, POLLOUT);
  EXPECT_FALSE(watched[3].readable);

  std::array<SignalWait::Watched, 1> none = {{{quiet.fds[0]}}};
  EXPECT_TRUE(signals.Wait(none, 10));  // the timeout
  EXPECT_FALSE(none[0].readable);
  EXPECT_FALSE(signals.Stopped());
}

TEST(SignalWait, ASignalStopsTheWaitAndIsTakenOnlyWhileItExists) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    {
      SignalWait signals;
      std::raise(signal);  // while the tool reads, say: seen at once, waited for no more
      EXPECT_TRUE(signals.Stopped());
      Pipe quiet;
      std::array<SignalWait::Watched, 1> watched = {{{quiet.fds[0]}}};
      EXPECT_FALSE(signals.Wait(watched, -1));
    }
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
    sigset_t blocked;
    ::sigprocmask(SIG_BLOCK, nullptr, &blocked);
    EXPECT_EQ(sigismember(&blocked, signal), 0);
    EXPECT_FALSE(SignalWait().Stopped());  // a new one starts afresh
  }
}

}  // namespace
}  // namespace vesk
