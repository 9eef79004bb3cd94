#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

// Accepts seconds since the epoch; returns the UTC time in ISO 8601 to the second,
// "2026-12-24T09:47:12Z".
[[nodiscard]] std::string UtcTimestamp(std::time_t seconds);

// Why the LOG at `path` cannot be listened into, or nothing when it can: a LOG that exists must
// be a regular file that can be opened for writing ("not a regular file", "Is a directory", the
// system's reason), a missing one needs a folder that can be written. Opens nothing that is not
// a regular file and changes nothing.
[[nodiscard]] std::optional<std::string> LogWriteProblem(const std::string& path);

// Writes the packets heard into the LOG, one line each: "TIME TEXT" and CR LF. Each line is
// written whole with one write() and the file is closed after it, so that a reader never sees
// half a line and a kill never leaves one. Only the LOG that Start opened is written to. Errors
// carry the system's reason; the caller names the file.
class LogRecorder {
 public:
  using Clock = std::function<std::time_t()>;
  // The write(2) the recorder calls, so that a test can make one come out short.
  using Write = std::function<ssize_t(int fd, const void* bytes, std::size_t size)>;

  explicit LogRecorder(
      std::string path, Clock clock = [] { return std::time(nullptr); }, Write write = {});

  // Creates the LOG when it is missing and takes note of the file, which must be a regular file
  // (nothing else is opened, so a FIFO cannot hang it: "not a regular file"). False with `error`
  // set when the LOG cannot be created or opened.
  bool Start(std::string& error);

  enum class Result {
    kWritten,
    // The LOG's name named no file (it was moved or removed): a new LOG was created there, and
    // the line is its first. The old file keeps what was written to it.
    kWrittenToNewLog,
    // Nothing of the line is in the LOG; `error` says why.
    kNotWritten,
  };
  // Appends one line for `text`, which must hold no CR or LF, stamped with the clock's time
  // now; when the LOG does not end with a CR or LF (another program's half line), the line
  // starts with CR LF, so that it is never joined to that one. Nothing is written unless the
  // file under the LOG's name is still the one started with (not another file, not a link to
  // one, not shorter than what was written), or none is there and a new one can be created
  // without following a link. A write that comes out short (a full disk) is cut back to the
  // size before it, unless another program has appended meanwhile.
  Result Append(std::string_view text, std::string& error);

  [[nodiscard]] const std::string& Path() const { return path_; }
  // The LOG written now, as a file: its device and inode.
  [[nodiscard]] std::uint64_t Device() const { return device_; }
  [[nodiscard]] std::uint64_t Inode() const { return inode_; }

 private:
  // The LOG opened for one line, or -1 with `error` set; `missing` when its name names no file.
  int OpenStarted(bool& missing, std::string& error) const;
  int CreateAgain(std::string& error);
  // Writes `line` to the open LOG whole, or leaves nothing of it there.
  bool WriteWhole(int fd, std::string_view line, std::string& error);

  std::string path_;
  Clock clock_;
  Write write_;
  bool throughLink_ = false;  // the LOG's name was a link when listening started
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
  std::uint64_t size_ = 0;  // the LOG's size after the latest line written, or at the start
};

}  // namespace vesk
