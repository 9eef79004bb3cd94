#include "live/listening.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/session.h"
#include "live/kiss_link.h"
#include "live/link_status.h"
#include "report/side_files.h"
#include "tests/live/frames.h"
#include "tests/live/link_support.h"
#include "tests/ordinary_run.h"
#include "tests/test_files.h"

namespace vesk {
namespace {

std::string Telemetry(int seq) {
  std::string info = "T#00" + std::to_string(seq) + ",125,040,030,010,100,10100000";
  return KissFrame(Ax25Frame({"APRS", "VESK-1", "ARISS*"}, info));
}

// Records what listening tells the front end.
class Told : public Listening::Events {
 public:
  void LookStarting() override { seen.push_back("look"); }
  void Looked(const DecodeRun::Appended& appended) override {
    seen.push_back("looked " + std::to_string(appended.lines));
  }
  void LinkChanged(bool repeated) override { seen.push_back(repeated ? "again" : "changed"); }
  void FrameNotUnderstood(std::string_view reason) override {
    seen.push_back("dropped " + std::string(reason));
  }
  void Ended() override { seen.push_back("ended"); }
  std::vector<std::string> seen;
};

class ListeningTest : public ::testing::Test {
 protected:
  TncAddress Local() {
    std::string error;
    return *ParseTncAddress("127.0.0.1:" + std::to_string(server.Port()), error);
  }

