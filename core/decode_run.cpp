#include "core/decode_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "core/system_error.h"

namespace vesk {
namespace {

class FileSource : public ByteSource {
 public:
  explicit FileSource(int fd) : fd_(fd) {}
  ~FileSource() override { ::close(fd_); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  long Read(char* buffer, std::size_t size, std::string& error) override {
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, size);
      if (n >= 0) return static_cast<long>(n);
      if (errno == EINTR) continue;
      error = ErrnoText(errno);
      return -1;
    }
  }

 private:
  int fd_;
};

// The first "VESK" in [p, end), or `end`. memchr on its first letter is much faster here than
// the C library's memmem.
const char* FindTag(const char* p, const char* end) {
  while (end - p >= 4) {
    const void* v = std::memchr(p, 'V', static_cast<std::size_t>(end - p - 3));
    if (v == nullptr) break;
    p = static_cast<const char*>(v);
    if (p[1] == 'E' && p[2] == 'S' && p[3] == 'K') return p;
    ++p;
  }
  return end;
}

// Cuts the log's bytes into lines. The first line end of the log decides how it reads: after a
// CR first, CR LF or CR alone ends a line and a lone LF is text; after an LF first, an LF ends
// a line too (CR LF still counts once). The end marks are not part of the line.
class LineSplitter {
 public:
  // Calls `emit(line, tagged)` for every line completed by `bytes`; `tagged` is IsTagged(line),
  // found with one search over the whole chunk rather than one per line, since most lines of
  // a log are not tagged.
  template <typename Emit>
  void Feed(std::string_view bytes, Emit&& emit) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    if (afterCr_ && p < end) {
      // The LF of a CR LF that the previous read cut apart.
      if (*p == '\n') ++p;
      afterCr_ = false;
    }
    // The next CR and LF at or after `p`, each searched once per chunk with memchr, so that
    // a log that never holds one of them is not scanned again for every line.
    const char* nextCr = nullptr;
    const char* nextLf = mode_ == Mode::kCr ? end : nullptr;
    auto next = [&](const char*& cached, char c) {
      if (cached == nullptr || (cached < p && cached != end)) {
        const void* found = std::memchr(p, c, static_cast<std::size_t>(end - p));
        cached = found ? static_cast<const char*>(found) : end;
      }
      return cached;
    };
    const char* nextTag = nullptr;
    auto nextTagged = [&] {
      if (nextTag == nullptr || (nextTag < p && nextTag != end)) {
        nextTag = FindTag(p, end);
      }
      return nextTag;
    };
    while (p < end) {
      const char* const lineEnd = std::min(next(nextCr, '\r'), next(nextLf, '\n'));
      if (lineEnd == end) {
        pending_.append(p, end);
        hasPending_ = true;
        return;
      }
      if (mode_ == Mode::kUnknown) {
        mode_ = *lineEnd == '\r' ? Mode::kCr : Mode::kLf;
        if (mode_ == Mode::kCr) nextLf = end;  // a lone LF is part of the line's text
      }
      // "VESK" holds no line end, so a match that starts inside the line lies inside it.
      Complete(std::string_view(p, static_cast<std::size_t>(lineEnd - p)), nextTagged() < lineEnd,
               emit);
      p = lineEnd + 1;
      if (*lineEnd == '\r') {
        if (p == end) {
          afterCr_ = true;
        } else if (*p == '\n') {
          ++p;
        }
      }
    }
  }

  // The last line, which needs no end mark.
  template <typename Emit>
  void Finish(Emit&& emit) {
    if (hasPending_) Complete({}, false, emit);
  }

 private:
  enum class Mode { kUnknown, kCr, kLf };

  // A line that began in an earlier chunk is searched for the tag whole.
  template <typename Emit>
  void Complete(std::string_view tail, bool tailTagged, Emit&& emit) {
    if (hasPending_) {
      pending_.append(tail);
      emit(std::string_view(pending_), IsTagged(pending_));
      pending_.clear();
      hasPending_ = false;
    } else {
      emit(tail, tailTagged);
    }
  }

  Mode mode_ = Mode::kUnknown;
  bool afterCr_ = false;
  bool hasPending_ = false;
  std::string pending_;
};

// One side file during a run: whether it takes writes.
struct SideFileState {
  SideFile kind;
  bool active = false;
};

}  // namespace

