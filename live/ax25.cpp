#include "live/ax25.h"

#include <cstddef>
#include <cstdint>

namespace vesk {
namespace {

constexpr std::size_t kAddressBytes = 7;
constexpr std::size_t kMaxAddresses = 10;  // destination, source and 8 digipeaters

std::uint8_t Byte(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]);
}

// Appends the callsign and SSID of the address at `at`; false when a character is not A-Z or
// 0-9. Blanks only pad the end, and a callsign needs at least one character.
bool AppendAddress(std::string_view frame, std::size_t at, std::string& out) {
  std::size_t length = 6;
  while (length > 0 && Byte(frame, at + length - 1) == (' ' << 1)) --length;
  if (length == 0) return false;
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t b = Byte(frame, at + i);
    const char c = static_cast<char>(b >> 1);
    if ((b & 1) != 0 || !((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    out += c;
  }
  const int ssid = (Byte(frame, at + 6) >> 1) & 0x0F;
  if (ssid != 0) out += "-" + std::to_string(ssid);
  return true;
}

void AppendInformation(std::string_view info, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char c : info) {
    const auto b = static_cast<std::uint8_t>(c);
    if (c == '\r' || c == '\n') break;
    if (b < 0x20 || b == 0x7F) {
      out += "<0x";
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
      out += '>';
    } else {
      out += c;
    }
  }
}

}  // namespace

std::optional<std::string> MonitorText(std::string_view frame, std::string& reason) {
  // The address field ends at the first address whose SSID byte has bit 0 set.
  std::size_t count = 0;
  for (;;) {
    if (count == kMaxAddresses || frame.size() < (count + 1) * kAddressBytes) {
      reason = "address field does not end within 10 addresses";
      return std::nullopt;
    }
    ++count;
    if ((Byte(frame, count * kAddressBytes - 1) & 1) != 0) break;
  }
  if (count < 2) {
    reason = "fewer than 2 addresses";
    return std::nullopt;
  }
  const std::size_t end = count * kAddressBytes;
  if (frame.size() < end + 2) {
    reason = "no room for control and PID";
    return std::nullopt;
  }
  const std::uint8_t control = Byte(frame, end);
  if (control != 0x03 && control != 0x13) {
    reason = "not a UI frame";
    return std::nullopt;
  }
  if (Byte(frame, end + 1) != 0xF0) {
    reason = "not an APRS frame (PID not 0xF0)";
    return std::nullopt;
  }

  std::string dest;
  std::string text;
  if (!AppendAddress(frame, kAddressBytes, text) || !AppendAddress(frame, 0, dest)) {
    reason = "callsign character other than A-Z and 0-9";
    return std::nullopt;
  }
  text += '>';
  text += dest;
  std::size_t lastRepeated = 0;  // the digipeater whose '*' is written, from 1; 0 for none
  for (std::size_t i = 2; i < count; ++i) {
    if ((Byte(frame, i * kAddressBytes + 6) & 0x80) != 0) lastRepeated = i - 1;
  }
  for (std::size_t i = 2; i < count; ++i) {
    text += ',';
    if (!AppendAddress(frame, i * kAddressBytes, text)) {
      reason = "callsign character other than A-Z and 0-9";
      return std::nullopt;
    }
    if (i - 1 == lastRepeated) text += '*';
  }
  text += ':';
  AppendInformation(frame.substr(end + 2), text);
  return text;
}

}  // namespace vesk
