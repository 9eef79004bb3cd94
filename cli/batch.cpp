#include "cli/batch.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "cli/archive_reading.h"
#include "cli/batch_output.h"
#include "cli/listen_loop.h"
#include "cli/merge_logs.h"
#include "cli/options.h"
#include "cli/tool_archive.h"
#include "cli/wait_loop.h"
#include "core/channels.h"
#include "core/followed_run.h"
#include "core/session.h"
#include "report/side_files.h"

namespace vesk {
namespace {

void Put(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

int RunBatch(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, char decimalMark,
             ChangeNotices& notices) {
  const ParsedCommand command = ParseBatchCommand(args);
  if (command.exitStatus) {
    Put(out, command.out);
    Put(err, command.err);
    return *command.exitStatus;
  }
  const BatchOptions& options = command.options;
  if (options.reading != BatchOptions::Reading::kNone || options.merge) {
    int status = options.merge ? MergeLogs(options, out, err, decimalMark)
                               : ReadArchive(options, out, err, decimalMark);
    std::fflush(out);
    if (std::ferror(out)) {
      Put(err, "vesk-decoder-cli: cannot write standard output\n");
      status = 1;
    }
    return status;
  }

  DecoderSession session;
  session.WriteTLMFile = options.tlm;
  session.WriteRawFile = options.raw;
  session.decimalMark = decimalMark;
  session.sourceCall = options.sourceCall;
  DiskSideFiles files(session.channels, session.decimalMark);
  BatchOutput output(out, err, options.csv, options.verbose, options.summary, session,
                     std::int64_t{options.passGapMinutes} * 60000);
  ToolArchive archive(options, output);
  // A followed run takes the signals from its start: one during the first read ends the run at
  // the next line boundary, with its summary.
  std::optional<SignalWait> signals;
  const bool listens = options.kiss || options.aprsIs;
  if (options.follow || listens) {
    // After a stop the output has a second to take the rest; a pipe nobody reads does not
    // keep the tool from ending.
    std::vector<int> outputs;
    for (std::FILE* stream : {out, err}) {
      if (const int fd = ::fileno(stream); fd >= 0) outputs.push_back(fd);
    }
    signals.emplace(std::move(outputs));
    output.HoldRowsOnceStopped([&signals] { return signals->Stopped(); });
  }
  int status = 0;
  if (listens) {
    // The one LOG, written from the TNC or the network's server and decoded as it grows.
    status = ListenUntilStopped(options, session, files, output, *signals, archive);
  } else {
    for (const std::string& log : options.logs) {
      InitChannels(session.channels);
      session.SelectedPath = log;
      std::function<bool()> stop;
      if (signals) stop = [&signals] { return signals->Stopped(); };
      BatchOutput::Observer printed(output, log, stop);
      RunObservers observers = output.ObserversOf(printed);
      if (ArchiveRunObserver* archived = archive.StartRun()) observers.Add(*archived);
      FollowedRun run(session, std::move(observers), files);
      RunOutcome outcome = run.Run(log, options.follow);
      std::vector<RunProblem> unprinted = outcome.problems;
      std::string ended;
      if (run.Following()) {
        // Problems go out as they come while following, which may last for hours.
        output.Problems(unprinted);
        unprinted.clear();
        // Without a watch the log is looked at on the run's timeout alone, which loses nothing.
        notices.Watch(log);
        ended = FollowUntilStopped(run, notices, *signals, [&](const FollowedRun::Appended& look) {
          archive.Commit();
          output.Problems(look.problems);
        });
        outcome = run.Outcome();
      }
      const std::string archived = archive.RunDone();
      status = std::max(status, output.LogDone(log, outcome, unprinted, ended, archived));
      if (outcome.ran) archive.TellLeftOut(log);
    }
  }
  status = std::max(status, archive.Status());
  output.Flush();
  // After a stop, what the output did not take in its second is dropped: not a failure.
  if (std::ferror(out) && !(signals && signals->Stopped())) {
    Put(err, "vesk-decoder-cli: cannot write standard output\n");
    status = 1;
  }
  return status;
}

int RunBatch(const std::vector<std::string>& args, std::FILE* out, std::FILE* err,
             char decimalMark) {
  InotifyNotices notices;
  return RunBatch(args, out, err, decimalMark, notices);
}

}  // namespace vesk
