// The batch tool on a shared archive: a PostgreSQL server the test process starts for itself.
// The same answers as an SQLite file, several tools writing at once, and a server that goes
// away while a log is followed.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/batch_support.h"
#include "tests/cli/running_tool.h"
#include "tests/test_files.h"
#include "tests/test_postgres.h"

namespace vesk {
namespace {

// Frames `from` to `to` (exclusive) of a long pass, one a second from 2026-12-01T00:00:00Z,
// heard by `via`, but those `lost` says it lost.
std::string Frames(
    int from, int to, const std::string& via,
    const std::function<bool(int)>& lost = [](int) { return false; }) {
  std::string log;
  char line[160];
  for (int n = from; n < to; ++n) {
    if (lost(n)) continue;
    std::snprintf(line, sizeof line,
                  "2026-12-%02dT%02d:%02d:%02dZ VESK>APRS,ARISS,qAR,%s:T#%03d,%03d,040,030,010,"
                  "100,10100000\r\n",
                  1 + n / 86400, n / 3600 % 24, n / 60 % 60, n % 60, via.c_str(), n % 1000,
                  110 + n % 20);
    log += line;
  }
  return log;
}

void Append(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << bytes;
}

class SharedArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(server_.Error(), "");
    uri_ = server_.NewDatabase();
    const std::size_t name = uri_.find("@/") + 2;
    database_ = uri_.substr(name, uri_.find('?') - name);
  }
  // Waits, at most a minute, until `sql` answers `answer`; the last answer, or why the last
  // question failed.
  std::string AwaitAnswer(const std::string& sql, const std::string& answer) {
    std::string got;
    for (int i = 0; i < 600; ++i) {
      try {
        got = server_.Sql(database_, sql);
      } catch (const std::runtime_error& failed) {
        got = failed.what();  // no schema yet, or the server away
      }
      if (got == answer) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return got;
  }
  TestPostgres& server_ = TestPostgres::Shared();
  std::string uri_;
  std::string database_;
  TempDir dir_;
};

TEST_F(SharedArchiveTest, AnswersAsAnArchiveFileDoes) {
  const std::string log = dir_.Path("pass.txt");
  // Two passes, a frame lost in each.
  WriteBytes(log, Frames(0, 300, "DK0GS", [](int n) { return n == 7; }) +
                      Frames(4000, 4100, "DK0GS", [](int n) { return n == 4050; }));
  const std::string file = dir_.Path("archive.sqlite");
  for (const std::string& archive : {uri_, file}) {
    SCOPED_TRACE(archive);
    const Result first =
        Batch({"--archive", archive, "--station", "DK0GS", "--no-tlm", "--no-raw", log});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find(", 398 frames archived, 0 already kept\n"), std::string::npos)
        << first.out;
    const Result again =
        Batch({"--archive", archive, "--station", "DK0GS", "--no-tlm", "--no-raw", log});
    EXPECT_NE(again.out.find(", 0 frames archived, 398 already kept\n"), std::string::npos)
        << again.out;
  }
  for (const std::vector<std::string>& reading : std::vector<std::vector<std::string>>{
           {"--passes"},
           {"--passes", "--csv", "--from", "2026-12-01T00:30:00Z"},
           {"--trend", "2", "--per", "day"},
           {"--trend", "5", "--per", "frame", "--to", "2026-12-01T00:01:00Z"},
           {"--export"},
           {"--coverage", "--csv"}}) {
    std::vector<std::string> fromServer = {"--archive", uri_};
    std::vector<std::string> fromFile = {"--archive", file};
    fromServer.insert(fromServer.end(), reading.begin(), reading.end());
    fromFile.insert(fromFile.end(), reading.begin(), reading.end());
    const Result server = Batch(fromServer);
    SCOPED_TRACE(reading.front());
    EXPECT_EQ(server.status, 0) << server.err;
    EXPECT_GT(server.out.size(), 40u);
    EXPECT_EQ(server.out, Batch(fromFile).out);
  }
}

TEST_F(SharedArchiveTest, AServerThatCannotBeReachedIsToldAndTheRunGoesOn) {
  const std::string log = dir_.Path("pass.txt");
  WriteBytes(log, Frames(0, 10, "DK0GS"));
  const std::string away = "postgresql://vesk@/archive?host=" + dir_.Path("none");
  const Result r = Batch({"--archive", away, "--station", "DK0GS", log});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(log + ": 10 frames, 10 tagged lines, 0 reports not decoded, 0 frames "
                             "archived, 0 already kept\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(
      r.err.find("vesk-decoder-cli: " + away + ": 10 frames not archived: the server is away"),
      std::string::npos)
      << r.err;
  EXPECT_TRUE(Exists(dir_.Path("pass.tlm")));  // the side files go on
  const Result read = Batch({"--archive", away, "--passes"});
  EXPECT_EQ(read.status, 1);
}

