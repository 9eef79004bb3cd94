#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// One AX.25 address from its text, "CALL", "CALL-SSID", with a trailing '*' for the H bit:
// the callsign shifted left and padded with blanks, the SSID byte with its reserved bits set
// and bit 0 on the last address.
inline std::string Ax25Address(std::string_view text, bool last) {
  bool h = false;
  if (text.ends_with('*')) {
    h = true;
    text.remove_suffix(1);
  }
  int ssid = 0;
  const std::size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    ssid = std::stoi(std::string(text.substr(dash + 1)));
    text = text.substr(0, dash);
  }
  std::string bytes;
  for (std::size_t i = 0; i < 6; ++i) {
    bytes += static_cast<char>((i < text.size() ? text[i] : ' ') << 1);
  }
  bytes += static_cast<char>(0x60 | (h ? 0x80 : 0) | (ssid << 1) | (last ? 1 : 0));
  return bytes;
}

// An AX.25 frame without its checksum: `addresses` destination first, then source, then the
// digipeaters; then control, PID and the information.
inline std::string Ax25Frame(const std::vector<std::string>& addresses, std::string_view info,
                             char control = 0x03, char pid = '\xF0') {
  std::string bytes;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    bytes += Ax25Address(addresses[i], i + 1 == addresses.size());
  }
  bytes += control;
  bytes += pid;
  bytes += info;
  return bytes;
}

// `data` as one KISS data frame on TNC port `port`, escaped and between two FENDs.
inline std::string KissFrame(std::string_view data, int port = 0) {
  std::string bytes = "\xC0";
  bytes += static_cast<char>(port << 4);
  for (const char c : data) {
    if (c == '\xC0') {
      bytes += "\xDB\xDC";
    } else if (c == '\xDB') {
      bytes += "\xDB\xDD";
    } else {
      bytes += c;
    }
  }
  bytes += '\xC0';
  return bytes;
}

}  // namespace vesk
