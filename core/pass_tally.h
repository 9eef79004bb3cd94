#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/channels.h"
#include "core/heard_time.h"
#include "core/run_observer.h"

namespace vesk {

// The sequence number of a label whose 3rd to 5th characters are digits ("T#042" gives 42), -1
// for a label not numbered ("T#MIC", "T#1").
[[nodiscard]] int NumberedSequence(std::string_view label);

// The figures of one channel over every undamaged frame as it arrived.
struct ChannelFigures {
  float min = 0;
  float max = 0;
  double sum = 0;  // in double, so that a long pass adds up without losing the small values

  [[nodiscard]] double Mean(std::uint64_t count) const {
    return count == 0 ? 0 : sum / static_cast<double>(count);
  }
};

// What a run heard, counted entry by entry over its frame list in arrival order. Labels whose
// three sequence characters (the 3rd to 5th) are digits are numbered; from one numbered frame
// to the next, the step is the difference of their sequence numbers modulo 1000, as the
// satellite's counter wraps from 999 to 000:
//   1        in order
//   2..499   step - 1 frames missed
//   0        a repeat
//   500..999 out of order (a restart of the counter or a late frame), never counted as missed
// Each step is taken from the numbered frame just before, so a late frame (004 003 005) is one
// out of order and one missed. Other labels ("T#MIC") are counted as not numbered and take no
// part in the steps; every entry counts as heard and for the times. The frame of a damaged
// report (FindDamage) is counted as damaged and left out of the channel figures: its values
// cannot be trusted. As an observer of a run, it counts that run's frames as they arrive, from
// nothing at its start.
class PassTally : public RunObserver {
 public:
  [[nodiscard]] unsigned PerLineHooks() const override { return kFrames; }
  void RunStarted() override { *this = PassTally(); }
  void FrameAdded(const FrameEvent& event) override;

  // Counts one list entry: its label, its five values as stored, the time it was heard and
  // whether its report was damaged.
  void Add(std::string_view label, const std::array<float, kChannelCount>& values, HeardTime heard,
           bool damaged);

  [[nodiscard]] std::uint64_t Heard() const { return heard_; }
  [[nodiscard]] std::uint64_t Missed() const { return missed_; }
  [[nodiscard]] std::uint64_t Repeated() const { return repeated_; }
  [[nodiscard]] std::uint64_t OutOfOrder() const { return outOfOrder_; }
  [[nodiscard]] std::uint64_t NotNumbered() const { return notNumbered_; }
  [[nodiscard]] std::uint64_t Damaged() const { return damaged_; }
  // The frames the channel figures cover: those heard that were not damaged.
  [[nodiscard]] std::uint64_t Undamaged() const { return heard_ - damaged_; }

  // Missed / (missed + heard - repeated - not numbered), in tenths of a per cent rounded half
  // up; nothing when no frame was numbered.
  [[nodiscard]] std::optional<std::uint64_t> LossTenthsPercent() const;

  // Min, max and sum of channel `ch` (0 to 4) over the undamaged frames; all zero while there
  // was none.
  [[nodiscard]] const ChannelFigures& Channel(int ch) const {
    return channels_[static_cast<std::size_t>(ch)];
  }

  // The earliest and the latest known time, whatever the order of arrival (a clock set back
  // between two frames); no time while no entry had one. The times of one tally are all
  // instants or all clock times, as a pass's are.
  [[nodiscard]] HeardTime First() const { return first_; }
  [[nodiscard]] HeardTime Last() const { return last_; }

 private:
  std::uint64_t heard_ = 0;
  std::uint64_t missed_ = 0;
  std::uint64_t repeated_ = 0;
  std::uint64_t outOfOrder_ = 0;
  std::uint64_t notNumbered_ = 0;
  std::uint64_t damaged_ = 0;
  int previous_ = -1;  // the sequence number of the last numbered frame, -1 before the first
  std::array<ChannelFigures, kChannelCount> channels_{};
  HeardTime first_;
  HeardTime last_;
};

}  // namespace vesk
