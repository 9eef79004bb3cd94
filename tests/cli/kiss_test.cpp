// The batch tool listening to a TNC: a loopback server stands in for the modem, the tool runs
// as its own process with its rows read through a pipe.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/session.h"
#include "report/side_files.h"
#include "tests/cli/batch_support.h"
#include "tests/cli/running_tool.h"
#include "tests/live/frames.h"
#include "tests/live/link_support.h"
#include "tests/ordinary_run.h"
#include "tests/small_tmpfs.h"
#include "tests/test_files.h"

namespace vesk {
namespace {

std::string Telemetry(int seq) {
  const std::string info = "T#00" + std::to_string(seq) + ",125,040,030,010,100,10100000";
  return KissFrame(Ax25Frame({"APRS", "VESK-1", "ARISS*"}, info));
}

// Waits at most 10 s for `done`, looking every 10 ms: the tool is another process.
bool Within10s(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Bounds a blocking accept: SIGALRM interrupts it, so that a tool that never connects fails the
// test instead of hanging it.
class AcceptDeadline {
 public:
  AcceptDeadline() {
    struct sigaction action {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, &old_);  // without SA_RESTART: the accept returns EINTR
    ::alarm(10);
  }
  ~AcceptDeadline() {
    ::alarm(0);
    ::sigaction(SIGALRM, &old_, nullptr);
  }

 private:
  struct sigaction old_ {};
};

void AcceptWithin10s(LoopbackServer& server) {
  AcceptDeadline deadline;
  server.Accept();
}

std::string Address(const LoopbackServer& server) {
  return "127.0.0.1:" + std::to_string(server.Port());
}

TEST(Kiss, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* reason;
  };
  const Case cases[] = {
      {{"--kiss", "localhost:8001", "--follow", "vesk.txt"},
       "--kiss and --follow cannot be used together"},
      {{"--kiss", "localhost:8001", "a.txt", "b.txt"}, "--kiss takes one LOG"},
      {{"--kiss", "localhost:8001"}, "no LOG given"},
      {{"vesk.txt", "--kiss"}, "--kiss needs an ADDRESS"},
      {{"--kiss", "dev/ttyUSB0", "vesk.txt"},
       "not a TNC address: \"dev/ttyUSB0\" (expected HOST, HOST:PORT or a device path starting "
       "with /)"},
      {{"--kiss", "localhost:65536", "vesk.txt"},
       "port out of range 1-65535 in the TNC address \"localhost:65536\""},
      {{"--kiss", "/dev/ttyUSB0", "--baud", "300", "vesk.txt"},
       "not a baud rate: \"300\" (one of 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200)"},
      {{"--baud", "9600", "vesk.txt"}, "--baud needs --kiss"},
      {{"--kiss", "localhost:8001", "--baud", "9600", "vesk.txt"},
       "--baud is for a serial device, not for localhost:8001"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    for (std::string& arg : args) {
      if (arg.ends_with(".txt")) arg = dir.Path(arg);
    }
    SCOPED_TRACE(c.reason);
    const Result r = Batch(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              std::string("vesk-decoder-cli: ") + c.reason + "\nTry 'vesk-decoder-cli --help'\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.Root())) << "a usage error created a LOG";
}

// The LOG's lines so far are rows at once; then each packet's row comes as soon as its line is
// in the LOG, a frame not understood is told with --verbose, and SIGTERM ends it with the
// summary and status 0, the side files those of an ordinary run over the LOG.
TEST(Kiss, RowsComeAsEachPacketIsWrittenAndSigtermEndsWithTheSummary) {
  LoopbackServer server;
  ASSERT_TRUE(server.Bound());
  server.Listen();
  TempDir dir;
  const std::string log = dir.Path("vesk.txt");
  WriteBytes(log, "VESK-1>APRS:T#000,125,040,030,010,100,10100000\r\n");
  RunningTool tool(dir, {"--kiss", Address(server), "--csv", "--verbose", "vesk.txt"});
  EXPECT_EQ(tool.NextLine().rfind("log,line,label,", 0), 0u);
  EXPECT_EQ(tool.NextLine(), "vesk.txt,1,T#000,12.5,80,60,20,15.17,10100000,,");
  AcceptWithin10s(server);

  for (const int seq : {1, 2}) {
    server.Send(Telemetry(seq));
    std::string row = tool.NextLine();
    // The last field, damaged, is empty; the one before is the time the packet was heard, as
    // its line in the LOG starts.
    ASSERT_TRUE(row.ends_with(',')) << row;
    row.pop_back();
    const std::string heard = row.substr(row.rfind(',') + 1);
    EXPECT_EQ(row.substr(0, row.rfind(',')), "vesk.txt," + std::to_string(seq + 1) + ",T#00" +
                                                 std::to_string(seq) +
                                                 ",12.5,80,60,20,15.17,10100000");
    EXPECT_NE(ReadBytes(log).find("\r\n" + heard + " VESK-1>"), std::string::npos) << heard;
    // The row came after its line was written whole.
    const std::string written = ReadBytes(log);
    EXPECT_TRUE(
        written.ends_with(":T#00" + std::to_string(seq) + ",125,040,030,010,100,10100000\r\n"))
        << written;
  }
  server.Send(KissFrame(Ax25Frame({"APRS", "VESK-1"}, "x", 0x00)));
  ASSERT_TRUE(Within10s([&] { return tool.Err().find("not a UI frame") != std::string::npos; }));

  tool.Signal(SIGTERM);
  EXPECT_EQ(tool.Rest(), "");
  EXPECT_EQ(tool.Wait(), 0);
  EXPECT_EQ(tool.Err(), "vesk-decoder-cli: " + Address(server) +
                            ": frame not understood: not a UI frame\n"
                            "vesk.txt: 3 frames, 3 tagged lines, 0 reports not decoded, "
                            "2 packets heard, 1 not understood\n");
  EXPECT_EQ(std::make_pair(ReadBytes(dir.Path("vesk.tlm")), ReadBytes(dir.Path("vesk.raw"))),
            OrdinaryRunOver(log));
}

// The link retries every few seconds while the TNC is away: told once per change, not per try.
TEST(Kiss, ALinkDownIsToldOncePerChange) {
  LoopbackServer server;  // bound, not listening: refused
  ASSERT_TRUE(server.Bound());
  TempDir dir;
  RunningTool tool(dir, {"--kiss", Address(server), "vesk.txt"});
  const std::string refused =
      "vesk-decoder-cli: " + Address(server) + ": Connection refused; trying again in 1 s\n";
  ASSERT_TRUE(Within10s([&] { return !tool.Err().empty(); }));
  EXPECT_EQ(tool.Err(), refused);
  // The second try comes after 1 s, refused again: nothing more is told.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(tool.Err(), refused);

  // Up at the third try (2 s later), then dropped by the TNC: told again.
  server.Listen();
  AcceptWithin10s(server);
  server.Send(Telemetry(1));
  ASSERT_TRUE(Within10s([&] { return !ReadBytes(dir.Path("vesk.raw")).empty(); }));
  server.CloseClient();
  const std::string closed = "vesk-decoder-cli: " + Address(server) +
                             ": Connection closed by the TNC; trying again in 1 s\n";
  ASSERT_TRUE(Within10s([&] { return tool.Err() != refused; }));
  EXPECT_EQ(tool.Err(), refused + closed);

  tool.Signal(SIGINT);
  EXPECT_EQ(tool.Rest(),
            "vesk.txt: 1 frame, 1 tagged line, 0 reports not decoded, 1 packet heard, 0 not "
            "understood\n");
  EXPECT_EQ(tool.Wait(), 0);
}

// A LOG moved away mid-pass goes on in a new LOG under its name, told once; a LOG replaced by
// another file ends it with the reason and status 1, nothing written into the other file.
TEST(Kiss, AMovedLogGoesOnInANewLogAndAReplacedOneEndsIt) {
  LoopbackServer server;
  ASSERT_TRUE(server.Bound());
  server.Listen();
  TempDir dir;
  const std::string log = dir.Path("vesk.txt");
  RunningTool tool(dir, {"--kiss", Address(server), "vesk.txt"});
  AcceptWithin10s(server);
  server.Send(Telemetry(1));
  ASSERT_TRUE(Within10s([&] { return !ReadBytes(dir.Path("vesk.raw")).empty(); }));
  std::filesystem::rename(log, dir.Path("vesk.1.txt"));
  server.Send(Telemetry(2));
  ASSERT_TRUE(Within10s([&] { return !ReadBytes(log).empty(); }));
  EXPECT_NE(ReadBytes(log).find(":T#002,"), std::string::npos);
  ASSERT_TRUE(Within10s([&] { return !tool.Err().empty(); }));
  EXPECT_EQ(tool.Err(),
            "vesk-decoder-cli: vesk.txt: the log was moved or removed; listening goes on in a new "
            "log\n");

  WriteBytes(dir.Path("theirs.txt"), "theirs\r\n");
  std::filesystem::rename(dir.Path("theirs.txt"), log);
  server.Send(Telemetry(3));
  EXPECT_EQ(tool.Rest(),
            "vesk.txt: 2 frames, 2 tagged lines, 0 reports not decoded, 2 packets heard, 0 not "
            "understood\n");
  EXPECT_EQ(tool.Wait(), 1);
  EXPECT_EQ(tool.Err(),
            "vesk-decoder-cli: vesk.txt: the log was moved or removed; listening goes on in a new "
            "log\n"
            "vesk-decoder-cli: vesk.txt: no longer listening: another file has taken the log's "
            "name\n");
  EXPECT_EQ(ReadBytes(log), "theirs\r\n");
}

// A LOG that cannot be made, or that is not a regular file (a FIFO would hang the open), starts
// nothing.
TEST(Kiss, ALogThatCannotBeWrittenStartsNothing) {
  LoopbackServer server;
  ASSERT_TRUE(server.Bound());
  TempDir dir;
  const std::string fifo = dir.Path("fifo.txt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  struct Case {
    std::string log;
    const char* reason;
  };
  for (const Case& c : {Case{dir.Path("no/such/folder/vesk.txt"), "No such file or directory"},
                        Case{fifo, "not a regular file"}}) {
    SCOPED_TRACE(c.log);
    const Result r = Batch({"--kiss", Address(server), c.log});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vesk-decoder-cli: " + c.log + ": " + c.reason + "\n");
  }
}

// A full disk: the LOG keeps whole lines only, the summary counts the lines written, and the
// tool ends with the reason and status 1; the side files (off that disk) are a later run's.
TEST(Kiss, AFullDiskEndsItWithTheLogWhole) {
  SmallTmpfs disk(8 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  TempDir elsewhere;
  std::filesystem::create_symlink(elsewhere.Path("vesk.tlm"), disk.Path("vesk.tlm"));
  std::filesystem::create_symlink(elsewhere.Path("vesk.raw"), disk.Path("vesk.raw"));
  LoopbackServer server;
  ASSERT_TRUE(server.Bound());
  server.Listen();
  TempDir dir;
  RunningTool tool(dir, {"--kiss", Address(server), disk.Path("vesk.txt")});
  AcceptWithin10s(server);
  std::string frames;
  for (int i = 0; i < 200; ++i) frames += Telemetry(i % 10);
  server.Send(frames);
  const std::string rest = tool.Rest();
  EXPECT_EQ(tool.Wait(), 1);
  const std::string log = ReadBytes(disk.Path("vesk.txt"));
  const auto lines = static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
  EXPECT_EQ(log.size(), lines * 76);  // whole lines only
  EXPECT_NE(rest.find(", " + std::to_string(lines) + " packets heard, 0 not understood\n"),
            std::string::npos)
      << rest;
  EXPECT_EQ(tool.Err(), "vesk-decoder-cli: " + disk.Path("vesk.txt") +
                            ": no longer listening: No space left on device\n");
  EXPECT_EQ(
      std::make_pair(ReadBytes(elsewhere.Path("vesk.tlm")), ReadBytes(elsewhere.Path("vesk.raw"))),
      OrdinaryRunOver(disk.Path("vesk.txt")));
}

// SIGTERM while the tool is blocked writing rows to a pipe that nobody reads: the line in hand
// is finished (the side files are those of the LOG), the output has its second, and the tool
// ends with status 0.
TEST(Kiss, ASignalEndsItWhileItsOutputIsBlocked) {
  LoopbackServer server;
  ASSERT_TRUE(server.Bound());
  server.Listen();
  TempDir dir;
  const std::string log = dir.Path("vesk.txt");
  RunningTool tool(dir, {"--kiss", Address(server), "--csv", "vesk.txt"});
  AcceptWithin10s(server);
  // Far more rows than the pipe and the tool's buffer hold.
  std::string frames;
  for (int i = 0; i < 4000; ++i) frames += Telemetry(i % 10);
  std::thread sender([&] { server.Send(frames); });
  // Blocked: the LOG stops growing well before every packet is in it.
  std::size_t size = 0;
  ASSERT_TRUE(Within10s([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::size_t now = ReadBytes(log).size();
    return std::exchange(size, now) == now && now > 0;
  }));
  EXPECT_LT(size, 4000u * 76);
  tool.Signal(SIGTERM);
  EXPECT_EQ(tool.WaitAtMost(10000), 0);
  sender.join();
  const std::string written = ReadBytes(log);
  const auto lines = static_cast<std::size_t>(std::count(written.begin(), written.end(), '\n'));
  EXPECT_EQ(written.size(), lines * 76);
  EXPECT_NE(tool.Err().find(", " + std::to_string(lines) + " packets heard, 0 not understood\n"),
            std::string::npos)
      << tool.Err();
  EXPECT_EQ(std::make_pair(ReadBytes(dir.Path("vesk.tlm")), ReadBytes(dir.Path("vesk.raw"))),
            OrdinaryRunOver(log));
}

// A path that can never be a serial device is refused at once, before a LOG is made; a device
// not plugged in yet is tried again.
TEST(Kiss, APathThatIsNotASerialDeviceIsRefusedAtOnce) {
  TempDir dir;
  WriteBytes(dir.Path("plain.txt"), "");
  for (const std::string& device : {std::string("/dev/null"), dir.Path("plain.txt")}) {
    SCOPED_TRACE(device);
    const Result r = Batch({"--kiss", device, dir.Path("vesk.txt")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vesk-decoder-cli: " + device + ": not a serial device\n");
    EXPECT_FALSE(std::filesystem::exists(dir.Path("vesk.txt")));
  }
  RunningTool tool(dir, {"--kiss", dir.Path("ttyUSB0"), "vesk.txt"});
  ASSERT_TRUE(Within10s([&] { return !tool.Err().empty(); }));
  EXPECT_EQ(tool.Err(), "vesk-decoder-cli: " + dir.Path("ttyUSB0") +
                            ": No such file or directory; trying again in 1 s\n");
  tool.Signal(SIGTERM);
  EXPECT_EQ(tool.Wait(), 0);
}

}  // namespace
}  // namespace vesk
