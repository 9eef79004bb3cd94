/*
 * Turns a run's frames into counts, channel figures and a loss rate. FrameAdded has FindDamage
 * judge the report and hands its parts to Add, which updates the totals and compares the label's
 * number with previous_. LossTenthsPercent works from those totals when asked.
 */
#include "core/pass_tally.h"

#include <algorithm>

#include "core/line_decoder.h"
#include "core/report_damage.h"

namespace vesk {

int NumberedSequence(std::string_view label) {
  if (label.size() < 5) return -1;
  int sequence = 0;
  for (std::size_t i = 2; i < 5; ++i) {
    // The cast wraps characters below '0' to large values, so one comparison rejects both sides.
    const auto digit = static_cast<unsigned char>(label[i] - '0');
    if (digit > 9) return -1;
    sequence = sequence * 10 + digit;
  }
  return sequence;
}

void PassTally::Add(std::string_view label, const std::array<float, kChannelCount>& values,
                    HeardTime heard, bool damaged) {
  if (damaged) {
    ++damaged_;
  } else {
    // Read before heard_ grows; afterwards min and max would start from their initial 0.
    const bool first = Undamaged() == 0;
    for (std::size_t ch = 0; ch < channels_.size(); ++ch) {
      ChannelFigures& figures = channels_[ch];
      const float value = values[ch];
      figures.min = first ? value : std::min(figures.min, value);
      figures.max = first ? value : std::max(figures.max, value);
      figures.sum += value;
    }
  }
  ++heard_;
  if (heard.Known()) {
    if (!first_.Known() || heard.Milliseconds() < first_.Milliseconds()) first_ = heard;
    if (!last_.Known() || heard.Milliseconds() >= last_.Milliseconds()) last_ = heard;
  }

  const int sequence = NumberedSequence(label);
  if (sequence < 0) {
    ++notNumbered_;
    return;
  }
  if (previous_ >= 0) {
    // Adding 1000 keeps the dividend positive: 999 to 000 gives 1, 005 to 003 gives 998.
    const int step = (sequence - previous_ + 1000) % 1000;
    if (step == 0) {
      ++repeated_;
    } else if (step >= 500) {
      ++outOfOrder_;
    } else {
      missed_ += static_cast<std::uint64_t>(step - 1);
    }
  }
  previous_ = sequence;
}

void PassTally::FrameAdded(const FrameEvent& event) {
  Add(event.report.Label(), event.frame.Values, event.heard, FindDamage(event.report).has_value());
}

// Two missed of three sent give (4000 + 3) / 6 = 667, or 66.7 %.
std::optional<std::uint64_t> PassTally::LossTenthsPercent() const {
  // Every numbered frame but the repeats stands for one frame sent, so the divisor is never
  // below the missed count.
  const std::uint64_t sent = missed_ + heard_ - repeated_ - notNumbered_;
  if (sent == 0) return std::nullopt;
  // Integers, so that a loss of exactly x.x5 % rounds up whatever the binary fractions do.
  return (missed_ * 2000 + sent) / (2 * sent);
}

}  // namespace vesk
