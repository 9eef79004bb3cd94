/*
 * Splits a byte stream into KISS frames and undoes their escaping, one byte at a time. The state,
 * partial frame and flags outlive each Feed call, so a frame or an escape pair may arrive in
 * pieces. A FEND inside a frame leads to EndFrame, which hands the frame over or reports one
 * reason for dropping it.
 */
#include "live/kiss.h"

namespace vesk {

std::string_view KissDropText(KissDrop why) {
  switch (why) {
    case KissDrop::kBeforeFirstFend:
      return "bytes before the first frame start";
    case KissDrop::kNotData:
      return "not a data frame";
    case KissDrop::kTooLong:
      return "frame longer than 1024 bytes";
    case KissDrop::kBadEscape:
      return "bad escape in the frame";
    case KissDrop::kCutOff:
      return "frame cut off by the end of the link";
  }
  return "dropped";
}

void KissDeframer::Feed(std::string_view bytes, KissSink& sink) {
  for (const char c : bytes) {
    char byte = c;
    switch (state_) {
      case State::kBeforeFirstFend:
        if (c == kFend) {
          if (droppedAtStart_) sink.Dropped(KissDrop::kBeforeFirstFend);
          droppedAtStart_ = false;
          state_ = State::kInFrame;
        } else {
          // Only noted here, so the sink gets one report for the whole run of bytes, at the first
          // FEND or in Reset.
          droppedAtStart_ = true;
        }
        continue;
      case State::kInFrame:
        if (c == kFend) {
          EndFrame(sink);
          continue;
        }
        started_ = true;
        if (c == kFesc) {
          state_ = State::kAfterFesc;
          continue;
        }
        break;
      case State::kAfterFesc:
        state_ = State::kInFrame;
        if (c == kTfend) {
          byte = kFend;
        } else if (c == kTfesc) {
          byte = kFesc;
        } else {
          badEscape_ = true;
          // A FEND still ends the frame, which the bad escape drops, and starts the next.
          if (c == kFend) EndFrame(sink);
          continue;
        }
        break;
    }
    if (tooLong_ || badEscape_) continue;
    // Unescaped bytes are counted, so an escape pair costs one: byte 1024 is stored, byte 1025
    // marks the frame too long.
    if (frame_.size() == kMaxKissFrame) {
      // Nothing more of the frame is kept: it is dropped at its end anyway.
      tooLong_ = true;
      frame_.clear();
      continue;
    }
    frame_ += byte;
  }
}

void KissDeframer::EndFrame(KissSink& sink) {
  if (badEscape_) {
    sink.Dropped(KissDrop::kBadEscape);
  } else if (tooLong_) {
    sink.Dropped(KissDrop::kTooLong);
  } else if (started_) {
    // With started_ set and neither flag raised, at least one byte was stored, so frame_[0]
    // exists. Command 0x30 gives port 3; 0x31 is dropped.
    const unsigned char command = static_cast<unsigned char>(frame_[0]);
    if ((command & 0x0F) == 0) {
      // The view points into frame_, which is cleared below: a sink must copy what it keeps.
      sink.DataFrame(command >> 4, std::string_view(frame_).substr(1));
    } else {
      sink.Dropped(KissDrop::kNotData);
    }
  }
  frame_.clear();
  started_ = tooLong_ = badEscape_ = false;
  state_ = State::kInFrame;
}

void KissDeframer::Reset(KissSink& sink) {
  if (state_ == State::kBeforeFirstFend) {
    if (droppedAtStart_) sink.Dropped(KissDrop::kBeforeFirstFend);
  } else if (started_) {
    sink.Dropped(KissDrop::kCutOff);
  }
  frame_.clear();
  started_ = tooLong_ = badEscape_ = droppedAtStart_ = false;
  state_ = State::kBeforeFirstFend;
}

}  // namespace vesk
