#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

// Where the TNC is: a TCP port of a software modem, or a serial device of a hardware TNC.
struct TncAddress {
  enum class Kind { kTcp, kSerial };
  Kind kind = Kind::kTcp;
  std::string host;         // kTcp: a name or a numeric address, without brackets
  std::uint16_t port = 0;   // kTcp: 1-65535
  std::string device;       // kSerial: a path starting with '/'
  int baud = kDefaultBaud;  // kSerial: one of kBauds
  std::string text;         // the address as the user wrote it, for messages

  static constexpr int kDefaultBaud = 9600;
  static constexpr std::uint16_t kDefaultPort = 8001;  // a host given without a port
  static constexpr int kBauds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
};

// Accepts "HOST:PORT" ("localhost:8001", "127.0.0.1:8011", "[::1]:8001"; a host holding ':'
// must be in brackets), a HOST alone ("localhost", "[::1]"), which gets kDefaultPort, or a
// device path starting with '/', which gets the default baud rate.
// Returns the address, or nothing with `error` set to a sentence for a usage error: an empty
// host, a port missing after ':' or not numeric, a port outside 1-65535, anything else.
[[nodiscard]] std::optional<TncAddress> ParseTncAddress(std::string_view text, std::string& error);

// Accepts the decimal digits of one of TncAddress::kBauds ("9600"). Returns it, or nothing with
// `error` set to a sentence naming the rates allowed.
[[nodiscard]] std::optional<int> ParseBaud(std::string_view text, std::string& error);

}  // namespace vesk
