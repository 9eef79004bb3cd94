// The network's feed as a link, against a local server on a loopback port that stands in for the
// network's: the login it sends, the lines it hears, the server's refusals, silence and drops.
// The link's clock is the loop's, which the tests move on past the login's and the silence's
// limits instead of waiting for them.
#include "live/aprs_is_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/version.h"
#include "tests/live/link_support.h"
#include "tests/live/network_server.h"

namespace vesk {
namespace {

using namespace std::string_literals;
using Events = std::vector<std::string>;

const std::string kPacket1 = "VESK-1>APRS,ARISS*,qAO,DL1ABC:T#001,125,040,030,010,100,10100000";
const std::string kPacket2 = "VESK-1>APRS,qAR,N0GATE-10:T#002,126,041,031,011,101,10100001";

AprsIsLogin Login(const NetworkServer& server, std::string filter = kDefaultFilter) {
  std::string error;
  std::optional<ServerAddress> address =
      ParseServerAddress("127.0.0.1:" + std::to_string(server.Port()), error);
  EXPECT_TRUE(address) << error;
  return {address.value_or(ServerAddress{}), "N0TEST-5", std::move(filter)};
}

class AprsIsLinkTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.Bound()); }

  bool Up() {
    return loop_.RunUntil([&] { return link_.CurrentState() == LinkState::kUp; });
  }
  // Runs the link until it has told `events` things.
  bool Seen(std::size_t events) {
    return loop_.RunUntil([&] { return events_.seen.size() >= events; });
  }

  NetworkServer server_;
  LinkEvents events_;
  AprsIsLink link_{Login(server_)};
  LinkLoop<PacketLink> loop_{link_};
};

TEST_F(AprsIsLinkTest, LogsInOnceAndHearsEachPacketAsItCame) {
  link_.Start(events_, loop_.Now());
  EXPECT_EQ(link_.Address(), "127.0.0.1:" + std::to_string(server_.Port()));
  ASSERT_TRUE(Up());
  EXPECT_EQ(server_.Logins(), (Events{"user N0TEST-5 pass -1 vers vesk-decoder "s +
                                      version::kNumber + " filter b/VESK*"}));
  EXPECT_EQ(link_.Detail(), "server T2VESK");

  // A packet cut across three reads, then several lines in one: a keep-alive, packets, and a
  // line for each reason a line is dropped.
  for (const std::string& piece :
       {kPacket1.substr(0, 10), kPacket1.substr(10, 30), kPacket1.substr(40) + "\r"}) {
    server_.SendToReaders(piece);
    loop_.Settle();
  }
  server_.SendToReaders("\n# aprsc 2.1.19 keepalive\r\n" + kPacket2 + "\nVESK-1>APRS:x\0y\r\n"s +
                        "VESK-1>APRS:a\rb\r\nno colon\r\nVESK-1:APRS>x\r\n" +
                        std::string(511, 'x') + "\r\nVESK-1>APRS:\x80\xFF\t\r\n");
  ASSERT_TRUE(Seen(9));
  EXPECT_EQ(events_.seen,
            (Events{"up", "heard " + kPacket1, "heard " + kPacket2, "dropped line holds a NUL byte",
                    "dropped line holds a CR", "dropped no ':' in the line",
                    "dropped no '>' before the first ':'", "dropped line longer than 510 bytes",
                    "heard VESK-1>APRS:\x80\xFF\t"}));
  EXPECT_EQ(link_.PacketsHeard(), 3u);
  EXPECT_EQ(link_.NotUnderstood(), 5u);
  EXPECT_EQ(server_.ReaderExtra(), "") << "the link sent more than its login";
  EXPECT_EQ(server_.Accepted(), 1);
}

TEST_F(AprsIsLinkTest, AnEmptyFilterLogsInWithoutOne) {
  AprsIsLink link(Login(server_, ""));
  LinkLoop<PacketLink> loop(link);
  link.Start(events_, loop.Now());
  ASSERT_TRUE(loop.RunUntil([&] { return link.CurrentState() == LinkState::kUp; }));
  EXPECT_EQ(server_.Logins(),
            (Events{"user N0TEST-5 pass -1 vers vesk-decoder "s + version::kNumber}));
}

// A line torn by the server's close is neither heard nor counted; the link comes back, logs in
// again and hears on, the waits starting at 1 s again.
TEST_F(AprsIsLinkTest, TheServerClosingMidLineLosesOnlyThatLine) {
  link_.Start(events_, loop_.Now());
  ASSERT_TRUE(Up());
  server_.SendToReaders(kPacket1 + "\r\nVESK-1>APRS:T#00");
  ASSERT_TRUE(Seen(2));
  loop_.Settle();
  server_.CloseReaders();
  ASSERT_TRUE(Seen(3));
  EXPECT_EQ(link_.CurrentState(), LinkState::kWaiting);
  ASSERT_TRUE(Seen(4));
  ASSERT_TRUE(server_.WaitFor([&] { return server_.readersOpen() == 1; }));
  server_.SendToReaders("2,1\r\n" + kPacket2 + "\r\n");
  ASSERT_TRUE(Seen(6));
  EXPECT_EQ(events_.seen,
            (Events{"up", "heard " + kPacket1, "down Connection closed by the server, 1 s", "up",
                    "dropped no ':' in the line", "heard " + kPacket2}));
  EXPECT_EQ(server_.Logins().size(), 2u);
  EXPECT_EQ(link_.NotUnderstood(), 1u);
}

