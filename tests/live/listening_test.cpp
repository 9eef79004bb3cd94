#include "live/listening.h"

#include <gtest/gtest.h>

#include <cstdio>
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
#include "tests/small_tmpfs.h"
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
  void Looked(const FollowedRun::Appended& appended) override {
    seen.push_back("looked " + std::to_string(appended.lines));
  }
  void LinkChanged(bool repeated) override { seen.push_back(repeated ? "again" : "changed"); }
  void FrameNotUnderstood(std::string_view reason) override {
    seen.push_back("dropped " + std::string(reason));
  }
  void Ended() override { seen.push_back("ended"); }
  void NewLog() override { seen.push_back("new log"); }
  std::vector<std::string> seen;
};

// Records where each frame came from.
class Sources : public RunObserver {
 public:
  void FrameAdded(const FrameEvent& e) override {
    seen.push_back(std::string(e.report.Label()) + " " + std::string(e.source) +
                   (e.sourceKind == SourceKind::kLink ? " (link)" : " (log)"));
  }
  std::vector<std::string> seen;
};

// The line numbers of the frames a run adds, in order.
class LineNumbers : public RunObserver {
 public:
  void FrameAdded(const FrameEvent& e) override { seen.push_back(e.lineNumber); }
  std::vector<std::uint64_t> seen;
};

// A report with a three-digit sequence number.
std::string Report(int seq) {
  char label[8];
  std::snprintf(label, sizeof label, "T#%03d", seq % 1000);
  return KissFrame(Ax25Frame({"APRS", "VESK-1", "ARISS*"},
                             std::string(label) + ",125,040,030,010,100,10100000"));
}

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
  Sources sources;
  FollowedRun run{session, {&sources}, files};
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
  // The LOG's lines so far are the log's frames, the packets' lines the link's.
  const std::string address = "127.0.0.1:" + std::to_string(server.Port());
  EXPECT_EQ(sources.seen,
            (std::vector<std::string>{"T#000 " + log + " (log)", "T#001 " + address + " (link)",
                                      "T#002 " + address + " (link)"}));
  EXPECT_EQ(std::make_pair(ReadBytes(dir.Path("vesk.tlm")), ReadBytes(dir.Path("vesk.raw"))),
            OrdinaryRunOver(log));
  EXPECT_EQ(listening.PacketsHeard(), 2u);
  EXPECT_EQ(listening.NotUnderstood(), 1u);
  EXPECT_EQ(HeardText(2, 1), "2 packets heard, 1 not understood");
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

// A LOG moved or removed mid-pass (a cleanup or a rotation): listening goes on in a new LOG
// under its name, as the rest of the same run; the old file keeps what was written to it.
TEST_F(ListeningTest, AMovedOrRemovedLogGoesOnInANewLog) {
  ASSERT_TRUE(server.Bound());
  server.Listen();
  const std::string log = dir.Path("vesk.txt");
  WriteBytes(log, "VESK>APRS:T#000,1,1,1,1,1,1\r\n");
  LineNumbers lines;
  FollowedRun numbered(session, {&lines}, files);
  Listening listening(std::make_unique<KissLink>(Local()), log, numbered, told, clock);
  listening.Start(MonotonicMs());
  LinkLoop loop(listening.Link());
  ASSERT_TRUE(loop.RunUntil([&] { return !told.seen.empty(); }));
  server.Accept();
  server.Send(Report(1));
  loop.Settle();
  std::filesystem::rename(log, dir.Path("vesk.1.txt"));
  // Another program's half line left in the old file stays a line of its own.
  AppendBytes(dir.Path("vesk.1.txt"), "N0CALL>APRS:VESK half");
  server.Send(Report(2));
  loop.Settle();
  EXPECT_TRUE(listening.InNewLog());
  server.Send(Report(3));
  loop.Settle();
  EXPECT_FALSE(listening.InNewLog());
  std::filesystem::remove(log);
  server.Send(Report(4));
  loop.Settle();

  EXPECT_EQ(listening.CurrentState(), Listening::State::kListening);
  EXPECT_TRUE(numbered.Following());
  EXPECT_EQ(listening.PacketsHeard(), 4u);
  const std::string old = ReadBytes(dir.Path("vesk.1.txt"));
  EXPECT_EQ(old,
            "VESK>APRS:T#000,1,1,1,1,1,1\r\n"
            "2026-12-24T09:47:12Z VESK-1>APRS,ARISS*:T#001,125,040,030,010,100,10100000\r\n"
            "N0CALL>APRS:VESK half");
  EXPECT_EQ(ReadBytes(log),
            "2026-12-24T09:47:12Z VESK-1>APRS,ARISS*:T#004,125,040,030,010,100,10100000\r\n");
  EXPECT_EQ(told.seen,
            (std::vector<std::string>{"changed", "look", "looked 1", "look", "looked 2", "new log",
                                      "look", "looked 1", "look", "looked 1", "new log"}));
  // One run: the frame list and the line count go on, the side files are appended to, and they
  // hold what a run over the files one after the other gives (the half line ended by a CR LF).
  EXPECT_EQ(lines.seen, (std::vector<std::uint64_t>{1, 2, 4, 5, 6}));
  EXPECT_EQ(session.frameList.Count(), 5u);
  const std::string second = dir.Path("second/vesk.txt");
  std::filesystem::create_directory(dir.Path("second"));
  WriteBytes(second, old + "\r\n" +
                         "2026-12-24T09:47:12Z VESK-1>APRS,ARISS*:T#002,125,040,030,010,100,"
                         "10100000\r\n"
                         "2026-12-24T09:47:12Z VESK-1>APRS,ARISS*:T#003,125,040,030,010,100,"
                         "10100000\r\n" +
                         ReadBytes(log));
  EXPECT_EQ(std::make_pair(ReadBytes(dir.Path("vesk.tlm")), ReadBytes(dir.Path("vesk.raw"))),
            OrdinaryRunOver(second));
}

