#pragma once

#include <functional>
#include <string>

#include "core/channels.h"
#include "core/frame_store.h"

namespace vesk {

// Everything the program keeps for its whole life, in one place so that tests can reset it.
struct ProgramData {
  ChannelTable channels;
  FrameStore frames;
  FrameList frameList;

  // The two side-file switches: on at every start, never saved.
  bool WriteTLMFile = true;
  bool WriteRawFile = true;

  std::string SelectedPath;  // the log of the current run, as the user chose it
  std::string TlmPath;       // side files of the latest run that started them
  std::string RawPath;

  // The regional decimal mark for numbers shown and written; filled once at start-up.
  char decimalMark = '.';

  // Issued at the end of every InitChannels; the main window relabels its channel rows.
  std::function<void()> ChannelsChanged;
};

ProgramData& Program();

// Back to the start-up state: empty slots and list, switches on, "." as the decimal mark.
void ResetProgram();

}  // namespace vesk
