#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vesk {

// Accepts an AX.25 frame without its checksum, as a KISS data frame holds it. A UI frame
// (control 0x03, or 0x13 with the poll/final bit) with PID 0xF0 gives its monitor text,
// "SOURCE[-SSID]>DEST[-SSID][,DIGI[-SSID][*]]...:INFO", the form a modem prints on its console:
// the SSID only when it is not 0, '*' after the last digipeater whose H bit is set, the
// information cut at its first CR or LF, any other byte below 0x20 and 0x7F as "<0xNN>" (two
// lower-case hex digits), bytes 0x80-0xFF as they are. The text never holds a CR or LF.
// Any other frame gives nothing, with `reason` set to why it was dropped: an address field that
// does not end within 10 addresses, fewer than 2 addresses, a callsign character other than
// A-Z and 0-9, no room for control and PID, not a UI frame, a PID other than 0xF0.
[[nodiscard]] std::optional<std::string> MonitorText(std::string_view frame, std::string& reason);

}  // namespace vesk
