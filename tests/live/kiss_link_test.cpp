/*
 * Runs a KissLink against real endpoints, a TCP listener on the loopback address or the master
 * side of a pseudo-terminal, and checks what it reports. LinkEvents turns each callback into a
 * line in `seen`, so one comparison covers what was reported and in which order. Most tests let a
 * LinkLoop drive the link by its own clock until a state or a number of events is reached. Two
 * tests use no loop: they give Start and OnTimer invented times, which makes deadlines exact to
 * the millisecond.
 */
#include "live/kiss_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "live/transport.h"
#include "tests/live/frames.h"
#include "tests/live/link_support.h"

namespace vesk {
namespace {

using namespace std::string_literals;
using Events = std::vector<std::string>;

const std::string kInfo1 = "T#001,125,040,030,010,100,10100000";
const std::string kInfo2 = "T#002,126,041,031,011,101,10100001";
// The information ends in a newline that kHeard1 lacks: the heard text is expected without it.
const std::string kFrame1 = KissFrame(Ax25Frame({"APRS", "VESK-1", "ARISS*"}, kInfo1 + "\n"));
// Port 3 makes the command byte 0x30 (3 << 4). kHeard2 has no port in it, so a frame is heard the
// same way on whichever port it comes.
const std::string kFrame2 = KissFrame(Ax25Frame({"APRS", "VESK-1"}, kInfo2), 3);
const std::string kHeard1 = "heard VESK-1>APRS,ARISS*:" + kInfo1;
const std::string kHeard2 = "heard VESK-1>APRS:" + kInfo2;

TncAddress Address(const std::string& text) {
  std::string error;
  std::optional<TncAddress> address = ParseTncAddress(text, error);
  // A non-fatal check, since ASSERT needs a function returning void. On a parse failure the test
  // is marked failed and goes on with a default address rather than reading an empty optional.
  EXPECT_TRUE(address) << error;
  return address.value_or(TncAddress{});
}

TEST(KissLinkTcp, HearsFramesCutAcrossReadsAndComesBackAfterTheServerCloses) {
  LoopbackServer server;
  ASSERT_TRUE(server.Bound());
  server.Listen();
  LinkEvents events;
  KissLink link(Address("127.0.0.1:" + std::to_string(server.Port())));
  LinkLoop loop(link);
  link.Start(events, loop.Now());
  // The kernel completes the handshake from the listen queue, so the link gets to kUp before the
  // server accepts.
  ASSERT_TRUE(loop.RunUntil([&] { return link.CurrentState() == KissLink::State::kUp; }));
  server.Accept();

  // The first frame in three reads, cut inside an address and inside the information.
  const std::string both = kFrame1 + kFrame2;
  std::size_t from = 0;
  // In kFrame1 two bytes of framing and three 7-byte addresses come before control and PID, so the
  // information starts at offset 25. Cut 5 leaves three characters of the destination, cut 30
  // leaves "T#001".
  for (const std::size_t cut : {std::size_t{5}, std::size_t{30}, both.size()}) {
    server.Send(std::string_view(both).substr(from, cut - from));
    // TCP keeps no boundaries between sends, so the link has to take each piece before the next is
    // sent, or the pieces could merge into one read.
    loop.Settle();
    from = cut;
  }
  // Two frames and a command frame in one read.
  server.Send(kFrame2 + "\xC0\x01\x32\xC0"s + kFrame1);
  loop.Settle();
  // Has no closing FEND, so it stays pending until the connection closes and must then be reported
  // as cut off, ahead of the "down" line.
  server.Send("\xC0\x00partial"s);
  loop.Settle();
  EXPECT_TRUE(server.ReceivedNothing());
  server.CloseClient();
  ASSERT_TRUE(loop.RunUntil([&] { return link.CurrentState() == KissLink::State::kWaiting; }));
  // While waiting there is no descriptor to poll; only the timer can move the link on.
  EXPECT_EQ(link.Fd(), -1);
  EXPECT_EQ(link.Events(), 0);
  // The first wait is a second; the clock may have moved on a little since the link went down.
  const std::int64_t wait = link.MsUntilTimer(loop.Now()).value_or(-1);
  EXPECT_GT(wait, 900);
  EXPECT_LE(wait, 1000);

  ASSERT_TRUE(loop.RunUntil([&] { return link.CurrentState() == KissLink::State::kUp; }));
  server.Accept();
  // The new connection starts after the partial frame: its bytes up to a FEND are not a frame.
  server.Send("ial\xC0"s + kFrame2);
  loop.Settle();
  EXPECT_EQ(events.seen, (Events{"up", kHeard1, kHeard2, kHeard2, "dropped not a data frame",
                                 kHeard1, "dropped frame cut off by the end of the link",
                                 "down Connection closed by the TNC, 1 s", "up",
                                 "dropped bytes before the first frame start", kHeard2}));
  // Both counters run on across the reconnect: four packets before it and one after, and the three
  // "dropped" lines.
  EXPECT_EQ(link.PacketsHeard(), 5u);
  EXPECT_EQ(link.NotUnderstood(), 3u);
}

// The port is bound but nobody listens yet, so each connect is refused. The waits run 1, 2, 4, 5
// and 5 s, doubling up to a ceiling of 5 s, and "again" marks the failures that follow the first
// in a row. The test takes about 18 s of real time.
TEST(KissLinkTcp, RefusedTriesAgainAfterTheWaitsAndStartsAtOneSecondOnceConnected) {
  LoopbackServer server;
  ASSERT_TRUE(server.Bound());
  LinkEvents events;
  KissLink link(Address("localhost:" + std::to_string(server.Port())));
  LinkLoop loop(link);
  link.Start(events, loop.Now());
  // The fifth failure starts another 5 s wait. Listening begins during it, so the next try
  // succeeds.
  ASSERT_TRUE(loop.RunUntil([&] { return events.seen.size() == 5; }));
  server.Listen();
  ASSERT_TRUE(loop.RunUntil([&] { return link.CurrentState() == KissLink::State::kUp; }));
  server.Accept();
  server.CloseClient();
  // Five failures, "up", "down" and the second "up" make eight. The wait after the close is back
  // to 1 s because a connection had succeeded.
  ASSERT_TRUE(loop.RunUntil([&] { return events.seen.size() == 8; }));
  // Stopping a link that is up adds no "down" line: `seen` still holds eight entries below. It
  // also clears the timer, so nothing reconnects.
  link.Stop();
  EXPECT_EQ(link.CurrentState(), KissLink::State::kStopped);
  EXPECT_EQ(link.Fd(), -1);
  EXPECT_FALSE(link.MsUntilTimer(loop.Now()));
  EXPECT_EQ(events.seen,
            (Events{"down Connection refused, 1 s", "down Connection refused, 2 s again",
                    "down Connection refused, 4 s again", "down Connection refused, 5 s again",
                    "down Connection refused, 5 s again", "up",
                    "down Connection closed by the TNC, 1 s", "up"}));
}

TEST(KissLinkTcp, ConnectsOverIpv6) {
  LoopbackServer server(AF_INET6);
  if (!server.Bound()) GTEST_SKIP() << "no IPv6 loopback address on this machine";
  server.Listen();
  LinkEvents events;
  // The brackets keep the colons of the address apart from the one before the port.
  KissLink link(Address("[::1]:" + std::to_string(server.Port())));
  LinkLoop loop(link);
  link.Start(events, loop.Now());
  ASSERT_TRUE(loop.RunUntil([&] { return link.CurrentState() == KissLink::State::kUp; }));
  server.Accept();
  server.Send(kFrame1);
  loop.Settle();
  EXPECT_EQ(events.seen, (Events{"up", kHeard1}));
}

TEST(KissLinkTcp, AConnectNotAnsweredEndsAfterTheTimeout) {
  // A server whose queue of connections not yet accepted is full drops the next SYN, as a
  // host that is off does.
  LoopbackServer server;
  ASSERT_TRUE(server.Bound());
  server.Listen(0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(server.Port()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<UniqueFd> queued;
  for (int i = 0; i < 3; ++i) {
    // Non-blocking, so that a connect which the full queue leaves unanswered does not hold up the
    // test.
    queued.emplace_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
    ::connect(queued.back().Get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  LinkEvents events;
  KissLink link(Address("127.0.0.1:" + std::to_string(server.Port())));
  link.Start(events, 0);
  pollfd fd{link.Fd(), link.Events(), 0};
  // A poll result of 0 means that the connect neither succeeded nor failed within 200 ms. Any
  // other outcome means the queue did not hold it back, and the timeout cannot be tested here.
  if (link.CurrentState() != KissLink::State::kConnecting || ::poll(&fd, 1, 200) != 0) {
    GTEST_SKIP() << "this system answers a connect to a full queue";
  }
  // Start was given time 0, so the deadline is kConnectTimeoutMs itself. One millisecond earlier
  // OnTimer must change nothing; at the deadline it gives up.
  EXPECT_EQ(link.MsUntilTimer(100), KissLink::kConnectTimeoutMs - 100);
  link.OnTimer(KissLink::kConnectTimeoutMs - 1);
  EXPECT_EQ(link.CurrentState(), KissLink::State::kConnecting);
  link.OnTimer(KissLink::kConnectTimeoutMs);
  EXPECT_EQ(link.CurrentState(), KissLink::State::kWaiting);
  EXPECT_EQ(events.seen, (Events{"down Connection timed out, 1 s"}));
}

// A listener that stops the link at the first packet, as a front end does when the LOG cannot
// be written: nothing after it is reported.
class StopAtFirstPacket : public LinkEvents {
 public:
  // Not owned, and used without a null check: it must be set before the link can hear a packet.
  KissLink* link = nullptr;
  void PacketHeard(std::string_view text) override {
    // Records first, so the packet that causes the stop is still in `seen`. Stop then runs inside
    // the link's own callback.
    LinkEvents::PacketHeard(text);
    link->Stop();
  }
};

TEST(KissLinkTcp, StoppingFromAListenerEndsTheReportsAtOnce) {
  LoopbackServer server;
  ASSERT_TRUE(server.Bound());
  server.Listen();
  StopAtFirstPacket events;
  KissLink link(Address("127.0.0.1:" + std::to_string(server.Port())));
  events.link = &link;
  LinkLoop loop(link);
  link.Start(events, loop.Now());
  ASSERT_TRUE(loop.RunUntil([&] { return link.CurrentState() == KissLink::State::kUp; }));
  server.Accept();
  // Sent in one piece, so the second frame and the command frame may already be read when Stop is
  // called; neither may be reported.
  server.Send(kFrame1 + kFrame2 + "\xC0\x01\xC0"s);
  ASSERT_TRUE(loop.RunUntil([&] { return link.CurrentState() == KissLink::State::kStopped; }));
  EXPECT_EQ(events.seen, (Events{"up", kHeard1}));
}

TEST(KissLinkSerial, ReadsAPseudoTerminalInRawModeAndWritesNothing) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  UniqueFd masterFd(master);
  // Lets the read further down return -1 at once when there is nothing to read, instead of
  // blocking.
  ASSERT_EQ(::fcntl(master, F_SETFL, O_NONBLOCK), 0);
  // ttyname needs the open descriptor, so the name is copied before the slave is closed; the link
  // then opens the device by its path.
  const std::string device = ::ttyname(slave);
  ::close(slave);
  std::string error;
  std::optional<TncAddress> address = ParseTncAddress(device, error);
  ASSERT_TRUE(address) << error;
  address->baud = 4800;
  LinkEvents events;
  KissLink link(*address);
  LinkLoop loop(link);
  link.Start(events, loop.Now());
  // Opening a device needs no handshake: the link is up when Start returns, before the loop has
  // run.
  ASSERT_EQ(link.CurrentState(), KissLink::State::kUp);
  EXPECT_EQ(link.Events(), POLLIN);

  termios settings{};
  ASSERT_EQ(::tcgetattr(link.Fd(), &settings), 0);
  EXPECT_EQ(::cfgetispeed(&settings), B4800);
  EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(settings.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  // With ECHO left on, the terminal would send the frame back to the master; ICANON would hold
  // input until a line end.
  EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(settings.c_iflag & (IXON | ICRNL | ISTRIP), 0u);

  // CR, LF and 0x11 (XON) in a frame reach the link unchanged.
  const std::string frame = KissFrame(Ax25Frame({"APRS", "VESK"}, "a\x11\rb"s));
  // IXON would swallow the 0x11 and ICRNL would turn the CR into LF. The packet is expected as
  // "a<0x11>": the control byte is spelled out and the text ends at the CR, without the "b".
  ASSERT_EQ(::write(master, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
  ASSERT_TRUE(loop.RunUntil([&] { return events.seen.size() == 2; }));
  char c;
  EXPECT_LT(::read(master, &c, 1), 0);  // no echo, nothing written

  // Closing the master hangs up the slave, which the link must report as a "down" and not as an
  // empty read.
  masterFd.Reset();
  ASSERT_TRUE(loop.RunUntil([&] { return events.seen.size() == 3; }));
  link.Stop();
  EXPECT_EQ(events.seen, (Events{"up", "heard VESK>APRS:a<0x11>", "down Device hung up, 1 s"}));
}

TEST(KissLinkSerial, AMissingDeviceIsTriedAgain) {
  TncAddress address = Address("/dev/vesk-no-such-tnc");
  LinkEvents events;
  KissLink link(address);
  link.Start(events, 0);
  // The first try fails inside Start at time 0 and sets a 1000 ms wait. At 999 nothing is due; at
  // 1000 the second try fails and the wait doubles.
  link.OnTimer(999);
  link.OnTimer(1000);
  EXPECT_EQ(events.seen, (Events{"down No such file or directory, 1 s",
                                 "down No such file or directory, 2 s again"}));
}

}  // namespace
}  // namespace vesk
