// The reconnecting stream under every link: its outgoing queue, the name lookup on a thread of
// its own, TCP keep-alive, and which paths are taken as serial devices.
#include "live/reconnecting_stream.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "live/kiss_link.h"
#include "live/link_status.h"
#include "tests/live/frames.h"
#include "tests/live/link_support.h"
#include "tests/test_files.h"

namespace vesk {
namespace {

using Events = std::vector<std::string>;

TncAddress Address(const std::string& text) {
  std::string error;
  std::optional<TncAddress> address = ParseTncAddress(text, error);
  EXPECT_TRUE(address) << error;
  return address.value_or(TncAddress{});
}

// Writes what the stream reports as text; sends `greeting` as each connection comes up, as a
// link that logs in does.
class StreamEvents : public StreamListener {
 public:
  void StreamUp() override {
    seen.push_back("up");
    if (!greeting.empty()) sent.push_back(stream->Send(greeting));
  }
  void Received(std::string_view bytes) override { received += bytes; }
  void StreamDown(std::string_view reason, int wait, bool, bool wasUp) override {
    seen.push_back("down " + std::string(reason) + ", " + std::to_string(wait) + " s" +
                   (wasUp ? " was up" : ""));
  }
  ReconnectingStream* stream = nullptr;
  std::string greeting;
  std::vector<bool> sent;
  std::string received;
  Events seen;
};

TEST(ReconnectingStream, SendsItsQueueAsTheSocketTakesItAndOnlyWhileUp) {
  LoopbackServer server;
  ASSERT_TRUE(server.Bound());
  server.Listen();
  StreamEvents events;
  // More than a loopback socket takes at once, so that the queue waits for write-readiness.
  events.greeting = std::string(8 << 20, 'x') + "login\r\n";
  ReconnectingStream stream(Address("127.0.0.1:" + std::to_string(server.Port())), events);
  events.stream = &stream;
  EXPECT_FALSE(stream.Send("early"));
  LinkLoop loop(stream);
  stream.Start(loop.Now());
  ASSERT_TRUE(loop.RunUntil([&] { return stream.CurrentState() == LinkState::kUp; }));
  EXPECT_EQ(events.sent, std::vector<bool>{true});
  EXPECT_EQ(stream.Events(), POLLIN | POLLOUT);
  server.Accept();
  std::string received;
  ASSERT_TRUE(loop.RunUntil([&] {
    received += server.ReceiveWaiting();
    return received.size() == events.greeting.size();
  }));
  EXPECT_EQ(received, events.greeting);
  EXPECT_EQ(stream.Queued(), 0u);
  EXPECT_EQ(stream.Events(), POLLIN);

  server.Send("reply");
  loop.Settle();
  EXPECT_EQ(events.received, "reply");
  server.CloseClient();
  ASSERT_TRUE(loop.RunUntil([&] { return stream.CurrentState() == LinkState::kWaiting; }));
  EXPECT_FALSE(stream.Send("while down"));
  EXPECT_EQ(events.seen, (Events{"up", "down Connection closed by the TNC, 1 s was up"}));
}

// A serial device is opened for reading only: nothing can be queued for it.
TEST(ReconnectingStream, ASerialDeviceTakesNothingToSend) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const UniqueFd masterFd(master);
  const std::string device = ::ttyname(slave);
  ::close(slave);
  StreamEvents events;
  ReconnectingStream stream(Address(device), events);
  stream.Start(0);
  ASSERT_EQ(stream.CurrentState(), LinkState::kUp);
  EXPECT_FALSE(stream.Send("x"));
}

TEST(ReconnectingStream, KeepAliveIsOnWithTheTimersGiven) {
  LoopbackServer server;
  ASSERT_TRUE(server.Bound());
  server.Listen();
  struct Case {
    StreamOptions options;
    int idle, interval, count;
  };
  StreamOptions shortTimers;
  shortTimers.keepAlive = {2, 1, 5};
  for (const Case& c : {Case{StreamOptions{}, 60, 10, 3}, Case{shortTimers, 2, 1, 5}}) {
    SCOPED_TRACE(c.idle);
    StreamEvents events;
    ReconnectingStream stream(Address("127.0.0.1:" + std::to_string(server.Port())), events,
                              c.options);
    LinkLoop loop(stream);
    stream.Start(loop.Now());
    ASSERT_TRUE(loop.RunUntil([&] { return stream.CurrentState() == LinkState::kUp; }));
    server.Accept();
    const auto option = [&](int level, int name) {
      int value = -1;
      socklen_t length = sizeof value;
      EXPECT_EQ(::getsockopt(stream.Fd(), level, name, &value, &length), 0);
      return value;
    };
    EXPECT_EQ(option(SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPIDLE), c.idle);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPINTVL), c.interval);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPCNT), c.count);
  }
}

