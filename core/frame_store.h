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
#include <vector>

#include "core/channels.h"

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
// twice. Whatever else a later entry keeps goes into a parallel array of the block.
class FrameList {
 public:
  void Clear() {
    blocks_.clear();
    count_ = 0;
  }
  // `label` is "T#" followed by at most three bytes, as every report's label is.
  void Append(std::string_view label) {
    assert(label.size() >= 2 && label.size() <= 5 && label.substr(0, 2) == "T#");
    const std::size_t within = count_ % kBlockEntries;
    if (within == 0) blocks_.push_back(std::make_unique_for_overwrite<Block>());
    Entry& entry = blocks_.back()->labels[within];
    const std::size_t size = std::min<std::size_t>(label.size() - 2, entry.bytes.size());
    std::memcpy(entry.bytes.data(), label.data() + 2, size);
    entry.size = static_cast<std::uint8_t>(size);
    ++count_;
  }
  [[nodiscard]] std::size_t Count() const { return count_; }
  // The label at `index`; throws std::out_of_range past the end.
  [[nodiscard]] std::string At(std::size_t index) const {
    if (index >= count_) throw std::out_of_range("FrameList::At");
    const Entry& entry = blocks_[index / kBlockEntries]->labels[index % kBlockEntries];
    std::string label = "T#";
    label.append(entry.bytes.data(), entry.size);
    return label;
  }

 private:
  struct Entry {
    std::array<char, 3> bytes;  // the label after its "T#"
    std::uint8_t size;          // how many of them it has
  };
  // 32 KiB a block: small enough to stay out of the allocator's own mappings.
  static constexpr std::size_t kBlockEntries = 8192;
  struct Block {
    std::array<Entry, kBlockEntries> labels;
  };
  std::vector<std::unique_ptr<Block>> blocks_;
  std::size_t count_ = 0;
};

}  // namespace vesk
