#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/channels.h"
#include "core/heard_time.h"
#include "core/pass_tally.h"
#include "core/report_damage.h"
#include "core/run_observer.h"

namespace vesk {

// A satellite is in view for minutes, and the next pass comes an orbit later: twenty minutes
// without a frame end a pass.
inline constexpr int kDefaultPassGapMinutes = 20;

// Cuts frames, taken one by one in the order given, into passes. A new pass starts where a
// timed frame is more than the gap away from the timed frame before it, either way (exactly
// the gap stays in the pass), and where an instant follows a clock time or the other way
// round. Frames without a time stay in the pass of the frame before them, at the start in the
// first one. Over frames ordered by heard time these are the passes of a station; over a log's
// lines in their order, those of its summary.
class PassCut {
 public:
  explicit PassCut(std::int64_t gapMs) : gapMs_(gapMs) {}

  // Whether the frame heard at `heard` starts a pass; true for the first frame.
  bool StartsPass(HeardTime heard) {
    const bool first = !any_;
    any_ = true;
    if (!heard.Known()) return first;
    const HeardTime before = previous_;
    previous_ = heard;
    if (!before.Known()) return first;
    if (before.Instant() != heard.Instant()) return true;
    const std::int64_t step = heard.Milliseconds() - before.Milliseconds();
    return step > gapMs_ || step < -gapMs_;
  }

 private:
  std::int64_t gapMs_;
  HeardTime previous_;  // the latest timed frame
  bool any_ = false;
};

// The pass summary's figures of each pass of a run of frames, cut by PassCut. As an observer of
// a run, it counts that run's frames as they arrive, from nothing at its start.
class PassTallies : public RunObserver {
 public:
  explicit PassTallies(std::int64_t gapMs) : gapMs_(gapMs), cut_(gapMs) {}

  [[nodiscard]] unsigned PerLineHooks() const override { return kFrames; }
  void RunStarted() override { *this = PassTallies(gapMs_); }
  void FrameAdded(const FrameEvent& event) override {
    Add(event.report.Label(), event.frame.Values, event.heard,
        FindDamage(event.report).has_value());
  }

  // Counts one frame into its pass, as PassTally::Add does.
  void Add(std::string_view label, const std::array<float, kChannelCount>& values, HeardTime heard,
           bool damaged) {
    if (cut_.StartsPass(heard)) passes_.emplace_back();
    passes_.back().Add(label, values, heard, damaged);
  }
  // The passes in the order of their first frames; none before the first frame.
  [[nodiscard]] const std::vector<PassTally>& Passes() const { return passes_; }

 private:
  std::int64_t gapMs_;
  PassCut cut_;
  std::vector<PassTally> passes_;
};

}  // namespace vesk
