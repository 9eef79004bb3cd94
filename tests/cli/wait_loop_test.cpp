// The tool's one wait: on a list of descriptors, a timeout and SIGINT/SIGTERM, which it takes
// only while it exists.
#include "cli/wait_loop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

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

// A signal from elsewhere (another thread, another process) wakes a wait without a time limit
// and returns a write that is blocked on a full pipe, which a handler with SA_RESTART would
// restart and block again.
TEST(SignalWait, ASignalWakesTheWaitAndReturnsABlockedWrite) {
  SignalWait signals;
  Pipe quiet;
  std::thread later([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(::getpid(), SIGTERM);
  });
  std::array<SignalWait::Watched, 1> watched = {{{quiet.fds[0]}}};
  EXPECT_FALSE(signals.Wait(watched, -1));
  later.join();

  SignalWait again;
  Pipe full;
  ASSERT_EQ(::fcntl(full.fds[1], F_SETFL, O_NONBLOCK), 0);
  const std::string bytes(4096, 'x');
  while (::write(full.fds[1], bytes.data(), bytes.size()) > 0) {
  }
  ASSERT_EQ(::fcntl(full.fds[1], F_SETFL, 0), 0);
  const pthread_t self = ::pthread_self();
  std::thread interrupt([self] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::pthread_kill(self, SIGINT);
  });
  EXPECT_EQ(::write(full.fds[1], bytes.data(), bytes.size()), -1);
  EXPECT_EQ(errno, EINTR);
  interrupt.join();
  EXPECT_TRUE(again.Stopped());
}

// The tool's outputs have one second after a stop; then whatever they did not take is dropped,
// and a write blocked on one returns.
TEST(SignalWait, AfterAStopTheOutputsHaveASecond) {
  Pipe full;
  ASSERT_EQ(::fcntl(full.fds[1], F_SETFL, O_NONBLOCK), 0);
  const std::string bytes(4096, 'x');
  while (::write(full.fds[1], bytes.data(), bytes.size()) > 0) {
  }
  ASSERT_EQ(::fcntl(full.fds[1], F_SETFL, 0), 0);
  const int output = ::dup(full.fds[1]);
  {
    SignalWait signals({output});
    std::raise(SIGTERM);
    // Blocked until the second has passed; then the descriptor writes to /dev/null.
    EXPECT_EQ(::write(output, bytes.data(), bytes.size()), -1);
    EXPECT_EQ(errno, EINTR);
    EXPECT_EQ(::write(output, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  struct sigaction now {};
  ::sigaction(SIGALRM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
  ::close(output);
}

}  // namespace
}  // namespace vesk
