#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/channels.h"
#include "core/heard_time.h"

namespace vesk {

struct FrameRecord {
  std::string Text;                           // the report from its "T#" to the end of the line
  std::array<float, kChannelCount> Values{};  // engineering units, one per channel
  std::string StatusBits;                     // the status-bit field exactly as received
};

inline constexpr int kFrameSlots = 1000;
// One slot per sequence number 0 to 999; lives for the whole program and is never emptied.
using FrameStore = std::array<FrameRecord, kFrameSlots>;

// The labels of the current run's frames in log order, duplicates kept.
//
// A label is a report's first field: "T#" and at most three more bytes, since the comma that
// ends it stands at most five bytes after the "T#". An entry keeps only those three bytes and
// their count, four bytes in all, and entries live in blocks of fixed size that never move:
// a list of a million labels takes 4 MB, and growing it copies nothing and touches no page
// twice. The time an entry was heard, when its line gave one, goes into a parallel array of the
// block, made with the block's first time: a log without times keeps none.
class FrameList {
 public:
  void Clear() {
    blocks_.clear();
    count_ = 0;
  }
  // `label` is "T#" followed by at most three bytes, as every report's label is; `heard` the
  // time at the start of its line, if any.
  void Append(std::string_view label, HeardTime heard = {}) {
    assert(label.size() >= 2 && label.size() <= 5 && label.substr(0, 2) == "T#");
    const std::size_t within = count_ % kBlockEntries;
    if (within == 0) blocks_.push_back(std::make_unique_for_overwrite<Block>());
    Block& block = *blocks_.back();
    Entry& entry = block.labels[within];
    const std::size_t size = std::min<std::size_t>(label.size() - 2, entry.bytes.size());
    if (size == entry.bytes.size()) {
      std::memcpy(entry.bytes.data(), label.data() + 2, entry.bytes.size());  // no call
    } else {
      std::memcpy(entry.bytes.data(), label.data() + 2, size);
    }
    entry.size = static_cast<std::uint8_t>(size);
    if (heard.Known()) block.SetHeard(within, heard);
    ++count_;
  }
  [[nodiscard]] std::size_t Count() const { return count_; }
  // The label at `index`; throws std::out_of_range past the end.
  [[nodiscard]] std::string At(std::size_t index) const {
    if (index >= count_) throw std::out_of_range("FrameList::At");
    std::string label = "T#";
    label.append(LabelTail(index));
    return label;
  }
  // The label at `index` after its "T#", which every label starts with: a view of the bytes
  // the list keeps, valid until Clear, for a reader of many labels that need not copy each
  // (the chart's fill). Unchecked: `index` is below Count().
  [[nodiscard]] std::string_view LabelTail(std::size_t index) const {
    assert(index < count_);
    const Entry& entry = blocks_[index / kBlockEntries]->labels[index % kBlockEntries];
    return {entry.bytes.data(), entry.size};
  }
  // The time the entry at `index` was heard; no time when its line gave none.
  [[nodiscard]] HeardTime HeardAt(std::size_t index) const {
    if (index >= count_) throw std::out_of_range("FrameList::HeardAt");
    return blocks_[index / kBlockEntries]->Heard(index % kBlockEntries);
  }

 private:
  struct Entry {
    std::array<char, 3> bytes;  // the label after its "T#"
    std::uint8_t size;          // how many of them it has
  };
  // 32 KiB a block: small enough to stay out of the allocator's own mappings.
  static constexpr std::size_t kBlockEntries = 8192;
  // A time in four bytes: its three flags as HeardTime keeps them, and its milliseconds from
  // the block's first time in the other 29 bits (3 days either way). A block whose times do
  // not all fit keeps them whole instead.
  struct Times {
    HeardTime base;
    std::array<std::uint32_t, kBlockEntries> near{};  // 0: no time
    std::unique_ptr<std::array<HeardTime, kBlockEntries>> whole;
  };
  struct Block {
    std::array<Entry, kBlockEntries> labels;
    std::unique_ptr<Times> times;

    void SetHeard(std::size_t at, HeardTime heard) {
      if (!times) {
        times = std::make_unique<Times>();
        times->base = heard;
      }
      if (!times->whole) {
        const std::int64_t offset = heard.Milliseconds() - times->base.Milliseconds();
        if (offset < kNearLimit && offset >= -kNearLimit) {
          times->near[at] = static_cast<std::uint32_t>(offset) << kFlagBits |
                            (heard.Known() ? 1u : 0u) | (heard.Instant() ? 2u : 0u) |
                            (heard.HasFraction() ? 4u : 0u);
          return;
        }
        KeepWhole(at);
      }
      (*times->whole)[at] = heard;
    }
    // From entry `at` on, the block's times are kept whole; those before it are moved there.
    [[gnu::noinline]] void KeepWhole(std::size_t at) {
      auto whole = std::make_unique<std::array<HeardTime, kBlockEntries>>();
      for (std::size_t i = 0; i < at; ++i) (*whole)[i] = Heard(i);
      times->whole = std::move(whole);
    }
    [[nodiscard]] HeardTime Heard(std::size_t at) const {
      if (!times) return {};
      if (times->whole) return (*times->whole)[at];
      const std::uint32_t bits = times->near[at];
      if ((bits & 1u) == 0) return {};
      const std::int64_t offset = static_cast<std::int32_t>(bits) >> kFlagBits;
      return HeardTime::At(times->base.Milliseconds() + offset, (bits & 2u) != 0, (bits & 4u) != 0);
    }
  };
  static constexpr int kFlagBits = 3;
  static constexpr std::int64_t kNearLimit = std::int64_t{1} << (31 - kFlagBits);
  std::vector<std::unique_ptr<Block>> blocks_;
  std::size_t count_ = 0;
};

}  // namespace vesk
