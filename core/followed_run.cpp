#include "core/followed_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string_view>
#include <utility>

#include "core/system_error.h"

namespace vesk {
namespace {

// Reads the open log and counts what it read into `offset`; closing it is the owner's business.
class FileSource : public ByteSource {
 public:
  FileSource(int fd, const struct stat& file, std::uint64_t& offset)
      : fd_(fd),
        size_(S_ISREG(file.st_mode) ? static_cast<std::uint64_t>(file.st_size) : 0),
        device_(file.st_dev),
        inode_(file.st_ino),
        offset_(offset) {}

  long Read(char* buffer, std::size_t size, std::string& error) override {
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, size);
      if (n >= 0) {
        offset_ += static_cast<std::uint64_t>(n);
        return static_cast<long>(n);
      }
      if (errno == EINTR) continue;
      error = ErrnoText(errno);
      return -1;
    }
  }
  [[nodiscard]] std::uint64_t Size() const override { return size_; }
  // Side files are compared with the log as files, so a link to the log counts as the log.
  [[nodiscard]] bool Is(const std::string& path) const override {
    struct stat other {};
    return ::stat(path.c_str(), &other) == 0 && other.st_dev == device_ && other.st_ino == inode_;
  }

 private:
  int fd_;
  std::uint64_t size_;
  dev_t device_;
  ino_t inode_;
  std::uint64_t& offset_;
};

// A few bytes of the program's own, read as if they were the log's.
class TextSource : public ByteSource {
 public:
  explicit TextSource(std::string_view text) : text_(text) {}
  long Read(char* buffer, std::size_t size, std::string& /*error*/) override {
    const std::size_t n = std::min(size, text_.size());
    std::copy_n(text_.data(), n, buffer);
    text_.remove_prefix(n);
    return static_cast<long>(n);
  }

 private:
  std::string_view text_;
};

}  // namespace

FollowedRun::~FollowedRun() {
  if (fd_ >= 0) ::close(fd_);
}

RunOutcome FollowedRun::Run(const std::string& path, bool follow) {
  // The log is opened before any side file is started, so a log that cannot be read leaves
  // every file as it was.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    run_.AddProblem({path, "cannot open the log: " + ErrnoText(errno)});
    return run_.Outcome();
  }
  struct stat log {};
  if (::fstat(fd, &log) != 0 || S_ISDIR(log.st_mode)) {
    run_.AddProblem(
        {path, "cannot open the log: " + ErrnoText(S_ISDIR(log.st_mode) ? EISDIR : errno)});
    ::close(fd);
    return run_.Outcome();
  }
  device_ = log.st_dev;
  inode_ = log.st_ino;
  tlmSwitch_ = session_.WriteTLMFile;
  rawSwitch_ = session_.WriteRawFile;
  FileSource source(fd, log, offset_);
  run_.Start(path, source);
  readToEnd_ = run_.ReadLog(source);
  if (readToEnd_ && follow) {
    // The log stays open; its last line may still be being written and waits for its end mark.
    fd_ = fd;
    state_ = State::kFollowing;
    return run_.Finish();
  }
  if (readToEnd_) {
    endedOnLineEnd_ = !run_.HoldsLine();
    run_.EndLastLine(true);
  }
  ::close(fd);
  return run_.Finish();
}

