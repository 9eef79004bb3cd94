#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "live/listening.h"
#include "live/tnc_address.h"

namespace vesk {

// The words both programs tell a listening's link with, as bytes; each program puts its own
// frame around them (the window's status line after "PATH — ", the tool's standard error after
// "vesk-decoder-cli: ").

// The link's part of the status line: "listening to ADDRESS", with " (DETAIL)" when the link
// tells one ("(server T2EXAMPLE)"), or while the link is down LinkDownText, or kNewLogText until
// the first line in a new LOG; either followed by " (3 frames not understood)" when frames were
// dropped.
[[nodiscard]] std::string ListeningStatusText(const Listening& listening);

// While the link is down: "ADDRESS: REASON; trying again in N s".
[[nodiscard]] std::string LinkDownText(const Listening& listening);

// A frame dropped: "ADDRESS: frame not understood: REASON".
[[nodiscard]] std::string FrameNotUnderstoodText(const Listening& listening,
                                                 std::string_view reason);

// The end of listening: "no longer listening", with ": REASON" when it ended by itself.
[[nodiscard]] std::string NoLongerListeningText(std::string_view reason);

// The summary of what a listening heard: "61 packets heard, 3 not understood".
[[nodiscard]] std::string HeardText(std::uint64_t heard, std::uint64_t notUnderstood);

// Why `address` is refused before listening starts: "PATH: not a serial device" for a device
// path that names something else; nothing when it may be listened to (a missing device is
// tried again until it is plugged in).
[[nodiscard]] std::optional<std::string> RefusedTncText(const TncAddress& address);

}  // namespace vesk