// A LOG replaced by another file under its name ends listening: nothing is written into that
// file, and the packet is not counted as heard.
TEST_F(ListeningTest, AReplacedLogEndsListeningWithoutAWriteToTheOtherFile) {
  ASSERT_TRUE(server.Bound());
  server.Listen();
  const std::string log = dir.Path("vesk.txt");
  Listening listening(std::make_unique<KissLink>(Local()), log, run, told, clock);
  listening.Start(MonotonicMs());
  LinkLoop loop(listening.Link());
  ASSERT_TRUE(loop.RunUntil([&] { return !told.seen.empty(); }));
  server.Accept();
  server.Send(Report(1));
  loop.Settle();
  WriteBytes(dir.Path("theirs.txt"), "theirs\r\n");
  std::filesystem::rename(dir.Path("theirs.txt"), log);
  server.Send(Report(2));
  loop.Settle();
  EXPECT_EQ(listening.CurrentState(), Listening::State::kEnded);
  EXPECT_EQ(listening.Reason(), "another file has taken the log's name");
  EXPECT_EQ(told.seen.back(), "ended");
  EXPECT_FALSE(run.Following());
  EXPECT_EQ(ReadBytes(log), "theirs\r\n");
  EXPECT_EQ(listening.PacketsHeard(), 1u);
}

// A full disk: the packet whose line does not fit is not in the LOG, not even in part, and not
// counted as heard; listening ends with the reason. With the side files off that disk they are
// exactly a later run's over the LOG; on it, a side file that failed first is told, and holds
// no torn block or line either.
TEST(ListeningOnAFullDisk, TheLogHoldsWholeLinesAndTheSideFilesALaterRunsFiles) {
  for (const bool sideFilesOnTheDisk : {false, true}) {
    SCOPED_TRACE(sideFilesOnTheDisk ? "side files on the full disk" : "the LOG alone on it");
    SmallTmpfs disk(16 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    TempDir elsewhere;
    const std::string log = disk.Path("vesk.txt");
    if (!sideFilesOnTheDisk) {
      std::filesystem::create_symlink(elsewhere.Path("vesk.tlm"), disk.Path("vesk.tlm"));
      std::filesystem::create_symlink(elsewhere.Path("vesk.raw"), disk.Path("vesk.raw"));
    }
    LoopbackServer server;
    ASSERT_TRUE(server.Bound());
    server.Listen();
    std::string error;
    const TncAddress address =
        *ParseTncAddress("127.0.0.1:" + std::to_string(server.Port()), error);
    DecoderSession session;
    DiskSideFiles files{session.channels, session.decimalMark};
    RunObserver quiet;
    FollowedRun run{session, {&quiet}, files};
    Told told;
    Listening listening(std::make_unique<KissLink>(address), log, run, told,
                        [] { return std::time_t{1798105632}; });
    listening.Start(MonotonicMs());
    LinkLoop loop(listening.Link());
    ASSERT_TRUE(loop.RunUntil([&] { return !told.seen.empty(); }));
    server.Accept();
    // 16 KiB hold about 215 lines of 76 bytes.
    for (int seq = 0; seq < 400 && listening.Active(); seq += 50) {
      std::string frames;
      for (int i = seq; i < seq + 50; ++i) frames += Report(i);
      server.Send(frames);
      loop.Settle();
    }
    ASSERT_EQ(listening.CurrentState(), Listening::State::kEnded);
    EXPECT_EQ(listening.Reason(), "No space left on device");
    const std::string written = ReadBytes(log);
    EXPECT_TRUE(written.ends_with("10100000\r\n"));
    std::size_t lines = 0;
    for (std::size_t at = written.find("\r\n"); at != std::string::npos;
         at = written.find("\r\n", at + 2)) {
      ++lines;
    }
    EXPECT_EQ(written.size(), lines * 76);
    EXPECT_EQ(listening.PacketsHeard(), lines);
    EXPECT_GT(lines, 20u);

    const auto [tlm, raw] = OrdinaryRunOver(log);
    const std::string liveTlm = ReadBytes(disk.Path("vesk.tlm"));
    const std::string liveRaw = ReadBytes(disk.Path("vesk.raw"));
    if (!sideFilesOnTheDisk) {
      EXPECT_TRUE(run.Outcome().problems.empty());
      EXPECT_EQ(liveTlm, tlm);
      EXPECT_EQ(liveRaw, raw);
      continue;
    }
    // Each side file is a later run's, or the part of it before its failure, which was told.
    std::vector<std::string> failed;
    for (const RunProblem& problem : run.Outcome().problems) {
      EXPECT_EQ(problem.reason, "No space left on device");
      failed.push_back(problem.path);
    }
    for (const auto& [path, live, later] : {std::tuple(disk.Path("vesk.tlm"), liveTlm, tlm),
                                            std::tuple(disk.Path("vesk.raw"), liveRaw, raw)}) {
      SCOPED_TRACE(path);
      if (std::find(failed.begin(), failed.end(), path) == failed.end()) {
        EXPECT_EQ(live, later);
      } else {
        EXPECT_EQ(later.substr(0, live.size()), live);
        EXPECT_TRUE(live.ends_with("\r\n"));
      }
    }
  }
}

}  // namespace
}  // namespace vesk