  LoopbackServer server;
  TempDir dir;
  DecoderSession session;
  DiskSideFiles files{session.channels, session.decimalMark};
  RunObserver quiet;
  FollowedRun run{session, quiet, files};
  Told told;
  LogRecorder::Clock clock = [] { return std::time_t{1798105632}; };  // 2026-12-24T09:47:12Z
};

// A LOG that exists is decoded first; its torn last line stays a line of its own; every packet
// is a line of the LOG decoded at once, so the side files are always those of an ordinary run.
TEST_F(ListeningTest, EveryPacketHeardIsALineOfTheLogDecodedAtOnce) {
  ASSERT_TRUE(server.Bound());
  server.Listen();
  const std::string log = dir.Path("vesk.txt");
  WriteBytes(log, "VESK>APRS:T#000,1,1,1,1,1,1\r\nVESK>APRS:T#009,1,1");
  Listening listening(std::make_unique<KissLink>(Local()), log, run, told, clock);
  const RunOutcome outcome = listening.Start(MonotonicMs());
  EXPECT_EQ(outcome.frameCount, 1u);
  EXPECT_EQ(listening.CurrentState(), Listening::State::kListening);
  LinkLoop loop(listening.Link());
  ASSERT_TRUE(loop.RunUntil([&] { return told.seen.size() == 1; }));  // connected
  server.Accept();
  server.Send(Telemetry(1) + Telemetry(2).substr(0, 9));
  loop.Settle();
  server.Send(Telemetry(2).substr(9) + KissFrame(Ax25Frame({"APRS", "VESK-1"}, "x", 0x00)));
  loop.Settle();

  EXPECT_EQ(ReadBytes(log),
            "VESK>APRS:T#000,1,1,1,1,1,1\r\nVESK>APRS:T#009,1,1\r\n"
            "2026-12-24T09:47:12Z VESK-1>APRS,ARISS*:T#001,125,040,030,010,100,10100000\r\n"
            "2026-12-24T09:47:12Z VESK-1>APRS,ARISS*:T#002,125,040,030,010,100,10100000\r\n");
  // The torn line is decoded as a line when the first packet's line completes it.
  EXPECT_EQ(told.seen, (std::vector<std::string>{"changed", "look", "looked 2", "look", "looked 1",
                                                 "dropped not a UI frame"}));
  EXPECT_EQ(session.frameList.Count(), 3u);
  EXPECT_EQ(std::make_pair(ReadBytes(dir.Path("vesk.tlm")), ReadBytes(dir.Path("vesk.raw"))),
            OrdinaryRunOver(log));
  EXPECT_EQ(listening.PacketsHeard(), 2u);
  EXPECT_EQ(listening.NotUnderstood(), 1u);
  EXPECT_EQ(HeardText(2, 1), "2 packets heard, 1 not understood");

  // A LOG removed meanwhile is not made anew: listening ends, and says why.
  std::filesystem::remove(log);
  server.Send(Telemetry(3));
  loop.Settle();
  EXPECT_EQ(listening.CurrentState(), Listening::State::kEnded);
  EXPECT_EQ(listening.Reason(), "No such file or directory");
  EXPECT_EQ(told.seen.back(), "ended");
  EXPECT_FALSE(run.Following());
  EXPECT_FALSE(std::filesystem::exists(log));
}

TEST_F(ListeningTest, ALinkThatIsDownIsToldAndStoppingEndsFollowing) {
  ASSERT_TRUE(server.Bound());  // bound, not listening: refused
  const std::string log = dir.Path("vesk.txt");
  Listening listening(std::make_unique<KissLink>(Local()), log, run, told, clock);
  EXPECT_EQ(listening.Start(MonotonicMs()).frameCount, 0u);
  EXPECT_TRUE(std::filesystem::exists(log));  // created at the start
  LinkLoop loop(listening.Link());
  ASSERT_TRUE(loop.RunUntil([&] { return !told.seen.empty(); }));
  EXPECT_EQ(listening.CurrentState(), Listening::State::kDown);
  EXPECT_EQ(listening.Reason(), "Connection refused");
  EXPECT_EQ(listening.WaitSeconds(), 1);
  EXPECT_TRUE(run.Following());
  listening.Stop();
  EXPECT_EQ(listening.CurrentState(), Listening::State::kStopped);
  EXPECT_FALSE(run.Following());
  EXPECT_EQ(listening.Link().CurrentState(), LinkState::kStopped);
}

// A stop reads what the TNC sent before it, as following reads a log to its end.
TEST_F(ListeningTest, StoppingWritesWhatHasAlreadyArrivedFirst) {
  ASSERT_TRUE(server.Bound());
  server.Listen();
  const std::string log = dir.Path("vesk.txt");
  Listening listening(std::make_unique<KissLink>(Local()), log, run, told, clock);
  listening.Start(MonotonicMs());
  LinkLoop loop(listening.Link());
  ASSERT_TRUE(loop.RunUntil([&] { return told.seen.size() == 1; }));  // connected
  server.Accept();
  // Two frames and the start of a third, in the socket, not yet looked at.
  server.Send(Telemetry(1) + Telemetry(2) + Telemetry(3).substr(0, 12));
  pollfd fd{listening.Link().Fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&fd, 1, 5000), 1);
  listening.Stop();
  EXPECT_EQ(ReadBytes(log),
            "2026-12-24T09:47:12Z VESK-1>APRS,ARISS*:T#001,125,040,030,010,100,10100000\r\n"
            "2026-12-24T09:47:12Z VESK-1>APRS,ARISS*:T#002,125,040,030,010,100,10100000\r\n");
  EXPECT_EQ(session.frameList.Count(), 2u);
  EXPECT_EQ(listening.CurrentState(), Listening::State::kStopped);
  EXPECT_EQ(listening.Link().CurrentState(), LinkState::kStopped);
}

TEST_F(ListeningTest, ALogThatCannotBeCreatedStartsNothing) {
  Listening listening(std::make_unique<KissLink>(Local()), dir.Path("no/such/folder/vesk.txt"), run,
                      told, clock);
  const RunOutcome outcome = listening.Start(MonotonicMs());
  ASSERT_EQ(outcome.problems.size(), 1u);
  EXPECT_EQ(outcome.problems[0].reason, "No such file or directory");
  EXPECT_EQ(listening.CurrentState(), Listening::State::kEnded);
  EXPECT_EQ(listening.Link().CurrentState(), LinkState::kStopped);
  EXPECT_TRUE(told.seen.empty());
}

}  // namespace
}  // namespace vesk