// A resolver that answers only when let go, with the loopback address, counting its calls. It
// outlives the test: an abandoned lookup's thread may still hold it.
class HeldResolver {
 public:
  Resolver Get() {
    return [shared = shared_](const std::string&, int port, std::string&) {
      std::unique_lock lock(shared->mutex);
      ++shared->calls;
      shared->changed.wait(lock, [&] { return shared->released; });
      return NumericTcp("127.0.0.1", port);
    };
  }
  void Release() {
    const std::lock_guard lock(shared_->mutex);
    shared_->released = true;
    shared_->changed.notify_all();
  }
  int Calls() {
    const std::lock_guard lock(shared_->mutex);
    return shared_->calls;
  }
  ~HeldResolver() { Release(); }

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    int calls = 0;
  };
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

// The link waits on the lookup's descriptor, not on the resolver: nothing blocks, no timer
// runs, a restart takes up the lookup still outstanding rather than starting a second one, and
// the answer connects.
TEST(NameLookup, ALookupNotAnsweredHoldsNothingUpAndIsNotStartedTwice) {
  LoopbackServer server;
  ASSERT_TRUE(server.Bound());
  server.Listen();
  HeldResolver resolver;
  StreamOptions options;
  options.resolve = resolver.Get();
  LinkEvents events;
  KissLink link(Address("tnc.example:" + std::to_string(server.Port())), options);
  LinkLoop loop(link);
  link.Start(events, loop.Now());
  EXPECT_EQ(link.CurrentState(), LinkState::kConnecting);
  ASSERT_GE(link.Fd(), 0);
  EXPECT_EQ(link.Events(), POLLIN);
  EXPECT_FALSE(link.MsUntilTimer(loop.Now()));
  pollfd fd{link.Fd(), POLLIN, 0};
  EXPECT_EQ(::poll(&fd, 1, 100), 0);

  link.Stop();
  EXPECT_EQ(link.Fd(), -1);
  link.Start(events, loop.Now());
  ASSERT_TRUE(loop.RunUntil([&] { return resolver.Calls() == 1; }));
  resolver.Release();
  ASSERT_TRUE(loop.RunUntil([&] { return link.CurrentState() == LinkState::kUp; }));
  EXPECT_EQ(resolver.Calls(), 1);
  EXPECT_EQ(events.seen, Events{"up"});
}

// A stopped link abandons its lookup: the answer that comes later reaches nobody.
TEST(NameLookup, AStoppedLinkAbandonsItsLookup) {
  HeldResolver resolver;
  StreamOptions options;
  options.resolve = resolver.Get();
  LinkEvents events;
  {
    KissLink link(Address("tnc.example:8001"), options);
    link.Start(events, 0);
    const int lookupFd = link.Fd();
    link.Stop();
    EXPECT_EQ(link.Fd(), -1);
    resolver.Release();
    // The answer is in once the thread writes the descriptor, which is still open for it.
    pollfd fd{lookupFd, POLLIN, 0};
    ::poll(&fd, 1, 1000);
    link.OnEvents(POLLIN, 0);
    EXPECT_EQ(link.CurrentState(), LinkState::kStopped);
  }
  EXPECT_TRUE(events.seen.empty());
}

TEST(NameLookup, ANameNotKnownIsALinkDown) {
  StreamOptions options;
  options.resolve = [](const std::string&, int, std::string& error) {
    error = "Temporary failure in name resolution";
    return std::optional<std::vector<SocketAddress>>();
  };
  LinkEvents events;
  KissLink link(Address("tnc.example:8001"), options);
  LinkLoop loop(link);
  link.Start(events, loop.Now());
  ASSERT_TRUE(loop.RunUntil([&] { return !events.seen.empty(); }));
  EXPECT_EQ(events.seen, Events{"down Temporary failure in name resolution, 1 s"});
  EXPECT_EQ(link.CurrentState(), LinkState::kWaiting);
}

// A path that can never be a TNC's serial device is refused at once; one that may yet become
// one (a USB adapter not plugged in) is not, and is tried again.
TEST(SerialDevice, OnlyACharacterDeviceWithTerminalSettingsIsOne) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const UniqueFd masterFd(master);
  const UniqueFd slaveFd(slave);
  TempDir dir;
  WriteBytes(dir.Path("plain.txt"), "KISS ON\r\n");
  struct Case {
    std::string path;
    bool refused;
  };
  const Case cases[] = {
      {"/dev/null", true},            // a character device without terminal settings
      {dir.Path("plain.txt"), true},  // a regular file
      {dir.Root().string(), true},    // a folder
      {"/dev/ptmx", true},            // each open makes a new pseudo-terminal
      {::ttyname(slave), false},      // a pseudo-terminal, as a software modem offers
      {dir.Path("ttyUSB0"), false},   // not plugged in yet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(NotASerialDevice(c.path), c.refused);
    const std::optional<std::string> text = RefusedTncText(Address(c.path));
    EXPECT_EQ(text, c.refused ? std::optional(c.path + ": not a serial device") : std::nullopt);
  }
  EXPECT_EQ(RefusedTncText(Address("localhost:8001")), std::nullopt);
}

}  // namespace
}  // namespace vesk
