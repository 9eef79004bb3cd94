// The batch tool following a log while the receiver writes it: rows come through a pipe as
// their lines complete, a signal ends it cleanly, truncation or replacement ends it with the
// reason.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/cli/batch_support.h"
#include "tests/test_files.h"

namespace vesk {
namespace {

// The built tool started with `args`, its standard output a pipe read line by line.
class RunningTool {
 public:
  RunningTool(const TempDir& dir, const std::vector<std::string>& args)
      : errPath_(dir.Root().string() + ".err") {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      const int err = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(err, 2);
      ::close(out[0]);
      std::vector<char*> argv = {const_cast<char*>(VESK_CLI_PATH)};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      if (::chdir(dir.Root().c_str()) == 0) ::execv(VESK_CLI_PATH, argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    out_ = out[0];
  }
  ~RunningTool() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
    std::filesystem::remove(errPath_);
  }

  // The next line of standard output without its CR LF, waiting for it at most 20 seconds;
  // empty when none came.
  std::string NextLine() {
    for (;;) {
      const std::size_t end = buffered_.find("\r\n");
      if (end != std::string::npos) {
        std::string line = buffered_.substr(0, end);
        buffered_.erase(0, end + 2);
        return line;
      }
      pollfd fd{out_, POLLIN, 0};
      if (::poll(&fd, 1, 20000) <= 0) return {};
      char bytes[4096];
      const ssize_t n = ::read(out_, bytes, sizeof bytes);
      if (n <= 0) return {};
      buffered_.append(bytes, static_cast<std::size_t>(n));
    }
  }
  // Waits at most 20 seconds until standard output can be read, without reading it.
  bool OutputWaits() const {
    pollfd fd{out_, POLLIN, 0};
    return ::poll(&fd, 1, 20000) > 0;
  }
  // Everything the tool writes to standard output from here to its end.
  std::string Rest() {
    std::string rest = std::move(buffered_);
    buffered_.clear();
    char bytes[65536];
    for (;;) {
      pollfd fd{out_, POLLIN, 0};
      if (::poll(&fd, 1, 20000) <= 0) return rest;
      const ssize_t n = ::read(out_, bytes, sizeof bytes);
      if (n <= 0) return rest;
      rest.append(bytes, static_cast<std::size_t>(n));
    }
  }
  void Signal(int signal) const { ::kill(pid_, signal); }
  // The exit status once the tool has ended, and what it wrote to standard error.
  int Wait() {
    int raw = 0;
    ::waitpid(pid_, &raw, 0);
    pid_ = -1;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  std::string Err() const { return ReadBytes(errPath_); }

 private:
  std::string errPath_;
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffered_;
};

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
  EXPECT_EQ(tool.NextLine(), "pass.txt,1,T#001,12.5,80,60,20,15.17,10100000");

  Append(log, "noise\r\nVESK T#002,1");   // a line cut in the middle
  Append(log, "20,040,030,010,100,0\r");  // and its CR LF cut in two
  EXPECT_EQ(tool.NextLine(), "pass.txt,3,T#002,12,80,60,20,15.17,0");
  Append(log, "\nVESK T#003,1,1,1,1,1,1");  // held: the receiver may still be writing it

  // Ctrl+C: the held line counts as the last line of the run, the summary follows, exit 0.
  tool.Signal(SIGINT);
  EXPECT_EQ(tool.NextLine(), "pass.txt,4,T#003,0.1,2,2,2,-32.33,1");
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
