#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vesk {

// Why the deframer dropped something. Empty frames (two FENDs in a row) are not in the list:
// TNCs send FEND FEND between frames on purpose, so they are no frames at all.
enum class KissDrop {
  kBeforeFirstFend,  // bytes a connection started with, the tail of a frame joined midway
  kNotData,          // a command other than a data frame
  kTooLong,          // longer than kMaxKissFrame bytes after unescaping
  kBadEscape,        // FESC followed by anything but TFEND or TFESC (a FEND included)
  kCutOff,           // a partial frame when the link dropped
};

// The reason as a message text ("not a data frame").
[[nodiscard]] std::string_view KissDropText(KissDrop why);

// The most bytes a frame may have after unescaping, its command byte included.
inline constexpr std::size_t kMaxKissFrame = 1024;

// What the deframer hands over, in the order of the bytes.
class KissSink {
 public:
  virtual ~KissSink() = default;
  // A data frame from TNC port `port` (0-15); `data` is the frame without its command byte.
  virtual void DataFrame(int port, std::string_view data) = 0;
  virtual void Dropped(KissDrop why) = 0;
};

// Cuts the bytes of one connection into KISS frames. The bytes may come cut anywhere and many
// frames at once: the partial frame is kept across Feed calls, never more than kMaxKissFrame
// bytes of it.
class KissDeframer {
 public:
  static constexpr char kFend = '\xC0';
  static constexpr char kFesc = '\xDB';
  static constexpr char kTfend = '\xDC';
  static constexpr char kTfesc = '\xDD';

  // Takes the next bytes of the connection and reports each frame they complete to `sink`.
  void Feed(std::string_view bytes, KissSink& sink);
  // Ends a connection: a partial frame is reported as kCutOff, and the next bytes fed are a
  // new connection's, dropped up to their first FEND.
  void Reset(KissSink& sink);
  // The bytes of the partial frame held now.
  [[nodiscard]] std::size_t Held() const { return frame_.size(); }

 private:
  void EndFrame(KissSink& sink);

  enum class State { kBeforeFirstFend, kInFrame, kAfterFesc };
  State state_ = State::kBeforeFirstFend;
  std::string frame_;
  bool started_ = false;  // a byte has come since the last FEND (the frame is not empty)
  bool tooLong_ = false;
  bool badEscape_ = false;
  bool droppedAtStart_ = false;
};

}  // namespace vesk
