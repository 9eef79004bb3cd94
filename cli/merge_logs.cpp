/*
 * Decodes several logs into one in-memory store and prints what their stations heard together.
 * Each log goes through its own FollowedRun, with one observer for the output and one that keeps
 * its frames in the store under the log's station. The store is read back only after the last log:
 * ArchiveMergedPasses hands over group by group, and the groups become CSV rows and one tally per
 * pass, from which the pass summaries are written.
 */
#include "cli/merge_logs.h"

#include <algorithm>

#include "archive/merged_passes.h"
#include "archive/run_rows.h"
#include "archive/sqlite_store.h"
#include "cli/archive_reading.h"
#include "cli/batch_output.h"
#include "cli/csv_rows.h"
#include "cli/tool_archive.h"
#include "core/followed_run.h"
#include "core/number_text.h"
#include "report/pass_summary.h"
#include "report/side_files.h"

namespace vesk {
namespace {

void Put(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

// The --csv row of a group: its first arrival's, then who heard it first and how many did.
std::string GroupRow(const MergedGroup& group, const std::vector<std::string>& stations) {
  std::string row = CsvField(group.source);
  row += "," + std::to_string(group.lineNumber) + "," + CsvField(group.label);
  for (const float value : group.values) row += "," + GeneralText(value, 7, '.');
  row += "," + CsvField(group.statusBits) + ",";
  AppendHeardTimeText(row, group.heard);
  row += group.damaged ? ",1," : ",,";
  // A group's stations are indexes into `stations`, the first hearer in front, so a group must
  // hold at least one.
  row += CsvField(stations[group.stations.front()]) + "," + std::to_string(group.stations.size()) +
         "\r\n";
  return row;
}

}  // namespace

int MergeLogs(const BatchOptions& options, std::FILE* out, std::FILE* err, char decimalMark) {
  std::string error;
  const std::unique_ptr<SqliteStore> store = SqliteStore::OpenInMemory(error);
  if (!store) {
    Put(err, "vesk-decoder-cli: cannot merge: " + error + "\n");
    return 1;
  }
  DecoderSession session;
  session.WriteTLMFile = false;
  session.WriteRawFile = false;
  session.decimalMark = decimalMark;
  DiskSideFiles files(session.channels, session.decimalMark);
  // The summary lines go where they go with --csv: to standard error, the rows being output.
  std::FILE* summaries = options.csv ? err : out;
  BatchOutput output(summaries, err, false, options.verbose, false, session);
  ArchiveWriter writer(*store);
  int status = 0;
  for (std::size_t i = 0; i < options.logs.size(); ++i) {
    const std::string& log = options.logs[i];
    // One session serves the logs in turn, so its channels are set up again for each.
    InitChannels(session.channels);
    session.SelectedPath = log;
    BatchOutput::Observer printed(output, log);
    // A line that names its gateway keeps it as its station, as in the archive.
    ArchiveRunObserver kept(writer, {options.stations[i], options.clockZone});
    RunObservers observers = output.ObserversOf(printed);
    observers.Add(kept);
    FollowedRun run(session, std::move(observers), files);
    const RunOutcome outcome = run.Run(log, false);
    // Keeps the worst status so far; a log that fails does not stop the next one.
    status = std::max(status, output.LogDone(log, outcome, outcome.problems, {}));
    // Frames missing from the store would falsify the merged counts, so a store error ends the run
    // before any row is printed.
    if (!writer.Error().empty()) {
      output.Tell(log, "cannot merge: " + writer.Error());
      return 1;
    }
    const std::string leftOut = LeftOutText(kept.LeftOutNoZone(), kept.LeftOutNoTime());
    // One message per line of the text. The loop relies on each line ending in '\n'; an empty text
    // tells nothing.
    for (std::size_t at = 0; at < leftOut.size();) {
      const std::size_t end = leftOut.find('\n', at);
      output.Tell(log, leftOut.substr(at, end - at));
      at = end + 1;
    }
  }
  // What `output` still holds goes out before Put writes to the same streams directly.
  output.Flush();

  ArchiveQuery query;
  // Widened before the product: 20 minutes give 1200000 ms.
  query.passGapMs = std::int64_t{options.passGapMinutes} * 60000;
  const ChannelTable channels = VeskChannels();
  std::vector<MergedPass> passes;
  // The pass summary of each merged pass, over its groups as one station's over its frames.
  std::vector<PassTally> tallies;
  if (options.csv) {
    std::string header = CsvHeader(channels);
    // Cuts the CR LF that CsvHeader ends with, so that two more columns fit on the line.
    header.resize(header.size() - 2);
    Put(out, header + ",station,stations\r\n");
  }
  const bool read = ArchiveMergedPasses(
      *store, query, {}, passes, error,
      [&](const MergedGroup& group, std::size_t pass, const std::vector<std::string>& names) {
        if (options.csv) Put(out, GroupRow(group, names));
        // Relies on passes being numbered from 0 without gaps: the first group of pass 0 adds
        // tally 0, its later groups find it there, and the first group of pass 1 adds tally 1.
        if (pass == tallies.size()) tallies.emplace_back();
        tallies[pass].Add(group.label, group.values, group.heard, group.damaged);
      });
  // With --csv some rows may already be out when the reading fails; the exit status tells.
  if (!read) {
    Put(err, "vesk-decoder-cli: cannot merge: " + error + "\n");
    return 1;
  }
  if (options.summary) {
    for (std::size_t i = 0; i < passes.size(); ++i) {
      std::string text = "merged pass " + std::to_string(i + 1) + " of " +
                         std::to_string(passes.size()) + ", " +
                         std::to_string(passes[i].shares.size()) + " stations\n";
      // The tallies and `passes` share their index, since each pass got its tally from its first
      // group.
      text += PassSummaryText(tallies[i], channels, decimalMark);
      text += CoverageText(passes[i].shares, false, decimalMark);
      Put(summaries, text);
    }
  }
  return status;
}

}  // namespace vesk