// Three stations' tools at once, each twice: every frame kept once, and the archive's merged
// passes are those of a merge of the three logs.
TEST_F(SharedArchiveTest, ThreeWritersAtOnceKeepEveryFrameOnce) {
  const std::vector<std::string> stations = {"DK0GS", "OK1KEP", "SP9ZZ"};
  std::vector<std::string> logs;
  for (std::size_t i = 0; i < stations.size(); ++i) {
    logs.push_back(dir_.Path(stations[i] + ".txt"));
    WriteBytes(logs.back(), Frames(0, 100000, stations[i], [i](int n) {
                 return (n / 50) % 3 == static_cast<int>(i) && n % 7 != 0;
               }));
  }
  std::uint64_t kept = 0;
  for (const std::string& log : logs) {
    const std::string bytes = ReadBytes(log);
    kept += static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  }
  for (int round = 0; round < 2; ++round) {
    std::vector<std::unique_ptr<TempDir>> places;
    std::vector<std::unique_ptr<RunningTool>> tools;
    for (std::size_t i = 0; i < stations.size(); ++i) {
      places.push_back(std::make_unique<TempDir>());
      tools.push_back(std::make_unique<RunningTool>(
          *places.back(), std::vector<std::string>{"--archive", uri_, "--station", stations[i],
                                                   "--no-tlm", "--no-raw", logs[i]}));
    }
    for (const auto& tool : tools) {
      const std::string out = tool->Rest();
      EXPECT_EQ(tool->Wait(), 0) << tool->Err();
      EXPECT_NE(out.find(round == 0 ? " already kept" : " 0 frames archived"), std::string::npos)
          << out;
    }
  }
  EXPECT_EQ(server_.Sql(database_, "SELECT count(*) FROM vesk_frame"), std::to_string(kept) + "\n");
  EXPECT_EQ(server_.Sql(database_,
                        "SELECT count(*) FROM (SELECT DISTINCT station_id, heard_ms FROM "
                        "vesk_frame) f"),
            std::to_string(kept) + "\n");

  const Result coverage = Batch({"--archive", uri_, "--coverage"});
  std::vector<std::string> merge = {"--merge", "--summary", "--stations", "DK0GS,OK1KEP,SP9ZZ"};
  merge.insert(merge.end(), logs.begin(), logs.end());
  const Result merged = Batch(merge);
  EXPECT_EQ(merged.status, 0) << merged.err;
  ASSERT_NE(coverage.out, "");
  // One merged pass: its stations' shares are the coverage.
  EXPECT_NE(merged.out.find("merged pass 1 of 1, 3 stations\n"), std::string::npos);
  EXPECT_NE(merged.out.find(coverage.out), std::string::npos) << merged.out << coverage.out;
  const Result passes = Batch({"--archive", uri_, "--passes", "--merged", "--csv"});
  EXPECT_NE(passes.out.find(",3,100000,0,0,0,0,0,0.0,"), std::string::npos) << passes.out;
}

// The server stops and starts again while the tool follows a log: every frame, those heard
// while it was away included, is kept once, in order.
TEST_F(SharedArchiveTest, FramesHeardWhileTheServerIsAwayAreKeptWhenItIsBack) {
  const std::string log = dir_.Path("live.txt");
  WriteBytes(log, Frames(0, 100, "DK0GS"));
  TempDir place;
  RunningTool tool(
      place, {"--follow", "--archive", uri_, "--station", "DK0GS", "--no-tlm", "--no-raw", log});
  const std::string count = "SELECT count(*) FROM vesk_frame";
  ASSERT_EQ(AwaitAnswer(count, "100\n"), "100\n");

  ASSERT_TRUE(server_.Stop());
  Append(log, Frames(100, 250, "DK0GS"));
  for (int i = 0; i < 600 && tool.Err().find("frames wait for the server") == std::string::npos;
       ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_NE(tool.Err().find("frames wait for the server"), std::string::npos) << tool.Err();
  Append(log, Frames(250, 300, "DK0GS"));
  std::string output;
  ASSERT_TRUE(server_.Start(output)) << output;
  Append(log, Frames(300, 400, "DK0GS"));
  EXPECT_EQ(AwaitAnswer(count, "400\n"), "400\n");
  tool.Signal(SIGINT);
  const std::string out = tool.Rest();
  EXPECT_EQ(tool.Wait(), 0) << tool.Err();
  EXPECT_NE(out.find("400 frames archived, 0 already kept"), std::string::npos) << out;
  EXPECT_NE(tool.Err().find("the server is back"), std::string::npos) << tool.Err();
  // In order: the n-th frame stored is the n-th second's.
  EXPECT_EQ(server_.Sql(database_,
                        "SELECT count(*) FROM (SELECT heard_ms, row_number() OVER (ORDER BY "
                        "stored) AS n FROM vesk_frame) f WHERE heard_ms <> 1796083200000 + "
                        "(n - 1) * 1000"),
            "0\n");
}

}  // namespace
}  // namespace vesk
