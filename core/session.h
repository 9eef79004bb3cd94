#pragma once

#include <optional>
#include <string>

#include "core/channels.h"
#include "core/frame_store.h"
#include "core/source_call.h"

namespace vesk {

// One decoder's state: what decode runs read and write and the windows show. The window
// program owns one for its whole life, the batch tool one per invocation; nothing else holds
// any of it, so two sessions can work side by side.
struct DecoderSession {
  ChannelTable channels = VeskChannels();
  FrameStore frames;    // one slot per sequence number; never emptied
  FrameList frameList;  // the labels of the current run's frames

  // The two side-file switches: on at every start, never saved.
  bool WriteTLMFile = true;
  bool WriteRawFile = true;

  // When set, only tagged lines whose source call matches are decoded; the others are still
  // echoed and copied as tagged lines. Off at every start, so that every tagged line counts.
  std::optional<CallPattern> sourceCall;

  std::string SelectedPath;  // the log of the current run, as the user chose it

  // The regional decimal mark for numbers shown and written; set once at start-up.
  char decimalMark = '.';
};

}  // namespace vesk
