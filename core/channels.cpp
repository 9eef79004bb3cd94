#include "core/channels.h"

#include "core/program_data.h"

namespace vesk {

void InitChannels() {
  ChannelTable& channels = Program().channels;
  // Names are padded to 19 characters so that every value in the TLM report starts in
  // column 20. The degree sign is byte 0xB0 of the single-byte code page.
  channels[0] = {"Bus Voltage        ", "V"};
  channels[1] = {"Solar Current      ", "mA"};
  channels[2] = {"Battery Current    ", "mA"};
  channels[3] = {"Load Current       ", "mA"};
  channels[4] = {"TX Temp            ",
                 "\xB0"
                 "C"};
  if (Program().ChannelsChanged) Program().ChannelsChanged();
}

}  // namespace vesk
