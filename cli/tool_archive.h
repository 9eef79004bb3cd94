#pragma once

#include <memory>
#include <optional>
#include <string>

#include "archive/archive.h"
#include "archive/archive_open.h"
#include "archive/run_rows.h"
#include "archive/server_writer.h"
#include "cli/batch_output.h"
#include "cli/options.h"

namespace vesk {

// The batch tool's --archive with a run: the archive held open for the whole invocation, and
// each log's frames stored into it. A failure is told like a side file's, once, and the runs
// go on without the archive.
class ToolArchive {
 public:
  // Opens the archive the options name, if any; a failure is told at once.
  ToolArchive(const BatchOptions& options, BatchOutput& output);

  // The observer that stores the frames of a run; null without an archive.
  ArchiveRunObserver* StartRun();
  // Stores what the run brought since the last commit (after each look while following or
  // listening), and tells a failure.
  void Commit();
  // The end of a run: stores its last frames, and says what it stored, for the summary line
  // ("409 frames archived, 3 already kept"; empty without an archive).
  std::string RunDone();
  // Tells the frames of the run over `log` left out, and why.
  void TellLeftOut(const std::string& log);
  // 1 once the archive could not be opened or written (a server's: once frames were left
  // unarchived), else 0.
  [[nodiscard]] int Status() const { return failed_ ? 1 : 0; }

 private:
  void CheckWriter();
  // Tells a server going away and coming back, once each time.
  void CheckServer();

  const BatchOptions& options_;
  BatchOutput& output_;
  std::unique_ptr<ArchiveStore> store_;
  std::unique_ptr<ArchiveWriter> writer_;
  // A server's archive: written from a worker thread, the frames waiting while it is away.
  std::unique_ptr<ServerWriter> server_;
  std::unique_ptr<ArchiveRunObserver> observer_;
  bool failed_ = false;
  bool toldAway_ = false;
  bool toldNotKept_ = false;
};

}  // namespace vesk
