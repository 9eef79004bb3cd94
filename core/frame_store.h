#pragma once

#include <array>
#include <cstddef>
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
class FrameList {
 public:
  void Clear() { labels_.clear(); }
  void Append(std::string_view label) { labels_.emplace_back(label); }
  [[nodiscard]] std::size_t Count() const { return labels_.size(); }
  [[nodiscard]] const std::string& At(std::size_t index) const { return labels_.at(index); }

 private:
  std::vector<std::string> labels_;
};

}  // namespace vesk
