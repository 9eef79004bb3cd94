#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/frame_store.h"
#include "core/heard_time.h"
#include "core/station.h"

namespace vesk {

// Declared here so that a header of core/ can be an observer without pulling in the decoder
// (whose header includes the session).
class TelemetryReport;
enum class ReportError;

// Where a run's lines come from.
enum class SourceKind {
  kLog,   // a log file: `source` is its path
  kLink,  // a live link that writes the log: `source` is the link's address
};

// One frame a run has just stored. The views are valid during the notification only.
struct FrameEvent {
  const TelemetryReport& report;  // as parsed; its text is the frame's slot's
  const FrameRecord& frame;       // the slot it was stored in
  HeardTime heard;                // the time its line starts with; none when it gives none
  std::uint64_t lineNumber;       // the line it stood in, counted from 1
  std::string_view line;          // the tagged line's bytes, without its end mark
  std::string_view source;        // the log's path or the link's address (sourceKind says which)
  SourceKind sourceKind;

  // The station the line names (NamedStation); worked out when asked, so that observers that
  // do not ask cost nothing.
  [[nodiscard]] std::string_view Station() const { return NamedStation(line); }
};

// What a decode run tells its observers, in this order: RunStarted once, then for every tagged
// line TaggedLine and, when the line gave a frame, FrameAdded; RunFinished at the end. A run
// that follows its log goes on with TaggedLine and FrameAdded for every line appended later.
// The further hooks carry details that the batch tool and the window's progress report; line
// numbers count from 1.
class RunObserver {
 public:
  // The per-line notifications an observer takes (PerLineHooks): a run calls no other per-line
  // hook of it, and builds no event that no observer of the run takes.
  enum PerLineHook : unsigned {
    kNoLine = 0,
    kTaggedLines = 1u << 0,
    kFrames = 1u << 1,
    kEveryLine = kTaggedLines | kFrames,
  };

  virtual ~RunObserver() = default;
  // Asked once, when the observer is added to a run's list.
  [[nodiscard]] virtual unsigned PerLineHooks() const { return kEveryLine; }
  virtual void RunStarted() {}
  virtual void TaggedLine(std::string_view /*line*/) {}
  virtual void FrameAdded(const FrameEvent& /*event*/) {}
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

// The observers of one run, told in the order they were added. Each per-line notification goes
// only to the observers that take it.
class RunObservers {
 public:
  RunObservers() = default;
  // Null pointers are left out, for an observer that a front end attaches only when asked to.
  RunObservers(std::initializer_list<RunObserver*> observers) {
    for (RunObserver* observer : observers) {
      if (observer) Add(*observer);
    }
  }
  // `observer` must outlive every run that holds the list.
  void Add(RunObserver& observer) {
    all_.push_back(&observer);
    const unsigned hooks = observer.PerLineHooks();
    if (hooks & RunObserver::kTaggedLines) taggedLines_.push_back(&observer);
    if (hooks & RunObserver::kFrames) frames_.push_back(&observer);
  }

  // Whether any observer takes FrameAdded: no event is built for a run without one.
  [[nodiscard]] bool TakeFrames() const { return !frames_.empty(); }

  void RunStarted() const {
    for (RunObserver* o : all_) o->RunStarted();
  }
  void TaggedLine(std::string_view line) const {
    for (RunObserver* o : taggedLines_) o->TaggedLine(line);
  }
  void FrameAdded(const FrameEvent& event) const {
    for (RunObserver* o : frames_) o->FrameAdded(event);
  }
  void RunFinished(std::size_t frameCount) const {
    for (RunObserver* o : all_) o->RunFinished(frameCount);
  }
  void ReportNotDecoded(std::uint64_t lineNumber, ReportError why) const {
    for (RunObserver* o : all_) o->ReportNotDecoded(lineNumber, why);
  }
  void ReadProgress(std::uint64_t bytesRead, std::uint64_t logSize) const {
    for (RunObserver* o : all_) o->ReadProgress(bytesRead, logSize);
  }
  // True when any observer asks to stop; every one is asked.
  [[nodiscard]] bool StopReading() const {
    bool stop = false;
    for (RunObserver* o : all_) stop = o->StopReading() || stop;
    return stop;
  }

 private:
  std::vector<RunObserver*> all_;
  std::vector<RunObserver*> taggedLines_;
  std::vector<RunObserver*> frames_;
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

// Where a run reads its bytes from: a log file (FollowedRun opens one), or a fake in tests.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` bytes into `buffer`: the count read, 0 at the end, -1 on an error (`error`
  // then holds the reason).
  virtual long Read(char* buffer, std::size_t size, std::string& error) = 0;
  // The number of bytes to expect, for the progress; 0 when unknown.
  [[nodiscard]] virtual std::uint64_t Size() const { return 0; }
  // Whether the file at `path` is the one being read, so that a run does not write a side file
  // over its own log; a source that is no file answers false.
  [[nodiscard]] virtual bool Is(const std::string& /*path*/) const { return false; }
};

}  // namespace vesk
