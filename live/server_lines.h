#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vesk {

// The longest line an APRS-IS server sends, without its line end.
inline constexpr std::size_t kMaxServerLine = 510;

// Why a line from the server was dropped as not understood.
enum class ServerLineDrop {
  kTooLong,  // longer than kMaxServerLine bytes before its line end
  kNul,      // holds a NUL byte
  kCr,       // holds a CR that is not part of its line end
  kNoColon,  // no ':' between header and information
  kNoArrow,  // no '>' before the first ':', so no source call
};

// The reason as a message text ("line longer than 510 bytes").
[[nodiscard]] std::string_view ServerLineDropText(ServerLineDrop why);

// What the reader hands over, in the order of the bytes.
class ServerLineSink {
 public:
  virtual ~ServerLineSink() = default;
  // A whole line without its line end (LF, or CR LF), at most kMaxServerLine bytes.
  virtual void Line(std::string_view line) = 0;
  // A whole line that was longer than kMaxServerLine bytes; its bytes are not kept.
  virtual void TooLong() = 0;
};

// Cuts the bytes of one connection to a server into lines ended by LF. The bytes may come cut
// anywhere and many lines at once: the partial line is kept across Feed calls, never more than
// kMaxServerLine + 1 bytes of it (room for the CR of a CR LF).
class ServerLineReader {
 public:
  // Takes the next bytes of the connection and reports each line they end to `sink`.
  void Feed(std::string_view bytes, ServerLineSink& sink);
  // Ends a connection: a partial line is dropped without a report, never handed over half.
  void Reset();
  // The bytes of the partial line held now.
  [[nodiscard]] std::size_t Held() const { return line_.size(); }

 private:
  std::string line_;
  bool tooLong_ = false;  // the partial line has outgrown the limit; the rest is skipped
};

enum class ServerLineKind {
  kComment,  // starts with '#': the server's banner, its login reply, a keep-alive
  kPacket,   // a packet in the network's text form, SRC>DEST,PATH:INFO
  kDropped,  // not understood; the reason is set
};

// Accepts a line as the reader hands it over. A line starting with '#' is a comment; any other
// is a packet when it holds no NUL and no CR, has a ':' and a '>' before its first ':'; else it
// is dropped with `why` set to the first of those rules it breaks.
[[nodiscard]] ServerLineKind ClassifyServerLine(std::string_view line, ServerLineDrop& why);

}  // namespace vesk