std::string FollowedRun::Resume() {
  if (Following()) return {};
  if (!readToEnd_) return "its run did not read it to the end";
  if (!endedOnLineEnd_) return "its last line had no line end and was decoded as it stood";
  if (session_.WriteTLMFile != tlmSwitch_ || session_.WriteRawFile != rawSwitch_) {
    return "a side-file switch has changed since its run";
  }
  const int fd = ::open(run_.Path().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "cannot open the log: " + ErrnoText(errno);
  struct stat log {};
  std::string why;
  if (::fstat(fd, &log) != 0) {
    why = "cannot look at the log: " + ErrnoText(errno);
  } else if (log.st_dev != device_ || log.st_ino != inode_) {
    why = "another file has taken the log's name";
  } else if (static_cast<std::uint64_t>(log.st_size) < offset_) {
    why = "the log became shorter";
  } else if (::lseek(fd, static_cast<off_t>(offset_), SEEK_SET) < 0) {
    why = "cannot look at the log: " + ErrnoText(errno);
  }
  if (!why.empty()) {
    ::close(fd);
    return why;
  }
  fd_ = fd;
  state_ = State::kFollowing;
  endReason_.clear();
  return {};
}

FollowedRun::Appended FollowedRun::Look() {
  if (!Following()) return {};
  return Ended(Gather([this] { return ReadOn(); }));
}

FollowedRun::Appended FollowedRun::FollowNewFile(std::uint64_t device, std::uint64_t inode) {
  if (!Following()) return {};
  return Ended(Gather([this, device, inode] { return MoveOn(device, inode); }));
}

FollowedRun::Appended FollowedRun::Ended(Appended appended) {
  if (!appended.ended.empty()) {
    state_ = State::kEnded;
    endReason_ = appended.ended;
  }
  return appended;
}

FollowedRun::Appended FollowedRun::Stop(bool decodeHeldLine) {
  if (!Following()) return {};
  state_ = State::kNotFollowing;
  return Gather([this, decodeHeldLine] {
    Close(decodeHeldLine);
    return std::string();
  });
}

FollowedRun::Appended FollowedRun::Gather(const std::function<std::string()>& step) {
  const std::size_t problemsBefore = Outcome().problems.size();
  const std::uint64_t linesBefore = run_.Lines();
  Appended appended;
  appended.ended = step();
  appended.lines = static_cast<std::size_t>(run_.Lines() - linesBefore);
  appended.problems.assign(Outcome().problems.begin() + static_cast<std::ptrdiff_t>(problemsBefore),
                           Outcome().problems.end());
  run_.CountFrames();
  return appended;
}

std::string FollowedRun::ReadOn() {
  struct stat now {};
  if (::fstat(fd_, &now) != 0) {
    const std::string reason = "cannot look at the log: " + ErrnoText(errno);
    Close(false);
    return reason;
  }
  if (static_cast<std::uint64_t>(now.st_size) < offset_) {
    Close(false);
    return "the log became shorter";
  }
  FileSource source(fd_, now, offset_);
  if (const std::optional<std::string> error = run_.ReadAppended(source)) {
    Close(false);
    return *error;
  }
  // After a rotation the old file is complete: what was still in it has just been read. A
  // path that names no file at all may be between the two steps of a rotation (the old log
  // renamed, the new one not yet created): the old file is followed on until it does.
  struct stat named {};
  if (::stat(run_.Path().c_str(), &named) != 0) {
    state_ = errno == ENOENT || errno == ENOTDIR ? State::kNameGone : State::kFollowing;
  } else if (named.st_dev != device_ || named.st_ino != inode_) {
    Close(true);
    return "another file has taken the log's name";
  } else {
    state_ = State::kFollowing;
  }
  return {};
}

std::string FollowedRun::MoveOn(std::uint64_t device, std::uint64_t inode) {
  struct stat old {};
  if (::fstat(fd_, &old) != 0) {
    const std::string reason = "cannot look at the log: " + ErrnoText(errno);
    Close(false);
    return reason;
  }
  FileSource rest(fd_, old, offset_);
  if (const std::optional<std::string> error = run_.ReadAppended(rest)) {
    Close(false);
    return *error;
  }
  const int fd = ::open(run_.Path().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const std::string reason = "cannot open the log: " + ErrnoText(errno);
    Close(true);
    return reason;
  }
  struct stat log {};
  if (::fstat(fd, &log) != 0 || log.st_dev != device || log.st_ino != inode) {
    ::close(fd);
    Close(true);
    return "another file has taken the log's name";
  }
  // A half line left in the old file ends there: the new file starts with a line of its own.
  if (run_.HoldsLine()) {
    TextSource lineEnd("\r\n");
    static_cast<void>(run_.ReadAppended(lineEnd));
  }
  ::close(fd_);
  fd_ = fd;
  device_ = log.st_dev;
  inode_ = log.st_ino;
  offset_ = 0;
  FileSource source(fd_, log, offset_);
  if (const std::optional<std::string> error = run_.ReadAppended(source)) {
    Close(false);
    return *error;
  }
  state_ = State::kFollowing;
  return {};
}

void FollowedRun::Close(bool decodeHeldLine) {
  endedOnLineEnd_ = !run_.HoldsLine();
  run_.EndLastLine(decodeHeldLine);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace vesk
