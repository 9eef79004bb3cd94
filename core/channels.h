#pragma once

#include <array>
#include <string>

namespace vesk {

// How a channel's field of a report becomes its engineering value.
struct Conversion {
  enum class Kind {
    kLinear,       // LeadingNumber(field) x multiply / divide, in double precision
    kTemperature,  // the transmitter temperature curve of the field's 16-bit count
  };
  Kind kind = Kind::kLinear;
  double multiply = 1;
  double divide = 1;
};

struct ChannelDef {
  std::string Name;  // display name padded with blanks to exactly 19 characters
  std::string Unit;  // unit symbol in the single-byte code page; empty means raw counts
  Conversion conversion;
};

// The analog channels, 0 to 4 inside the program and 1 to 5 to the user; channel `ch` is read
// from field `ch` + 1 of a report.
inline constexpr int kChannelCount = 5;
using ChannelTable = std::array<ChannelDef, kChannelCount>;

// The satellite's five channels: names, units and conversions.
[[nodiscard]] const ChannelTable& VeskChannels();

// Writes the five fixed channel rows into `table`, all of them, every time. The window relabels
// its channel rows afterwards.
void InitChannels(ChannelTable& table);

}  // namespace vesk
