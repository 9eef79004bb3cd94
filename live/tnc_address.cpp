/*
 * Turns the user's text into a serial path, a host and port, or a baud rate. A leading '/' decides
 * for a device at once; otherwise the text is split into host and rest, with or without brackets,
 * and both ways meet in the same host and port checks. A failure returns nothing and puts a
 * message in `error`, which success leaves untouched.
 */
#include "live/tnc_address.h"

#include <algorithm>

namespace vesk {
namespace {

// Decimal digits only, no sign and no blanks; nothing when empty or too long to be a number
// of interest (so that no overflow can happen).
std::optional<long> Digits(std::string_view text) {
  // Nine digits reach 999999999 at most, which fits even a 32-bit long.
  if (text.empty() || text.size() > 9) return std::nullopt;
  long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

std::optional<TncAddress> ParseTncAddress(std::string_view text, std::string& error) {
  TncAddress address;
  address.text = std::string(text);
  if (text.starts_with('/')) {
    address.kind = TncAddress::Kind::kSerial;
    address.device = std::string(text);
    return address;
  }
  const std::string expected = " (expected HOST, HOST:PORT or a device path starting with /)";
  std::string_view host;
  std::string_view rest;
  if (text.starts_with('[')) {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) {
      error = "no closing bracket in the TNC address " + Quoted(text) + expected;
      return std::nullopt;
    }
    // "[::1]:8001" has its closing bracket at index 4, so host is "::1" and rest is ":8001".
    host = text.substr(1, close - 1);
    rest = text.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) {
      error = "no port after the bracketed host in the TNC address " + Quoted(text) + expected;
      return std::nullopt;
    }
  } else {
    const std::size_t colon = text.rfind(':');
    // A host name holds no '/': "dev/ttyUSB0" is a device path without its leading '/'.
    if (text.empty() || text.find('/') != std::string_view::npos) {
      error = "not a TNC address: " + Quoted(text) + expected;
      return std::nullopt;
    }
    host = text.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon);
    // "::1" splits at its last colon into host ":" and rest ":1"; the colon left in host gives it
    // away.
    if (host.find(':') != std::string_view::npos) {
      error = "an IPv6 address needs brackets in the TNC address " + Quoted(text) +
              " (as in [::1]:8001)";
      return std::nullopt;
    }
  }
  if (host.empty()) {
    error = "no host in the TNC address " + Quoted(text) + expected;
    return std::nullopt;
  }
  // Without a port, the port software modems serve KISS on by convention.
  const std::optional<long> port =
      rest.empty() ? std::optional<long>(TncAddress::kDefaultPort) : Digits(rest.substr(1));
  // "host:" leaves a rest of ":", so Digits gets an empty text and the address fails here rather
  // than taking the default port.
  if (!port) {
    error = "not a port number in the TNC address " + Quoted(text) + expected;
    return std::nullopt;
  }
  // Checked while still a long, since the cast to 16 bits below would turn 65537 into 1.
  if (*port < 1 || *port > 65535) {
    error = "port out of range 1-65535 in the TNC address " + Quoted(text);
    return std::nullopt;
  }
  address.host = std::string(host);
  address.port = static_cast<std::uint16_t>(*port);
  return address;
}

std::optional<int> ParseBaud(std::string_view text, std::string& error) {
  const std::optional<long> value = Digits(text);
  const auto& bauds = TncAddress::kBauds;
  // Compared by value, not by spelling, so "09600" counts as 9600.
  if (value && std::find(std::begin(bauds), std::end(bauds), *value) != std::end(bauds)) {
    return static_cast<int>(*value);
  }
  error = "not a baud rate: " + Quoted(text) +
          " (one of 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200)";
  return std::nullopt;
}

}  // namespace vesk
