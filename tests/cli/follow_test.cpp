// The batch tool following a log while the receiver writes it: rows come through a pipe as
// their lines complete, a signal ends it cleanly, truncation or replacement ends it with the
// reason.
#include <signal.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/cli/batch_support.h"
#include "tests/cli/running_tool.h"
#include "tests/test_files.h"

namespace vesk {
namespace {

void Append(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

const char kFrame1[] = "VESK T#001,125,040,030,010,100,10100000\r\n";

TEST(Follow, RowsComeThroughAPipeAsTheirLinesComplete) {
  TempDir dir;
  const std::string log = dir.Path("pass.txt");
  WriteBytes(log, kFrame1);
  RunningTool tool(dir, {"--follow", "--csv", "pass.txt"});
  EXPECT_EQ(tool.NextLine().rfind("log,line,label,", 0), 0u);
  EXPECT_EQ(tool.NextLine(), "pass.txt,1,T#001,12.5,80,60,20,15.17,10100000,,");

  Append(log, "noise\r\nVESK T#002,1");   // a line cut in the middle
  Append(log, "20,040,030,010,100,0\r");  // and its CR LF cut in two
  EXPECT_EQ(tool.NextLine(), "pass.txt,3,T#002,12,80,60,20,15.17,0,,1");
  Append(log, "\nVESK T#003,1,1,1,1,1,1");  // held: the receiver may still be writing it

  // Ctrl+C: the held line counts as the last line of the run, the summary follows, exit 0.
  tool.Signal(SIGINT);
  EXPECT_EQ(tool.NextLine(), "pass.txt,4,T#003,0.1,2,2,2,-32.33,1,,1");
  EXPECT_EQ(tool.Wait(), 0);
  EXPECT_EQ(tool.Err(), "pass.txt: 3 frames, 3 tagged lines, 0 reports not decoded\n");
  const std::string tlm = ReadBytes(dir.Path("pass.tlm"));
  EXPECT_EQ(std::count(tlm.begin(), tlm.end(), '\r'), 3 + 8 * 3);
  EXPECT_EQ(
      ReadBytes(dir.Path("pass.raw")),
      std::string(kFrame1) + "VESK T#002,120,040,030,010,100,0\r\nVESK T#003,1,1,1,1,1,1\r\n");
}

TEST(Follow, TruncationOrReplacementEndsItWithTheReason) {
  struct Case {
    const char* name;
    void (*change)(const TempDir& dir);
    const char* reason;
  };
  const Case cases[] = {
      {"truncated",
       [](const TempDir& dir) { std::filesystem::resize_file(dir.Path("pass.txt"), 0); },
       "the log became shorter"},
      {"replaced",
       [](const TempDir& dir) {
         std::filesystem::rename(dir.Path("pass.txt"), dir.Path("pass.old"));
         WriteBytes(dir.Path("pass.txt"), "");
       },
       "another file has taken the log's name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir.Path("pass.txt"), kFrame1);
    RunningTool tool(dir, {"--follow", "--csv", "pass.txt"});
    // The rows come once the run has read the log; then the change.
    EXPECT_NE(tool.NextLine(), "");
    EXPECT_NE(tool.NextLine(), "");
    c.change(dir);
    EXPECT_EQ(tool.Wait(), 1);
    EXPECT_EQ(tool.Err(), std::string("pass.txt: 1 frame, 1 tagged line, 0 reports not decoded\n"
                                      "vesk-decoder-cli: pass.txt: no longer following: ") +
                              c.reason + "\n");
  }
}

// Ctrl+C while the first read of a long log is still going: the run ends at a line boundary
// with the summary of what it decoded, and every side file holds just those frames. The tool's
// rows fill the pipe, which the test does not read, so the first read is still going when the
// signal comes.
TEST(Follow, SignalDuringTheFirstReadEndsWithTheSummary) {
  TempDir dir;
  constexpr int kLines = 50000;
  std::string log;
  for (int i = 0; i < kLines; ++i) {
    log += "VESK T#" + std::to_string(100 + i % 900) + ",125,040,030,010,100,10100000\r\n";
  }
  WriteBytes(dir.Path("pass.txt"), log);
  RunningTool tool(dir, {"--follow", "--csv", "pass.txt"});
  ASSERT_TRUE(tool.OutputWaits());
  tool.Signal(SIGINT);
  const std::string csv = tool.Rest();
  EXPECT_EQ(tool.Wait(), 0);

  const auto rows = std::count(csv.begin(), csv.end(), '\n') - 1;
  EXPECT_GT(rows, 0);
  EXPECT_LT(rows, kLines);
  const std::string n = std::to_string(rows);
  EXPECT_EQ(tool.Err(),
            "pass.txt: " + n + " frames, " + n + " tagged lines, 0 reports not decoded\n");
  const std::string raw = ReadBytes(dir.Path("pass.raw"));
  EXPECT_EQ(raw, log.substr(0, raw.size()));  // whole lines only: none decoded torn
  EXPECT_EQ(std::count(raw.begin(), raw.end(), '\n'), rows);
  const std::string tlm = ReadBytes(dir.Path("pass.tlm"));
  EXPECT_EQ(std::count(tlm.begin(), tlm.end(), '#'), rows);
}

// Change notices that never come, as on a network file system, or a watch that could not be
// set. At each wait of the tool, `atWait` runs with the count of waits so far, as the receiver
// and the user act while the tool waits.
class QuietNotices : public ChangeNotices {
 public:
  QuietNotices(bool watchSet, std::function<void(int)> atWait)
      : watchSet_(watchSet), atWait_(std::move(atWait)) {}
  bool Watch(const std::string& /*path*/) override { return watchSet_; }
  int Descriptor() override {
    atWait_(++waits_);
    return -1;
  }
  void Drain() override {}

 private:
  bool watchSet_;
  std::function<void(int)> atWait_;
  int waits_ = 0;
};

TEST(Follow, SignalReadsTheLogToItsEndWhenNoNoticeCame) {
  for (const bool watchSet : {true, false}) {
    SCOPED_TRACE(watchSet ? "silent watch" : "no watch");
    TempDir dir;
    const std::string log = dir.Path("pass.txt");
    WriteBytes(log, kFrame1);
    QuietNotices notices(watchSet, [&log](int) {
      Append(log, "VESK T#002,120,040,030,010,100,0\r\nVESK T#003,1,1,1,1,1,1");
      std::raise(SIGTERM);
    });
    const Result r = Batch({"--follow", "--csv", log}, notices);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, log + ": 3 frames, 3 tagged lines, 0 reports not decoded\n");
    EXPECT_NE(r.out.find(log + ",2,T#002,"), std::string::npos);
    // The last line had no end mark yet: at the end it counts as the last line of the run.
    EXPECT_NE(r.out.find(log + ",3,T#003,"), std::string::npos);
    EXPECT_EQ(ReadBytes(dir.Path("pass.raw")), std::string(kFrame1) +
                                                   "VESK T#002,120,040,030,010,100,0\r\n"
                                                   "VESK T#003,1,1,1,1,1,1\r\n");
  }
}

TEST(Follow, WithoutAWatchTheLogIsLookedAtOnTheTimeout) {
  TempDir dir;
  const std::string log = dir.Path("pass.txt");
  WriteBytes(log, kFrame1);
  std::string rawAtSecondWait;
  QuietNotices notices(false, [&](int wait) {
    if (wait == 1) {
      Append(log, "VESK T#002,120,040,030,010,100,0\r\n");
    } else {
      rawAtSecondWait = ReadBytes(dir.Path("pass.raw"));
      std::raise(SIGINT);
    }
  });
  const Result r = Batch({"--follow", log}, notices);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(rawAtSecondWait, std::string(kFrame1) + "VESK T#002,120,040,030,010,100,0\r\n");
  EXPECT_EQ(r.out, log + ": 2 frames, 2 tagged lines, 0 reports not decoded\n");
}

TEST(Follow, TakesOneLog) {
  const Result r = Batch({"--follow", "a.txt", "b.txt"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "vesk-decoder-cli: --follow takes one LOG");
}

}  // namespace
}  // namespace vesk
