#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

// Where an APRS-IS server is: a host and a TCP port.
struct ServerAddress {
  std::string host;  // a name or a numeric address, without brackets
  std::uint16_t port = kDefaultPort;
  std::string text;  // "HOST:PORT" with the port always given, for messages

  // The servers' filtered port, which sends only what the login's filter asks for.
  static constexpr std::uint16_t kDefaultPort = 14580;
};

// Accepts "HOST:PORT", "HOST" (port 14580), "[V6]:PORT" or "[V6]" (a host holding ':' must be in
// brackets). Returns the address, or nothing with `error` set to a sentence for a usage error: an
// empty host, a port that is not a number in 1-65535, a missing bracket.
[[nodiscard]] std::optional<ServerAddress> ParseServerAddress(std::string_view text,
                                                              std::string& error);

// The longest call the login takes, its SSID included.
inline constexpr std::size_t kMaxCallLength = 9;

// Accepts a call of letters and digits with an optional "-SSID" of letters and digits ("DL1ABC",
// "N0CALL-10"), at most 9 characters in all. False with `error` set to a sentence otherwise.
[[nodiscard]] bool ValidCall(std::string_view call, std::string& error);

// The filter the login asks for when none is given: packets whose source call starts with VESK.
inline constexpr char kDefaultFilter[] = "b/VESK*";

// Accepts any filter without a control byte (below 0x20, or 0x7F), the empty one included: the
// servers read the rest, so it is passed on unchanged. False with `error` set otherwise.
[[nodiscard]] bool ValidFilter(std::string_view filter, std::string& error);

// The one line the program ever sends to a server, CR LF included: a receive-only login,
// "user CALL pass -1 vers vesk-decoder VERSION filter FILTER", without " filter FILTER" when
// `filter` is empty. `call` and `filter` must have passed ValidCall and ValidFilter.
[[nodiscard]] std::string LoginLine(std::string_view call, std::string_view filter,
                                    std::string_view version);

}  // namespace vesk
