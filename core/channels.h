#pragma once

#include <array>
#include <string>

namespace vesk {

struct ChannelDef {
  std::string Name;  // display name padded with blanks to exactly 19 characters
  std::string Unit;  // unit symbol in the single-byte code page; empty means raw counts
};

inline constexpr int kChannelCount = 5;
using ChannelTable = std::array<ChannelDef, kChannelCount>;

// Writes the five fixed channel rows into the program's channel table, all of them, every
// time, then issues ChannelsChanged. Leaves the frame store and the frame list alone.
void InitChannels();

}  // namespace vesk
