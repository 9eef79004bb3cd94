/*
 * Turns the frames of one pass into its PassFigures: Add hands four fields of each frame to a
 * PassTally, and Figures copies the tally's results out beside the station's name.
 */
#pragma once

#include <string>
#include <utility>

#include "archive/archive_store.h"
#include "core/pass_tally.h"

namespace vesk {

// Makes the figures of one pass from its frames in pass order, as the pass summary makes them.
class PassBuilder {
 public:
  explicit PassBuilder(std::string station) : station_(std::move(station)) {}

  // The frame's own station is not looked at, so the caller decides whose frames belong together;
  // merging gives the builder an empty name.
  void Add(const StoredFrame& frame) {
    tally_.Add(frame.label, frame.values, frame.heard, frame.damaged);
  }

  [[nodiscard]] PassFigures Figures() const {
    PassFigures figures;
    figures.station = station_;
    figures.first = tally_.First();
    figures.last = tally_.Last();
    figures.heard = tally_.Heard();
    figures.missed = tally_.Missed();
    figures.repeated = tally_.Repeated();
    figures.outOfOrder = tally_.OutOfOrder();
    figures.notNumbered = tally_.NotNumbered();
    figures.damaged = tally_.Damaged();
    figures.lossTenthsPercent = tally_.LossTenthsPercent();
    for (int ch = 0; ch < kChannelCount; ++ch) {
      figures.channels[static_cast<std::size_t>(ch)] = tally_.Channel(ch);
    }
    return figures;
  }

 private:
  std::string station_;
  PassTally tally_;
};

}  // namespace vesk
