/*
 * Checks what the operator gives for the login and builds the line that is sent.
 * ParseServerAddress, ValidCall and ValidFilter each report a failure through `error` and leave it
 * untouched on success. LoginLine checks nothing itself, so the call and filter must pass their
 * checks before it runs.
 */
#include "live/aprs_is_login.h"

namespace vesk {
namespace {

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

bool LetterOrDigit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A port of decimal digits alone, 1-65535.
std::optional<std::uint16_t> Port(std::string_view text) {
  // Five digits keep the value at 99999 or less, so the sum cannot overflow. Leading zeros count
  // towards the five: "00080" is port 80, "000080" is refused.
  if (text.empty() || text.size() > 5) return std::nullopt;
  long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::optional<ServerAddress> ParseServerAddress(std::string_view text, std::string& error) {
  const std::string expected = " (expected HOST or HOST:PORT, such as rotate.aprs2.net:14580)";
  std::string_view host = text;
  std::optional<std::string_view> port;
  if (text.starts_with('[')) {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) {
      error = "no closing bracket in the server address " + Quoted(text) + expected;
      return std::nullopt;
    }
    // For "[::1]:14580" the bracket closes at 4, so the host is the 3 characters "::1" and the
    // rest is ":14580".
    host = text.substr(1, close - 1);
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) {
      error = "not a server address: " + Quoted(text) + expected;
      return std::nullopt;
    }
    // No rest leaves the port unset and the default stands; a lone ":" sets an empty port, which
    // Port refuses.
    if (!rest.empty()) port = rest.substr(1);
  } else if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    // The split was at the last colon, so one still in the host means an IPv6 address without
    // brackets: "::1" splits into ":" and "1".
    if (host.find(':') != std::string_view::npos) {
      error = "an IPv6 address needs brackets in the server address " + Quoted(text) +
              " (as in [::1]:14580)";
      return std::nullopt;
    }
  }
  if (host.empty()) {
    error = "no host in the server address " + Quoted(text) + expected;
    return std::nullopt;
  }
  if (host.find_first_of(" /") != std::string_view::npos) {
    error = "not a server address: " + Quoted(text) + expected;
    return std::nullopt;
  }
  ServerAddress address;
  if (port) {
    const std::optional<std::uint16_t> number = Port(*port);
    if (!number) {
      error = "not a port number in 1-65535 in the server address " + Quoted(text) + expected;
      return std::nullopt;
    }
    address.port = *number;
  }
  address.host = std::string(host);
  // The host is stored without brackets, so the text puts them back where a colon needs them:
  // "::1" becomes "[::1]:14580".
  const bool bracketed = address.host.find(':') != std::string::npos;
  address.text =
      (bracketed ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
  return address;
}

bool ValidCall(std::string_view call, std::string& error) {
  const std::size_t dash = call.find('-');
  const std::string_view base = call.substr(0, dash);
  const std::string_view ssid =
      dash == std::string_view::npos ? std::string_view("0") : call.substr(dash + 1);
  const auto plain = [](std::string_view part) {
    if (part.empty()) return false;
    for (const char c : part) {
      if (!LetterOrDigit(c)) return false;
    }
    return true;
  };
  if (call.size() <= kMaxCallLength && plain(base) && plain(ssid)) return true;
  error = "not a call: " + Quoted(call) +
          " (letters and digits with an optional -SSID, at most 9 characters)";
  return false;
}

bool ValidFilter(std::string_view filter, std::string& error) {
  for (const char c : filter) {
    // A CR or LF would end the login line early and turn the rest into a second line. The cast
    // keeps bytes from 0x80 up, as in UTF-8 text, from counting as negative where char is signed.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      error = "the filter holds a control character (a byte below 0x20, or 0x7F)";
      return false;
    }
  }
  return true;
}

std::string LoginLine(std::string_view call, std::string_view filter, std::string_view version) {
  std::string line =
      "user " + std::string(call) + " pass -1 vers vesk-decoder " + std::string(version);
  // An empty filter drops the word "filter" as well, so the line never ends in a keyword without
  // its value.
  if (!filter.empty()) line += " filter " + std::string(filter);
  return line + "\r\n";
}

}  // namespace vesk
