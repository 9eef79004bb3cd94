#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace vesk {

// Accepts seconds since the epoch; returns the UTC time in ISO 8601 to the second,
// "2026-12-24T09:47:12Z".
[[nodiscard]] std::string UtcTimestamp(std::time_t seconds);

// Writes the packets heard into the LOG, one line each: "TIME TEXT" and CR LF. Each line is
// written whole with one write() and the file is closed after it, so that a reader never sees
// half a line and a kill never leaves one. Errors carry the system's reason; the caller names
// the file.
class LogRecorder {
 public:
  using Clock = std::function<std::time_t()>;

  explicit LogRecorder(
      std::string path, Clock clock = [] { return std::time(nullptr); });

  // Creates the LOG when it is missing and looks at its last byte: when the LOG does not end
  // with a CR or LF, the first line appended is preceded by CR LF, so that a torn last line
  // stays a line of its own. False with `error` set when the LOG cannot be created or read.
  bool Start(std::string& error);
  // Appends one line for `text`, which must hold no CR or LF, stamped with the clock's time
  // now. The LOG is opened for appending without creating it: false with `error` set when it
  // has been removed or cannot be written.
  bool Append(std::string_view text, std::string& error);

  [[nodiscard]] const std::string& Path() const { return path_; }

 private:
  std::string path_;
  Clock clock_;
  bool needsLineEnd_ = false;
};

}  // namespace vesk
