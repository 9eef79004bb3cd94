#include "core/channels.h"

namespace vesk {

const ChannelTable& VeskChannels() {
  // Names are padded to 19 characters so that every value in the TLM report starts in
  // column 20. The degree sign is byte 0xB0 of the single-byte code page. The bus voltage is
  // divided by 10 rather than multiplied by 0.1: the two differ in the last bit.
  using Kind = Conversion::Kind;
  static const ChannelTable channels = {{
      {"Bus Voltage        ", "V", {Kind::kLinear, 1, 10}},
      {"Solar Current      ", "mA", {Kind::kLinear, 2, 1}},
      {"Battery Current    ", "mA", {Kind::kLinear, 2, 1}},
      {"Load Current       ", "mA", {Kind::kLinear, 2, 1}},
      {"TX Temp            ",
       "\xB0"
       "C",
       {Kind::kTemperature, 1, 1}},
  }};
  return channels;
}

void InitChannels(ChannelTable& table) { table = VeskChannels(); }

}  // namespace vesk
