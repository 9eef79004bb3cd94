#include "core/decode_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "core/line_splitter.h"
#include "core/system_error.h"

namespace vesk {
namespace {

// Reads an open log; closing it is the owner's business.
class FileSource : public ByteSource {
 public:
  FileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

  long Read(char* buffer, std::size_t size, std::string& error) override {
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, size);
      if (n >= 0) return static_cast<long>(n);
      if (errno == EINTR) continue;
      error = ErrnoText(errno);
      return -1;
    }
  }
  [[nodiscard]] std::uint64_t Size() const override { return size_; }

 private:
  int fd_;
  std::uint64_t size_;
};

// Small enough that the bytes the kernel copies in are still in the cache when the lines are
// cut: a megabyte-sized buffer made the whole run a third slower.
constexpr std::size_t kChunk = 1 << 16;

}  // namespace

// The steps every line of a run goes through, and the state they keep from one line to the
// next: the line ends seen so far, the line count, the side files that take writes.
class DecodeRun::LineHandler {
 public:
  LineHandler(DecoderSession& session, RunObserver& observer, SideFileWriter& files,
              RunOutcome& outcome)
      : session_(session), observer_(observer), files_(files), outcome_(outcome) {}

  // Starts the side files whose switch is on, leaving out any that is the log itself.
  void StartSideFiles(const std::string& path,
                      const std::function<bool(const std::string&)>& isTheLog) {
    auto start = [&](SideFile kind, bool switchOn) {
      if (!switchOn) return false;
      const std::string sidePath = files_.PathFor(kind, path);
      if (isTheLog && isTheLog(sidePath)) {
        outcome_.problems.push_back(
            {sidePath, "is the log itself; it is left as it is and not written in this run"});
        return false;
      }
      std::string error;
      if (files_.Start(kind, path, error)) return true;
      outcome_.problems.push_back({sidePath, error});
      return false;
    };
    tlmActive_ = start(SideFile::kTlm, session_.WriteTLMFile);
    rawActive_ = start(SideFile::kRaw, session_.WriteRawFile);
  }

  void Feed(std::string_view bytes) {
    splitter_.Feed(bytes, [this](std::string_view line) { Handle(line); });
  }
  void Finish() {
    splitter_.Finish([this](std::string_view line) { Handle(line); });
  }
  void DropPending() { splitter_.DropPending(); }
  [[nodiscard]] bool HoldsLine() const { return splitter_.HoldsLine(); }

  [[nodiscard]] std::uint64_t LineNumber() const { return splitter_.Lines(); }
  RunOutcome& Outcome() { return outcome_; }

 private:
  // A tagged line; the splitter only counts the others.
  void Handle(std::string_view line) {
    const std::uint64_t lineNumber = splitter_.Lines();
    ++outcome_.taggedLines;
    observer_.TaggedLine(line);
    ReportError why{};
    // A line from another station is a tagged line without a report: echoed and copied, but
    // never decoded into the store.
    if (session_.sourceCall && !FromSource(*session_.sourceCall, line)) {
      ++outcome_.otherStations;
    } else if (const FrameRecord* frame = DecodeReportInto(session_, line, report_, &why)) {
      observer_.FrameAdded(report_, *frame, lineNumber);
      Append(SideFile::kTlm, tlmActive_, session_.WriteTLMFile,
             [&](std::string& error) { return files_.AppendTlmBlock(report_, error); });
    } else if (why != ReportError::kNoLabel) {
      ++outcome_.reportsNotDecoded;
      observer_.ReportNotDecoded(lineNumber, why);
    }
    Append(SideFile::kRaw, rawActive_, session_.WriteRawFile,
           [&](std::string& error) { return files_.AppendRawLine(line, error); });
  }

  // An append that fails stops that file's writes for the rest of the run; the decoding goes
  // on, and the outcome tells which file failed and why. The switch is read afresh each time,
  // and only a file started by this run is written.
  template <typename Write>
  void Append(SideFile kind, bool& active, bool switchOn, Write&& write) {
    if (!active || !switchOn) return;
    std::string error;
    if (!write(error)) {
      active = false;
      outcome_.problems.push_back({files_.Path(kind), error});
    }
  }

