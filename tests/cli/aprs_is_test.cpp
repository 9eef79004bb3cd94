// The batch tool listening to the network's feed: a local server on a loopback port stands in
// for the network's, the tool runs as its own process with its rows read through a pipe.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/batch_support.h"
#include "tests/test_files.h"

namespace vesk {
namespace {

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
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), std::string("vesk-decoder-cli: ") + c.reason);
    EXPECT_NE(r.err.find("vesk-decoder-cli --aprs-is ADDRESS --call CALL [--filter FILTER]"),
              std::string::npos);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.Root())) << "a usage error created a LOG";
}

}  // namespace
}  // namespace vesk
