#pragma once

#include <algorithm>
#include <string>
#include <utility>

#include "archive/archive_store.h"
#include "core/pass_tally.h"

namespace vesk {

// Makes the figures of one pass from its frames in pass order: the pass summary's counts and
// times, and each channel over the undamaged frames.
class PassBuilder {
 public:
  explicit PassBuilder(std::string station) { figures_.station = std::move(station); }

  void Add(const StoredFrame& frame) {
    // The tally counts every arrival; its channel figures are not used, since a damaged
    // frame's values are left out of the pass's.
    tally_.Add(frame.label, frame.values, frame.heard);
    if (frame.damaged) {
      ++figures_.damaged;
      return;
    }
    const bool first = undamaged_ == 0;
    for (std::size_t ch = 0; ch < figures_.channels.size(); ++ch) {
      ChannelFigures& figures = figures_.channels[ch];
      const float value = frame.values[ch];
      figures.min = first ? value : std::min(figures.min, value);
      figures.max = first ? value : std::max(figures.max, value);
      figures.sum += value;
    }
    ++undamaged_;
  }

  [[nodiscard]] PassFigures Figures() const {
    PassFigures figures = figures_;
    figures.first = tally_.First();
    figures.last = tally_.Last();
    figures.heard = tally_.Heard();
    figures.missed = tally_.Missed();
    figures.repeated = tally_.Repeated();
    figures.outOfOrder = tally_.OutOfOrder();
    figures.notNumbered = tally_.NotNumbered();
    figures.lossTenthsPercent = tally_.LossTenthsPercent();
    return figures;
  }

 private:
  PassTally tally_;
  PassFigures figures_;
  std::uint64_t undamaged_ = 0;
};

}  // namespace vesk