  DecoderSession& session_;
  RunObserver& observer_;
  SideFileWriter& files_;
  RunOutcome& outcome_;
  LineSplitter splitter_;
  TelemetryReport report_;
  bool tlmActive_ = false;
  bool rawActive_ = false;
};

DecodeRun::DecodeRun(DecoderSession& session, RunObserver& observer, SideFileWriter& files)
    : session_(session), observer_(observer), files_(files) {}

DecodeRun::~DecodeRun() {
  if (fd_ >= 0) ::close(fd_);
}

void DecodeRun::Start(const std::string& path,
                      const std::function<bool(const std::string&)>& isTheLog) {
  outcome_.ran = true;
  path_ = path;
  tlmSwitch_ = session_.WriteTLMFile;
  rawSwitch_ = session_.WriteRawFile;
  lines_ = std::make_unique<LineHandler>(session_, observer_, files_, outcome_);
  lines_->StartSideFiles(path, isTheLog);
  session_.frameList.Clear();
  observer_.RunStarted();
}

std::optional<std::string> DecodeRun::ReadToEnd(ByteSource& source, bool progress) {
  // One buffer for the run, and for every look at a followed log.
  if (!buffer_) buffer_ = std::make_unique<char[]>(kChunk);
  for (;;) {
    std::string error;
    const long n = source.Read(buffer_.get(), kChunk, error);
    if (n < 0)
      return "read error after line " + std::to_string(lines_->LineNumber()) + ": " + error;
    if (n == 0) return std::nullopt;
    lines_->Feed(std::string_view(buffer_.get(), static_cast<std::size_t>(n)));
    offset_ += static_cast<std::uint64_t>(n);
    if (!progress) continue;
    observer_.ReadProgress(offset_, source.Size());
    if (observer_.StopReading()) {
      stopped_ = true;
      lines_->DropPending();
      return std::nullopt;
    }
  }
}

RunOutcome DecodeRun::Finish() {
  outcome_.frameCount = session_.frameList.Count();
  observer_.RunFinished(outcome_.frameCount);
  return outcome_;
}

// The incomplete line at the point of a read error is not decoded: it may be torn.
RunOutcome DecodeRun::Run(ByteSource& source, const std::string& path,
                          const std::function<bool(const std::string&)>& isTheLog) {
  Start(path, isTheLog);
  if (const std::optional<std::string> error = ReadToEnd(source, true)) {
    outcome_.problems.push_back(
        {path, *error + "; the run ended there and kept the frames decoded so far"});
  } else {
    lines_->Finish();
  }
  return Finish();
}

RunOutcome DecodeRun::Run(const std::string& path, bool follow) {
  // The log is opened before any side file is started, so a log that cannot be read leaves
  // every file as it was.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    outcome_.problems.push_back({path, "cannot open the log: " + ErrnoText(errno)});
    return outcome_;
  }
  struct stat log {};
  if (::fstat(fd, &log) != 0 || S_ISDIR(log.st_mode)) {
    outcome_.problems.push_back(
        {path, "cannot open the log: " + ErrnoText(S_ISDIR(log.st_mode) ? EISDIR : errno)});
    ::close(fd);
    return outcome_;
  }
  // Side files are compared with the log as files, so a link to the log counts as the log.
  Start(path, [&log](const std::string& sidePath) {
    struct stat side {};
    return ::stat(sidePath.c_str(), &side) == 0 && side.st_dev == log.st_dev &&
           side.st_ino == log.st_ino;
  });
  FileSource source(fd, S_ISREG(log.st_mode) ? static_cast<std::uint64_t>(log.st_size) : 0);
  const std::optional<std::string> error = ReadToEnd(source, true);
  if (error) {
    outcome_.problems.push_back(
        {path, *error + "; the run ended there and kept the frames decoded so far"});
  }
  device_ = log.st_dev;
  inode_ = log.st_ino;
  readToEnd_ = !error && !stopped_;
  if (readToEnd_ && follow) {
    // The log stays open; its last line may still be being written and waits for its end mark.
    fd_ = fd;
    return Finish();
  }
  if (!error) {
    endedOnLineEnd_ = !lines_->HoldsLine();
    lines_->Finish();
  }
  ::close(fd);
  return Finish();
}

