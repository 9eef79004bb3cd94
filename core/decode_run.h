#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/frame_store.h"
#include "core/line_decoder.h"
#include "core/session.h"

namespace vesk {

// What a decode run tells the user interface, in this order: RunStarted once, then for every
// tagged line TaggedLine and, when the line gave a frame, FrameAdded; RunFinished at the end.
// A run that follows its log goes on with TaggedLine and FrameAdded for every line appended
// later. The further hooks carry details that the batch tool and the window's progress report;
// line numbers count from 1.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void RunStarted() {}
  virtual void TaggedLine(std::string_view /*line*/) {}
  // `report` as parsed, `frame` the slot it was stored in, `lineNumber` the line it stood in.
  virtual void FrameAdded(const TelemetryReport& /*report*/, const FrameRecord& /*frame*/,
                          std::uint64_t /*lineNumber*/) {}
  virtual void RunFinished(std::size_t /*frameCount*/) {}
  // A tagged line that holds "T#" but gave no frame.
  virtual void ReportNotDecoded(std::uint64_t /*lineNumber*/, ReportError /*why*/) {}
  // After each piece the run has read up to its first end of the log: the bytes read so far
  // and the log's size when the run started (0 when unknown).
  virtual void ReadProgress(std::uint64_t /*bytesRead*/, std::uint64_t /*logSize*/) {}
  // Asked after each ReadProgress: true ends the run there, after the complete lines of the
  // piece just read (an unfinished last line is dropped); such a run does not follow its log.
  [[nodiscard]] virtual bool StopReading() { return false; }
};

enum class SideFile { kTlm, kRaw };

// The side files as the run uses them; report/ writes the real ones. Each call opens, writes
// and closes its file. A failing call returns false and sets `error` to the reason.
class SideFileWriter {
 public:
  virtual ~SideFileWriter() = default;
  // The side file's path for the log at `logPath`.
  [[nodiscard]] virtual std::string PathFor(SideFile kind, std::string_view logPath) const = 0;
  // Names the file (TlmPath / RawPath), creates or empties it, writes its header.
  virtual bool Start(SideFile kind, std::string_view logPath, std::string& error) = 0;
  // The path the latest Start named, which the appends write to.
  [[nodiscard]] virtual const std::string& Path(SideFile kind) const = 0;
  virtual bool AppendTlmBlock(const TelemetryReport& report, std::string& error) = 0;
  virtual bool AppendRawLine(std::string_view line, std::string& error) = 0;
};

// Something the user must be told about a run: the file it concerns and why.
struct RunProblem {
  std::string path;
  std::string reason;
};

struct RunOutcome {
  bool ran = false;  // false: the log could not be opened, and nothing was created or changed
  std::size_t frameCount = 0;
  std::size_t taggedLines = 0;
  std::size_t reportsNotDecoded = 0;
  std::size_t otherStations = 0;     // tagged lines left undecoded by the session's source call
  std::vector<RunProblem> problems;  // empty for a clean run

  [[nodiscard]] bool Clean() const { return ran && problems.empty(); }
};

// Where a run reads its bytes from; the run reads a log file through it, tests a fake.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` bytes into `buffer`: the count read, 0 at the end, -1 on an error (`error`
  // then holds the reason).
  virtual long Read(char* buffer, std::size_t size, std::string& error) = 0;
  // The number of bytes to expect, for the progress; 0 when unknown.
  [[nodiscard]] virtual std::uint64_t Size() const { return 0; }
};

// One decode run over a log: what DecodeLogFile does, and, when asked to, following the log
// afterwards while the receiver is still writing it. A followed log stays open after
// RunFinished; its last line is held until its end mark arrives, and every line appended later
// goes through the same steps as the lines of the run (tag test, echo, decode, TLM block and
// RAW line as the switches say), so that the side files always hold what a run over the bytes
// so far would write. Nothing is decoded twice or decoded torn.
class DecodeRun {
 public:
  // `session`, `observer` and `files` must outlive the run.
  DecodeRun(DecoderSession& session, RunObserver& observer, SideFileWriter& files);
  ~DecodeRun();
  DecodeRun(const DecodeRun&) = delete;
  DecodeRun& operator=(const DecodeRun&) = delete;

