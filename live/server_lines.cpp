/*
 * Turns a server's byte stream into whole lines and sorts lines into comments, packets and drops.
 * Feed gathers bytes in line_ until an LF and then reports to the sink; ClassifyServerLine judges
 * a line on its own and keeps no state.
 */
#include "live/server_lines.h"

namespace vesk {

std::string_view ServerLineDropText(ServerLineDrop why) {
  switch (why) {
    case ServerLineDrop::kTooLong:
      return "line longer than 510 bytes";
    case ServerLineDrop::kNul:
      return "line holds a NUL byte";
    case ServerLineDrop::kCr:
      return "line holds a CR";
    case ServerLineDrop::kNoColon:
      return "no ':' in the line";
    case ServerLineDrop::kNoArrow:
      return "no '>' before the first ':'";
  }
  return "not understood";
}

void ServerLineReader::Feed(std::string_view bytes, ServerLineSink& sink) {
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::string_view part = bytes.substr(0, end);
    if (!tooLong_) {
      // 510 bytes and a CR, 511 in all, still fit; at 512 the bytes are thrown away and the line
      // is skipped up to its LF.
      if (line_.size() + part.size() > kMaxServerLine + 1) {
        tooLong_ = true;
        line_.clear();
      } else {
        line_.append(part);
      }
    }
    if (end == std::string_view::npos) return;
    bytes.remove_prefix(end + 1);
    // Only one CR goes; a second stays and makes ClassifyServerLine drop a line that is no
    // comment. 511 bytes without a CR are caught by the size test below.
    if (!tooLong_ && line_.ends_with('\r')) line_.pop_back();
    if (tooLong_ || line_.size() > kMaxServerLine) {
      sink.TooLong();
    } else {
      sink.Line(line_);
    }
    line_.clear();
    tooLong_ = false;
  }
}

void ServerLineReader::Reset() {
  line_.clear();
  tooLong_ = false;
}

ServerLineKind ClassifyServerLine(std::string_view line, ServerLineDrop& why) {
  // Tested first, so a comment may hold a NUL or a CR.
  if (line.starts_with('#')) return ServerLineKind::kComment;
  const std::size_t colon = line.find(':');
  if (line.find('\0') != std::string_view::npos) {
    why = ServerLineDrop::kNul;
  } else if (line.find('\r') != std::string_view::npos) {
    why = ServerLineDrop::kCr;
  } else if (colon == std::string_view::npos) {
    why = ServerLineDrop::kNoColon;
  } else if (line.substr(0, colon).find('>') == std::string_view::npos) {
    why = ServerLineDrop::kNoArrow;
  } else {
    return ServerLineKind::kPacket;
  }
  return ServerLineKind::kDropped;
}

}  // namespace vesk
