/*
 * Checks how text typed for a TNC becomes an address, which baud rates are taken and how long the
 * waits between connection attempts are. Address cases run through one table: a parsed result is
 * flattened to a short string by a helper and compared whole, while a refused one is judged by its
 * error text. The baud and wait tests stand alone and share no state with the table.
 */
#include "live/tnc_address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "live/reconnect.h"

namespace vesk {
namespace {

struct AddressCase {
  const char* text;
  std::string expected;  // "tcp HOST PORT", "serial DEVICE BAUD", or "!" and a part of the error
};

// Flattens the fields that matter for the kind, so one string comparison covers kind, target and
// number, as in "tcp ::1 8001" with the brackets gone.
std::string Describe(const TncAddress& a) {
  return a.kind == TncAddress::Kind::kTcp ? "tcp " + a.host + " " + std::to_string(a.port)
                                          : "serial " + a.device + " " + std::to_string(a.baud);
}

// Without a port the result is 8001, and leading zeros are dropped. Digits alone do not decide the
// error: 99999999 is out of range, but the ten digits of 1234567890 are not a port number.
TEST(ParseTncAddress, AddressTable) {
  const AddressCase cases[] = {
      {"localhost:8001", "tcp localhost 8001"},
      {"127.0.0.1:8011", "tcp 127.0.0.1 8011"},
      {"[::1]:8001", "tcp ::1 8001"},
      {"modem.example:1", "tcp modem.example 1"},
      {"localhost:65535", "tcp localhost 65535"},
      {"localhost:008001", "tcp localhost 8001"},
      {"localhost", "tcp localhost 8001"},
      {"192.168.1.20", "tcp 192.168.1.20 8001"},
      {"[::1]", "tcp ::1 8001"},
      {"/dev/ttyUSB0", "serial /dev/ttyUSB0 9600"},
      {"/dev/pts/3", "serial /dev/pts/3 9600"},
      {"localhost:0", "!port out of range 1-65535"},
      {"localhost:65536", "!port out of range 1-65535"},
      {"localhost:99999999", "!port out of range 1-65535"},
      {"localhost:1234567890", "!not a port number"},
      {"localhost:", "!not a port number"},
      {"localhost:-1", "!not a port number"},
      {"localhost:+80", "!not a port number"},
      {"localhost:80x", "!not a port number"},
      {"localhost: 80", "!not a port number"},
      {":8001", "!no host"},
      {"[]:8001", "!no host"},
      {"modem/1:8001", "!not a TNC address"},
      {"::1", "!needs brackets"},
      {"", "!not a TNC address"},
      {"dev/ttyUSB0", "!not a TNC address"},
      {"::1:8001", "!needs brackets"},
      {"[::1:8001", "!no closing bracket"},
      {"[::1]8001", "!no port after the bracketed host"},
  };
  for (const AddressCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const std::optional<TncAddress> address = ParseTncAddress(c.text, error);
    if (c.expected.starts_with('!')) {
      EXPECT_FALSE(address);
      EXPECT_NE(error.find(c.expected.substr(1)), std::string::npos) << error;
      // The error must also quote the input as typed, even when it is empty.
      EXPECT_NE(error.find(std::string("\"") + c.text + "\""), std::string::npos) << error;
    } else {
      ASSERT_TRUE(address) << error;
      EXPECT_EQ(Describe(*address), c.expected);
      // The typed text is kept unnormalised: "localhost:008001" stays so although its port is
      // 8001.
      EXPECT_EQ(address->text, c.text);
    }
  }
}

TEST(ParseBaud, TakesTheListedRatesOnly) {
  for (const int baud : TncAddress::kBauds) {
    std::string error;
    EXPECT_EQ(ParseBaud(std::to_string(baud), error), baud);
  }
  for (const char* bad : {"", "300", "9601", "230400", "9600 ", "-9600", "fast"}) {
    SCOPED_TRACE(bad);
    std::string error;
    EXPECT_FALSE(ParseBaud(bad, error));
    EXPECT_EQ(error, std::string("not a baud rate: \"") + bad +
                         "\" (one of 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200)");
  }
}

// Connected() puts the sequence back to its start, so the seventh wait is 1 again, not 5.
TEST(ReconnectWaits, OneTwoFourThenEveryFiveAndAgainFromOneAfterAConnection) {
  ReconnectWaits waits;
  std::vector<int> seen;
  for (int i = 0; i < 6; ++i) seen.push_back(waits.Next());
  waits.Connected();
  for (int i = 0; i < 2; ++i) seen.push_back(waits.Next());
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 4, 5, 5, 5, 1, 2}));
}

}  // namespace
}  // namespace vesk