TEST_F(AprsIsLinkTest, ARefusedLoginEndsTheLinkAndIsNotTriedAgain) {
  struct RefusalCase {
    std::vector<std::string> afterLogin;
    const char* ended;
  };
  const RefusalCase cases[] = {
      {{"# Login by user not allowed"}, "the server refused the login: Login by user not allowed"},
      {{"# Invalid username format", "# logresp N0TEST-5 unverified, server T2VESK"},
       "the server refused the login: Invalid username format"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.ended);
    NetworkServer server;
    server.Greet("# aprsc 2.1.19", c.afterLogin);
    LinkEvents events;
    AprsIsLink link(Login(server));
    LinkLoop<PacketLink> loop(link);
    link.Start(events, loop.Now());
    ASSERT_TRUE(loop.RunUntil([&] { return !events.seen.empty(); }));
    EXPECT_EQ(events.seen, (Events{"ended "s + c.ended}));
    EXPECT_EQ(link.CurrentState(), LinkState::kStopped);
    EXPECT_EQ(link.Fd(), -1);
    EXPECT_FALSE(link.MsUntilTimer(loop.Now()));
  }
}

// The clock moved on: no answer to the login within 30 s refuses it, though the banner came.
TEST_F(AprsIsLinkTest, NoAnswerToTheLoginWithin30sRefusesIt) {
  server_.Greet("# aprsc 2.1.19", {});
  link_.Start(events_, loop_.Now());
  ASSERT_TRUE(loop_.RunUntil([&] { return server_.Logins().size() == 1; }));
  loop_.Settle();
  const std::int64_t wait = link_.MsUntilTimer(loop_.Now()).value_or(-1);
  EXPECT_GT(wait, 29000);
  EXPECT_LE(wait, 30000);
  loop_.Advance(wait - 1);
  link_.OnTimer(loop_.Now());
  EXPECT_TRUE(events_.seen.empty());
  loop_.Advance(1);
  link_.OnTimer(loop_.Now());
  EXPECT_EQ(events_.seen, (Events{"ended the server refused the login: no reply to the login "
                                  "within 30 s"}));
  EXPECT_EQ(link_.CurrentState(), LinkState::kStopped);
}

// Keep-alives hold the link; 60 s without any line drops it, and it is opened again.
TEST_F(AprsIsLinkTest, ASilentServerIsDroppedAfter60sAndTriedAgain) {
  link_.Start(events_, loop_.Now());
  ASSERT_TRUE(Up());
  loop_.Advance(50000);
  server_.SendToReaders("# keepalive\r\n");
  loop_.Settle();
  loop_.Advance(50000);
  link_.OnTimer(loop_.Now());
  EXPECT_EQ(link_.CurrentState(), LinkState::kUp);
  loop_.Advance(10000);
  link_.OnTimer(loop_.Now());
  EXPECT_EQ(link_.CurrentState(), LinkState::kWaiting);
  ASSERT_TRUE(Up());
  EXPECT_EQ(events_.seen, (Events{"up", "down no line from the server for 60 s, 1 s", "up"}));
  EXPECT_EQ(server_.Accepted(), 2);
}

// A server that closes before it answers the login is a dropped link: the waits grow, are told
// once, and start at 1 s again only after a login is answered.
TEST_F(AprsIsLinkTest, ClosedBeforeTheAnswerTheWaitsGrowUntilALoginIsAnswered) {
  server_.Greet("# aprsc 2.1.19", {NetworkServer::kClose});
  link_.Start(events_, loop_.Now());
  // The link is driven only inside the loop: the next connection gets the new greeting.
  ASSERT_TRUE(Seen(4));
  server_.Greet("# aprsc 2.1.19", NetworkServer::kLoggedIn);
  ASSERT_TRUE(Seen(5));
  server_.CloseReaders();
  ASSERT_TRUE(Seen(6));
  EXPECT_EQ(events_.seen, (Events{"down Connection closed by the server, 1 s",
                                  "down Connection closed by the server, 2 s again",
                                  "down Connection closed by the server, 4 s again",
                                  "down Connection closed by the server, 5 s again", "up",
                                  "down Connection closed by the server, 1 s"}));
}

}  // namespace
}  // namespace vesk
