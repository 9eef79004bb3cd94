/*
 * Lays out the figures of a tally as the summary text, doing no counting of its own. The text is
 * built from top to bottom: the times if known, the line of counts, then the channels, which are
 * left out when nothing was heard.
 */
#include "report/pass_summary.h"

#include <cstdint>
#include <optional>

#include "core/heard_time.h"
#include "core/number_text.h"

namespace vesk {
namespace {

std::string LossText(std::optional<std::uint64_t> tenths, char decimalMark) {
  if (!tenths) return kNoLoss;
  // Whole-number arithmetic on tenths of a percent: 231 gives "23" and "1", so "23.1 %", and 5
  // gives "0.5 %".
  return std::to_string(*tenths / 10) + decimalMark + std::to_string(*tenths % 10) + " %";
}

}  // namespace

std::string PassSummaryText(const PassTally& tally, const ChannelTable& channels,
                            char decimalMark) {
  std::string text;
  if (tally.First().Known()) {
    text += "first  " + HeardTimeText(tally.First()) + "\n";
    text += "last   " + HeardTimeText(tally.Last());
    if (const auto span = SpanMilliseconds(tally.First(), tally.Last())) {
      text += "   span " + SpanText(*span);
    }
    text += "\n";
  }
  text += "frames heard " + std::to_string(tally.Heard());
  text += "   missed " + std::to_string(tally.Missed());
  text += "   repeated " + std::to_string(tally.Repeated());
  text += "   out of order " + std::to_string(tally.OutOfOrder());
  text += "   not numbered " + std::to_string(tally.NotNumbered());
  text += "   damaged " + std::to_string(tally.Damaged());
  text += "   loss " + LossText(tally.LossTenthsPercent(), decimalMark) + "\n";
  if (tally.Heard() == 0) return text;

  for (int ch = 0; ch < kChannelCount; ++ch) {
    const ChannelDef& def = channels[static_cast<std::size_t>(ch)];
    const ChannelFigures& figures = tally.Channel(ch);
    // The count of undamaged frames is the tally's, not the channel's, so either every channel
    // shows figures or none does.
    const bool figured = tally.Undamaged() > 0;
    auto figure = [&](double value) {
      return figured ? GeneralText(value, 7, decimalMark) : std::string(kNoFigure);
    };
    std::string line = def.Name;
    line += "  min " + figure(figures.min);
    line += "   mean " + figure(figures.Mean(tally.Undamaged()));
    line += "   max " + figure(figures.max);
    // Skipping the blanks along with the unit keeps the line free of trailing spaces.
    if (!def.Unit.empty()) line += "   " + def.Unit;
    text += line + "\n";
  }
  return text;
}

}  // namespace vesk
