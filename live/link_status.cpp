/*
 * Builds the status and message texts for a listening from its current state, keeping nothing
 * between calls. LinkDownText also serves as the down form of the status line.
 */
#include "live/link_status.h"

#include "live/transport.h"

namespace vesk {

std::string ListeningStatusText(const Listening& listening) {
  std::string text;
  // Down is tested first: a broken link hides the new-log notice, which shows again once the link
  // is up if no line has been written since.
  if (listening.CurrentState() == Listening::State::kDown) {
    text = LinkDownText(listening);
  } else if (listening.InNewLog()) {
    // Until the next line: the LOG's old file was moved or removed, and a new one is written.
    text = kNewLogText;
  } else {
    text = "listening to " + listening.Address();
    const std::string detail = listening.Detail();
    if (!detail.empty()) text += " (" + detail + ")";
  }
  // Added to whichever text was chosen above; 0 adds nothing, 1 gives " (1 frame not understood)".
  if (const std::uint64_t dropped = listening.NotUnderstood()) {
    text +=
        " (" + std::to_string(dropped) + (dropped == 1 ? " frame" : " frames") + " not understood)";
  }
  return text;
}

std::string LinkDownText(const Listening& listening) {
  return listening.Address() + ": " + listening.Reason() + "; trying again in " +
         std::to_string(listening.WaitSeconds()) + " s";
}

std::string FrameNotUnderstoodText(const Listening& listening, std::string_view reason) {
  return listening.Address() + ": frame not understood: " + std::string(reason);
}

std::string NoLongerListeningText(std::string_view reason) {
  return reason.empty() ? std::string("no longer listening")
                        : "no longer listening: " + std::string(reason);
}

std::string HeardText(std::uint64_t heard, std::uint64_t notUnderstood) {
  return std::to_string(heard) + (heard == 1 ? " packet heard, " : " packets heard, ") +
         std::to_string(notUnderstood) + " not understood";
}

std::optional<std::string> RefusedTncText(const TncAddress& address) {
  // The kind is tested first, so the device path of an address that is not serial is never looked
  // at.
  if (address.kind != TncAddress::Kind::kSerial || !NotASerialDevice(address.device)) {
    return std::nullopt;
  }
  return address.device + ": " + std::string(kNotASerialDevice);
}

}  // namespace vesk
