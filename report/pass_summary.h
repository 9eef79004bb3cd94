#pragma once

#include <string>

#include "core/channels.h"
#include "core/pass_tally.h"

namespace vesk {

// The loss shown when no frame was numbered: an em dash, byte 0x97 of the single-byte code page
// that every text of the program is written in (the window shows it as U+2014).
inline constexpr char kNoLoss[] = "\x97";
// The same dash for a channel's minimum, mean and maximum when no frame was undamaged.
inline constexpr char kNoFigure[] = "\x97";

// The pass summary of `tally` as "\n"-ended lines of single-byte text:
//   first  2026-12-24T09:00:00Z
//   last   2026-12-24T09:10:30Z   span 00:10:30
//   frames heard 22   missed 6   repeated 1   out of order 1   not numbered 1   damaged 0
//     loss 23.1 %        (the end of the line above, after three blanks)
//   Bus Voltage          min 10   mean 11.05   max 12.1   V
//   ...one such line per channel of `channels`
// The "first" and "last" lines only when a time is known, the span only when both are instants
// or both clock times. The loss has one decimal, or is kNoLoss when no frame was numbered.
// Minimum, mean and maximum cover the undamaged frames, with 7 significant digits, the
// precision of the stored values, or kNoFigure each when every frame was damaged; the
// channel names keep their padding, so the figures of all channels start in one column. A
// channel in raw counts (no unit) ends after its maximum. No channel lines when nothing was
// heard. Numbers are written with `decimalMark`.
[[nodiscard]] std::string PassSummaryText(const PassTally& tally, const ChannelTable& channels,
                                          char decimalMark);

}  // namespace vesk
