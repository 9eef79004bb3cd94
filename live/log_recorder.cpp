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

// Never blocks in open() (a FIFO put in the LOG's place would) and never takes a terminal.
constexpr int kOpenFlags = O_RDWR | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

const char* const kAnotherFile = "another file has taken the log's name";

// The reason a path that names something cannot be the LOG, or empty.
std::string NotALog(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return ErrnoText(EISDIR);
  return S_ISREG(info.st_mode) ? std::string() : "not a regular file";
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string UtcTimestamp(std::time_t seconds) {
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(text, n);
}

std::optional<std::string> LogWriteProblem(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) return ErrnoText(errno);
    if (::access(FolderOf(path).c_str(), W_OK | X_OK) != 0) return ErrnoText(errno);
    return std::nullopt;
  }
  if (std::string why = NotALog(info); !why.empty()) return why;
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return ErrnoText(errno);
  ::close(fd);
  return std::nullopt;
}

LogRecorder::LogRecorder(std::string path, Clock clock, Write write)
    : path_(std::move(path)), clock_(std::move(clock)), write_(std::move(write)) {
  if (!write_)
    write_ = [](int fd, const void* bytes, std::size_t size) { return ::write(fd, bytes, size); };
}

bool LogRecorder::Start(std::string& error) {
  // Looked at before it is opened: opening a FIFO or a device has effects of its own.
  struct stat info {};
  if (::stat(path_.c_str(), &info) == 0) {
    if (error = NotALog(info); !error.empty()) return false;
  }
  struct stat named {};
  throughLink_ = ::lstat(path_.c_str(), &named) == 0 && S_ISLNK(named.st_mode);
  const int fd = ::open(path_.c_str(), kOpenFlags | O_CREAT, 0666);
  if (fd < 0) {
    error = ErrnoText(errno);
    return false;
  }
  FdCloser closer(fd);
  if (::fstat(fd, &info) != 0) {
    error = ErrnoText(errno);
    return false;
  }
  if (error = NotALog(info); !error.empty()) return false;
  device_ = info.st_dev;
  inode_ = info.st_ino;
  size_ = static_cast<std::uint64_t>(info.st_size);
  return true;
}

int LogRecorder::OpenStarted(bool& missing, std::string& error) const {
  // A LOG given as a link is written through it; one that became a link is not followed.
  const int fd = ::open(path_.c_str(), kOpenFlags | (throughLink_ ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    missing = errno == ENOENT;
    error =
        errno == ELOOP && !throughLink_ ? "the log's name has been made a link" : ErrnoText(errno);
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    error = ErrnoText(errno);
  } else if (info.st_dev != device_ || info.st_ino != inode_ || !S_ISREG(info.st_mode)) {
    // The type too: a removed file's inode number may be given to the next file made.
    error = kAnotherFile;
  } else if (static_cast<std::uint64_t>(info.st_size) < size_) {
    error = "the log became shorter";
  } else {
    return fd;
  }
  ::close(fd);
  return -1;
}

int LogRecorder::CreateAgain(std::string& error) {
  // Exclusive and not through a link: a file that appears meanwhile is another program's.
  const int fd = ::open(path_.c_str(), kOpenFlags | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
  if (fd < 0) {
    error = errno == EEXIST ? std::string(kAnotherFile) : ErrnoText(errno);
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    error = ErrnoText(errno);
    ::close(fd);
    return -1;
  }
  throughLink_ = false;
  device_ = info.st_dev;
  inode_ = info.st_ino;
  size_ = 0;
  return fd;
}

LogRecorder::Result LogRecorder::Append(std::string_view text, std::string& error) {
  Result result = Result::kWritten;
  bool missing = false;
  int fd = OpenStarted(missing, error);
  if (fd < 0 && missing) {
    fd = CreateAgain(error);
    result = Result::kWrittenToNewLog;
  }
  if (fd < 0) return Result::kNotWritten;
  FdCloser closer(fd);

  std::string line;
  line.reserve(text.size() + 32);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    error = ErrnoText(errno);
    return Result::kNotWritten;
  }
  if (info.st_size > 0) {
    char last = 0;
    const ssize_t n = ::pread(fd, &last, 1, info.st_size - 1);
    if (n != 1) {
      error = n < 0 ? ErrnoText(errno) : "the log's last byte could not be read";
      return Result::kNotWritten;
    }
    if (last != '\r' && last != '\n') line += "\r\n";
  }
  line += UtcTimestamp(clock_());
  line += ' ';
  line += text;
  line += "\r\n";
  if (!WriteWhole(fd, line, error)) return Result::kNotWritten;
  if (const int closeError = closer.Close(); closeError != 0) {
    error = ErrnoText(closeError);
    return Result::kNotWritten;
  }
  return result;
}

bool LogRecorder::WriteWhole(int fd, std::string_view line, std::string& error) {
  ssize_t n;
  do {
    n = write_(fd, line.data(), line.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    error = ErrnoText(errno);
    return false;
  }
  // Appending leaves the offset at the end of what was just written.
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  if (static_cast<std::size_t>(n) == line.size()) {
    if (end >= 0) size_ = static_cast<std::uint64_t>(end);
    return true;
  }
  // A short write: the disk is as good as full. The part written is cut off again, but only
  // while the file still ends with it, so that another program's append is never cut.
  error = ErrnoText(ENOSPC);
  struct stat info {};
  if (end < 0 || ::fstat(fd, &info) != 0) {
    error += "; part of the line stays in the log: " + ErrnoText(errno);
  } else if (info.st_size != end) {
    error += "; part of the line stays in the log, which another program has written to";
  } else if (::ftruncate(fd, end - n) != 0) {
    error += "; part of the line stays in the log: " + ErrnoText(errno);
  }
  return false;
}

}  // namespace vesk