RunOutcome DecodeLog(DecoderSession& session, ByteSource& source, const std::string& path,
                     RunObserver& observer, SideFileWriter& files,
                     const std::function<bool(const std::string&)>& isTheLog) {
  RunOutcome outcome;
  outcome.ran = true;

  SideFileState tlm{SideFile::kTlm};
  SideFileState raw{SideFile::kRaw};
  auto start = [&](SideFileState& file, bool switchOn) {
    if (!switchOn) return;
    const std::string sidePath = files.PathFor(file.kind, path);
    if (isTheLog && isTheLog(sidePath)) {
      outcome.problems.push_back(
          {sidePath, "is the log itself; it is left as it is and not written in this run"});
      return;
    }
    std::string error;
    if (files.Start(file.kind, path, error)) {
      file.active = true;
    } else {
      outcome.problems.push_back({sidePath, error});
    }
  };
  start(tlm, session.WriteTLMFile);
  start(raw, session.WriteRawFile);

  // An append that fails stops that file's writes for the rest of the run; the decoding goes
  // on, and the outcome tells which file failed and why.
  auto append = [&](SideFileState& file, bool switchOn, auto&& write) {
    if (!file.active || !switchOn) return;
    std::string error;
    if (!write(error)) {
      file.active = false;
      outcome.problems.push_back({files.Path(file.kind), error});
    }
  };

  session.frameList.Clear();
  observer.RunStarted();

  std::uint64_t lineNumber = 0;
  TelemetryReport report;
  auto handleLine = [&](std::string_view line, bool tagged) {
    ++lineNumber;
    if (!tagged) return;
    ++outcome.taggedLines;
    observer.TaggedLine(line);
    ReportError why{};
    if (const FrameRecord* frame = DecodeReportInto(session, line, report, &why)) {
      observer.FrameAdded(report, *frame, lineNumber);
      append(tlm, session.WriteTLMFile,
             [&](std::string& error) { return files.AppendTlmBlock(report, error); });
    } else if (why != ReportError::kNoLabel) {
      ++outcome.reportsNotDecoded;
      observer.ReportNotDecoded(lineNumber, why);
    }
    append(raw, session.WriteRawFile,
           [&](std::string& error) { return files.AppendRawLine(line, error); });
  };

  LineSplitter splitter;
  // Small enough that the bytes the kernel copies in are still in the cache when the lines are
  // cut: a megabyte-sized buffer made the whole run a third slower.
  constexpr std::size_t kChunk = 1 << 16;
  const auto buffer = std::make_unique<char[]>(kChunk);
  for (;;) {
    std::string error;
    const long n = source.Read(buffer.get(), kChunk, error);
    if (n < 0) {
      // The incomplete line at the point of the error is not decoded: it may be torn.
      outcome.problems.push_back(
          {path, "read error after line " + std::to_string(lineNumber) + ": " + error +
                     "; the run ended there and kept the frames decoded so far"});
      break;
    }
    if (n == 0) {
      splitter.Finish(handleLine);
      break;
    }
    splitter.Feed(std::string_view(buffer.get(), static_cast<std::size_t>(n)), handleLine);
  }

  outcome.frameCount = session.frameList.Count();
  observer.RunFinished(outcome.frameCount);
  return outcome;
}

RunOutcome DecodeLogFile(DecoderSession& session, const std::string& path, RunObserver& observer,
                         SideFileWriter& files) {
  // The log is opened before any side file is started, so a log that cannot be read leaves
  // every file as it was.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    RunOutcome outcome;
    outcome.problems.push_back({path, "cannot open the log: " + ErrnoText(errno)});
    return outcome;
  }
  FileSource source(fd);
  struct stat log {};
  if (::fstat(fd, &log) != 0 || S_ISDIR(log.st_mode)) {
    RunOutcome outcome;
    outcome.problems.push_back(
        {path, "cannot open the log: " + ErrnoText(S_ISDIR(log.st_mode) ? EISDIR : errno)});
    return outcome;
  }
  // Side files are compared with the log as files, so a link to the log counts as the log.
  auto isTheLog = [&log](const std::string& sidePath) {
    struct stat side {};
    return ::stat(sidePath.c_str(), &side) == 0 && side.st_dev == log.st_dev &&
           side.st_ino == log.st_ino;
  };
  return DecodeLog(session, source, path, observer, files, isTheLog);
}

}  // namespace vesk
