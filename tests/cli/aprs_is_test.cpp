// The batch tool listening to the network's feed: a local server on a loopback port stands in
// for the network's, the tool runs as its own process with its rows read through a pipe.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/batch_support.h"
#include "tests/cli/running_tool.h"
#include "tests/live/network_server.h"
#include "tests/ordinary_run.h"
#include "tests/test_files.h"

namespace vesk {
namespace {

const std::string kPacket1 = "VESK-1>APRS,ARISS*,qAO,DL1ABC:T#001,125,040,030,010,100,10100000";
const std::string kPacket2 = "VESK-1>APRS,qAC,T2VESK:T#002,126,041,031,011,101,10100001";

std::string Address(const NetworkServer& server) {
  return "127.0.0.1:" + std::to_string(server.Port());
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

TEST(AprsIs, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* reason;
  };
  const Case cases[] = {
      {{"--aprs-is", "rotate.aprs2.net", "vesk.txt"}, "--aprs-is needs --call with your own call"},
      {{"--aprs-is", "localhost", "--call", "DL1ABC", "--kiss", "localhost:8001", "vesk.txt"},
       "--aprs-is and --kiss cannot be used together"},
      {{"--aprs-is", "localhost", "--call", "DL1ABC", "--follow", "vesk.txt"},
       "--aprs-is and --follow cannot be used together"},
      {{"--aprs-is", "localhost", "--call", "DL1ABC", "--baud", "9600", "vesk.txt"},
       "--baud needs --kiss"},
      {{"--aprs-is", "localhost", "--call", "DL1ABC", "a.txt", "b.txt"}, "--aprs-is takes one LOG"},
      {{"--aprs-is", "localhost", "--call", "DL1ABC"}, "no LOG given"},
      {{"vesk.txt", "--aprs-is"}, "--aprs-is needs an ADDRESS"},
      {{"--aprs-is", "localhost", "vesk.txt", "--call"}, "--call needs a CALL"},
      {{"--aprs-is", "localhost", "--call", "DL1ABC", "vesk.txt", "--filter"},
       "--filter needs a FILTER"},
      {{"--call", "DL1ABC", "vesk.txt"}, "--call needs --aprs-is"},
      {{"--filter", "b/VESK*", "vesk.txt"}, "--filter needs --aprs-is"},
      {{"--aprs-is", "localhost:0", "--call", "DL1ABC", "vesk.txt"},
       "not a port number in 1-65535 in the server address \"localhost:0\" (expected HOST or "
       "HOST:PORT, such as rotate.aprs2.net:14580)"},
      {{"--aprs-is", "localhost", "--call", "DL1ABCD-10", "vesk.txt"},
       "not a call: \"DL1ABCD-10\" (letters and digits with an optional -SSID, at most 9 "
       "characters)"},
      {{"--aprs-is", "localhost", "--call", "DL1ABC", "--filter", "b/VESK*\r\nx", "vesk.txt"},
       "the filter holds a control character (a byte below 0x20, or 0x7F)"},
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

// Each packet's row comes as soon as its line is in the LOG, exactly as the server sent it after
// its time; a line dropped is told with --verbose; SIGTERM ends it with the summary and status 0,
// the side files those of an ordinary run over the LOG.
TEST(AprsIs, RowsComeAsEachPacketIsWrittenAndSigtermEndsWithTheSummary) {
  NetworkServer server;
  ASSERT_TRUE(server.Bound());
  TempDir dir;
  const std::string log = dir.Path("vesk.txt");
  RunningTool tool(
      dir, {"--aprs-is", Address(server), "--call", "N0TEST", "--csv", "--verbose", "vesk.txt"});
  EXPECT_EQ(tool.NextLine().rfind("log,line,label,", 0), 0u);
  ASSERT_TRUE(server.WaitFor([&] { return server.readersOpen() == 1; }, 10000));
  EXPECT_EQ(server.Logins().front().rfind("user N0TEST pass -1 vers vesk-decoder ", 0), 0u);

  int line = 0;
  for (const std::string& packet : {kPacket1, kPacket2}) {
    server.SendToReaders("# keepalive\r\n" + packet + "\r\n");
    const std::string row = tool.NextLine();
    ++line;
    EXPECT_EQ(row.substr(0, row.find(',', 13)),
              "vesk.txt," + std::to_string(line) + ",T#00" + std::to_string(line));
    const std::string heard = row.substr(row.rfind(',') + 1);
    EXPECT_TRUE(ReadBytes(log).ends_with(heard + " " + packet + "\r\n")) << ReadBytes(log);
  }
  server.SendToReaders("no colon here\r\n");
  ASSERT_TRUE(Within10s([&] { return tool.Err().find("no ':'") != std::string::npos; }));

  tool.Signal(SIGTERM);
  EXPECT_EQ(tool.Rest(), "");
  EXPECT_EQ(tool.Wait(), 0);
  EXPECT_EQ(tool.Err(), "vesk-decoder-cli: " + Address(server) +
                            ": frame not understood: no ':' in the line\n"
                            "vesk.txt: 2 frames, 2 tagged lines, 0 reports not decoded, "
                            "2 packets heard, 1 not understood\n");
  EXPECT_EQ(std::make_pair(ReadBytes(dir.Path("vesk.tlm")), ReadBytes(dir.Path("vesk.raw"))),
            OrdinaryRunOver(log));
  EXPECT_EQ(server.ReaderExtra(), "");
}

// A refused login ends listening with the server's words and status 1, and is not tried again.
TEST(AprsIs, ARefusedLoginEndsItWithStatus1) {
  NetworkServer server;
  ASSERT_TRUE(server.Bound());
  server.Greet("# aprsc 2.1.19", {"# Login by user not allowed"});
  TempDir dir;
  RunningTool tool(dir, {"--aprs-is", Address(server), "--call", "N0TEST", "vesk.txt"});
  EXPECT_EQ(tool.Rest(),
            "vesk.txt: no VESK frames found, 0 tagged lines, 0 reports not decoded, 0 packets "
            "heard, 0 not understood\n");
  EXPECT_EQ(tool.Wait(), 1);
  EXPECT_EQ(tool.Err(),
            "vesk-decoder-cli: vesk.txt: no longer listening: the server refused the login: "
            "Login by user not allowed\n");
  EXPECT_EQ(server.Accepted(), 1);
}

}  // namespace
}  // namespace vesk