DecodeRun::Appended DecodeRun::Look(const std::function<std::string()>& read) {
  Appended result;
  if (!Following()) return result;
  nameGone_ = false;
  const std::size_t problemsBefore = outcome_.problems.size();
  const std::uint64_t linesBefore = lines_->LineNumber();
  result.ended = read();
  result.lines = static_cast<std::size_t>(lines_->LineNumber() - linesBefore);
  result.problems.assign(outcome_.problems.begin() + static_cast<std::ptrdiff_t>(problemsBefore),
                         outcome_.problems.end());
  outcome_.frameCount = session_.frameList.Count();
  result.nameGone = nameGone_ && Following();
  return result;
}

DecodeRun::Appended DecodeRun::ReadAppended() {
  return Look([this]() -> std::string {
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
    FileSource source(fd_, 0);
    if (const std::optional<std::string> error = ReadToEnd(source, false)) {
      Close(false);
      return *error;
    }
    // After a rotation the old file is complete: what was still in it has just been read. A
    // path that names no file at all may be between the two steps of a rotation (the old log
    // renamed, the new one not yet created): the old file is followed on until it does.
    struct stat named {};
    if (::stat(path_.c_str(), &named) != 0) {
      nameGone_ = errno == ENOENT || errno == ENOTDIR;
    } else if (named.st_dev != device_ || named.st_ino != inode_) {
      Close(true);
      return "another file has taken the log's name";
    }
    return {};
  });
}

DecodeRun::Appended DecodeRun::FollowNewFile(std::uint64_t device, std::uint64_t inode) {
  return Look([this, device, inode]() -> std::string {
    FileSource old(fd_, 0);
    if (const std::optional<std::string> error = ReadToEnd(old, false)) {
      Close(false);
      return *error;
    }
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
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
    if (lines_->HoldsLine()) lines_->Feed("\r\n");
    ::close(fd_);
    fd_ = fd;
    device_ = log.st_dev;
    inode_ = log.st_ino;
    offset_ = 0;
    FileSource source(fd_, 0);
    if (const std::optional<std::string> error = ReadToEnd(source, false)) {
      Close(false);
      return *error;
    }
    return {};
  });
}

std::string DecodeRun::ResumeFollowing() {
  if (Following()) return {};
  if (!readToEnd_) return "its run did not read it to the end";
  if (!endedOnLineEnd_) return "its last line had no line end and was decoded as it stood";
  if (session_.WriteTLMFile != tlmSwitch_ || session_.WriteRawFile != rawSwitch_) {
    return "a side-file switch has changed since its run";
  }
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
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
  return {};
}

DecodeRun::Appended DecodeRun::StopFollowing(bool decodeHeldLine) {
  return Look([this, decodeHeldLine] {
    Close(decodeHeldLine);
    return std::string();
  });
}

void DecodeRun::Close(bool decodeHeldLine) {
  endedOnLineEnd_ = !lines_->HoldsLine();
  if (decodeHeldLine) {
    lines_->Finish();
  } else {
    lines_->DropPending();
  }
  ::close(fd_);
  fd_ = -1;
}

RunOutcome DecodeLog(DecoderSession& session, ByteSource& source, const std::string& path,
                     RunObserver& observer, SideFileWriter& files,
                     const std::function<bool(const std::string&)>& isTheLog) {
  return DecodeRun(session, observer, files).Run(source, path, isTheLog);
}

RunOutcome DecodeLogFile(DecoderSession& session, const std::string& path, RunObserver& observer,
                         SideFileWriter& files) {
  return DecodeRun(session, observer, files).Run(path, false);
}

}  // namespace vesk