  // The run over the log at `path` (once per object). With `follow`, a log that opened stays
  // open afterwards and a last line without its end mark is held, not decoded.
  RunOutcome Run(const std::string& path, bool follow);
  // The run over a log already opened as `source` (never followed), leaving out the side files
  // for which `isTheLog(sidePath)` says that they are the log itself.
  RunOutcome Run(ByteSource& source, const std::string& path,
                 const std::function<bool(const std::string&)>& isTheLog = {});

  // Whether the run follows its log: from the end of Run on, until following ends.
  [[nodiscard]] bool Following() const { return fd_ >= 0; }

  // What one look at a followed log found.
  struct Appended {
    std::size_t lines = 0;             // lines completed and handled
    std::vector<RunProblem> problems;  // side files that failed since the last look
    std::string ended;                 // why following ended, or empty
    bool nameGone = false;             // the log's path names no file just now
  };
  // Reads what was appended to the followed log since the last look. Following ends when the
  // log has become shorter (its held last line is dropped), when its path now names another
  // file (after the bytes still in the old file have been read; its held last line is then
  // decoded, as the last line of a run), or on a read error. While the path names no file, the
  // old file is followed on.
  Appended ReadAppended();
  // The log goes on in a new file under its path, made by its writer after the old one was
  // moved or removed: reads what is left in the old file, then follows the new one from its
  // start as the rest of this run (the line count goes on, the side files are appended to). A
  // held last line of the old file is ended as a line of its own first. Following ends as in
  // ReadAppended, and when the path does not name the file `device`/`inode` (the new one).
  Appended FollowNewFile(std::uint64_t device, std::uint64_t inode);
  // Ends following and closes the log. With `decodeHeldLine`, a held last line is decoded as
  // the last line of a run without following is; otherwise it is dropped.
  Appended StopFollowing(bool decodeHeldLine);
  // Starts following a log whose run did not follow, from where that run ended. Empty when it
  // follows now; otherwise why it cannot: the run ended early, or its last line had no end mark
  // (it has been decoded as the last line), or a side-file switch has changed since the run, or
  // the path names another file now, or the log has become shorter.
  std::string ResumeFollowing();

  // Everything the run found so far.
  [[nodiscard]] const RunOutcome& Outcome() const { return outcome_; }
  [[nodiscard]] const std::string& Path() const { return path_; }

 private:
  class LineHandler;
  void Start(const std::string& path, const std::function<bool(const std::string&)>& isTheLog);
  // Feeds the rest of `source` through the line steps; the reason when a read fails.
  std::optional<std::string> ReadToEnd(ByteSource& source, bool progress);
  RunOutcome Finish();
  // One look at the followed log by `read`, which returns why following ended, if it did.
  Appended Look(const std::function<std::string()>& read);
  void Close(bool decodeHeldLine);

  DecoderSession& session_;
  RunObserver& observer_;
  SideFileWriter& files_;
  RunOutcome outcome_;
  std::unique_ptr<LineHandler> lines_;
  std::string path_;
  std::unique_ptr<char[]> buffer_;
  std::uint64_t offset_ = 0;  // bytes of the log read so far
  int fd_ = -1;               // the followed log
  std::uint64_t device_ = 0;  // the file the run reads, to notice its replacement
  std::uint64_t inode_ = 0;
  bool readToEnd_ = false;      // the run read its log to the end without an error
  bool stopped_ = false;        // the observer ended the run's first read early
  bool endedOnLineEnd_ = true;  // no last line without its end mark has been decoded
  bool nameGone_ = false;       // the latest look found no file under the log's path
  bool tlmSwitch_ = false;      // the side-file switches as the run started
  bool rawSwitch_ = false;
};

// One decode run of `session` over the log at `path`: opens it (nothing else happens when that
// fails), starts the side files whose switch is on, feeds every line to the decoder and tells
// `observer` what it found. A side file that would be the log itself is left out of the run;
// a side file that fails gets no further writes; a read error ends the run early. Each of these
// is a problem of the outcome.
RunOutcome DecodeLogFile(DecoderSession& session, const std::string& path, RunObserver& observer,
                         SideFileWriter& files);

// The run over a log already opened as `source`: side files for `path`, leaving out any for
// which `isTheLog(sidePath)` says that it is the log itself.
RunOutcome DecodeLog(DecoderSession& session, ByteSource& source, const std::string& path,
                     RunObserver& observer, SideFileWriter& files,
                     const std::function<bool(const std::string&)>& isTheLog = {});

}  // namespace vesk
