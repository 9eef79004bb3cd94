#include "live/log_recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/system_error.h"

namespace vesk {
namespace {

// Closes the descriptor when the scope ends, for the paths that fail early.
class FdCloser {
 public:
  explicit FdCloser(int fd) : fd_(fd) {}
  ~FdCloser() {
    if (fd_ >= 0) ::close(fd_);
  }
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;
  // Closes it now; the close's errno, or 0.
  int Close() {
    const int result = ::close(std::exchange(fd_, -1));
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

}  // namespace

std::string UtcTimestamp(std::time_t seconds) {
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(text, n);
}

LogRecorder::LogRecorder(std::string path, Clock clock)
    : path_(std::move(path)), clock_(std::move(clock)) {}

bool LogRecorder::Start(std::string& error) {
  const int created = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (created < 0) {
    error = ErrnoText(errno);
    return false;
  }
  ::close(created);
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = ErrnoText(errno);
    return false;
  }
  FdCloser closer(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    error = ErrnoText(errno);
    return false;
  }
  needsLineEnd_ = false;
  if (info.st_size > 0) {
    char last = 0;
    const ssize_t n = ::pread(fd, &last, 1, info.st_size - 1);
    if (n != 1) {
      error = n < 0 ? ErrnoText(errno) : "the LOG's last byte could not be read";
      return false;
    }
    needsLineEnd_ = last != '\r' && last != '\n';
  }
  return true;
}

bool LogRecorder::Append(std::string_view text, std::string& error) {
  std::string line;
  line.reserve(text.size() + 32);
  if (needsLineEnd_) line += "\r\n";
  line += UtcTimestamp(clock_());
  line += ' ';
  line += text;
  line += "\r\n";

  const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) {
    error = ErrnoText(errno);
    return false;
  }
  FdCloser closer(fd);
  ssize_t n;
  do {
    n = ::write(fd, line.data(), line.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    error = ErrnoText(errno);
    return false;
  }
  if (static_cast<std::size_t>(n) != line.size()) {
    // A short write leaves part of the line; the disk is as good as full.
    error = ErrnoText(ENOSPC);
    return false;
  }
  if (const int closeError = closer.Close(); closeError != 0) {
    error = ErrnoText(closeError);
    return false;
  }
  needsLineEnd_ = false;
  return true;
}

}  // namespace vesk
