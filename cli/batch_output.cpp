/*
 * Turns the events of a decoding run into the tool's printed text. An Observer writes rows and
 * reasons while a log is read, then LogDone or ListeningDone adds the summary and problems and
 * gives the exit status. The output stream, the header flag and the pass tallies belong to
 * BatchOutput and are shared by the observers of successive logs. Text for standard output goes
 * through Put, which holds it in memory after a stop until Flush.
 */
#include "cli/batch_output.h"

#include <optional>
#include <utility>

#include "cli/csv_rows.h"
#include "core/code_page.h"
#include "core/report_damage.h"
#include "report/pass_summary.h"

namespace vesk {
namespace {

// Only 1 takes the singular, so 0 gives "0 frames".
std::string Counted(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

// Keeps a reference to `log`, which must outlive the observer. The CSV form of the name is made
// once here because every row of the run repeats it.
BatchOutput::Observer::Observer(BatchOutput& output, const std::string& log,
                                std::function<bool()> stop)
    : output_(output), log_(log), csvLog_(CsvField(log)), stop_(std::move(stop)) {}

void BatchOutput::Observer::RunStarted() {
  // The flag lives in BatchOutput, so a second log's rows follow the first's without another
  // header.
  if (!output_.csv_ || output_.headerDone_) return;
  output_.Put(output_.out_, CsvHeader(output_.session_.channels));
  output_.headerDone_ = true;
}

void BatchOutput::Observer::FrameAdded(const FrameEvent& event) {
  // Looked for even without verbose, because the CSV row carries the damaged mark too. A damaged
  // frame still gets its row.
  const std::optional<ReportDamage> damage = FindDamage(event.report);
  if (damage && output_.verbose_) {
    output_.Put(
        output_.err_,
        log_ + ":" + std::to_string(event.lineNumber) + ": report damaged: " +
            Windows1252ToUtf8(DamageText(*damage, event.report, output_.session_.channels)) + "\n");
  }
  if (output_.csv_) {
    output_.Put(output_.out_, CsvRow(csvLog_, event.lineNumber, event.report, event.frame,
                                     event.heard, damage.has_value()));
  }
}

void BatchOutput::Observer::ReportNotDecoded(std::uint64_t lineNumber, ReportError why) {
  if (!output_.verbose_) return;
  output_.Put(output_.err_, log_ + ":" + std::to_string(lineNumber) +
                                ": report not decoded: " + std::string(ReasonText(why)) + "\n");
}

void BatchOutput::Problems(const std::vector<RunProblem>& problems) {
  // Rows go out before the messages, so the two keep their order on a shared terminal. This
  // happens for an empty list as well, which is how a followed run's rows appear after each look
  // at the log. After a stop the rows stay held.
  FlushAsItComes();
  for (const RunProblem& problem : problems) {
    Put(err_, "vesk-decoder-cli: " + problem.path + ": " + problem.reason + "\n");
  }
}

int BatchOutput::LogDone(const std::string& log, const RunOutcome& outcome,
                         const std::vector<RunProblem>& problems, const std::string& followingEnded,
                         std::string_view more) {
  // A log that did not open gets no summary, only its problems.
  if (outcome.ran) PutSummary(log, outcome, more);
  Problems(problems);
  if (!followingEnded.empty()) {
    Put(err_, "vesk-decoder-cli: " + log + ": no longer following: " + followingEnded + "\n");
  }
  return outcome.Clean() && followingEnded.empty() ? 0 : 1;
}

int BatchOutput::ListeningDone(const std::string& log, const RunOutcome& outcome,
                               const std::vector<RunProblem>& problems, const std::string& heard,
                               const std::string& listeningEnded) {
  if (outcome.ran) PutSummary(log, outcome, heard);
  Problems(problems);
  // The text already says that listening ended, so it is told as it stands, without the words
  // LogDone adds.
  if (!listeningEnded.empty()) Tell(log, listeningEnded);
  return outcome.Clean() && listeningEnded.empty() ? 0 : 1;
}

void BatchOutput::PutSummary(const std::string& log, const RunOutcome& outcome,
                             std::string_view more) {
  // With CSV the summary goes to standard error, which leaves standard output with rows alone and
  // is not held back after a stop.
  std::FILE* to = csv_ ? err_ : out_;
  Put(to, SummaryLine(log, outcome, session_.sourceCall.has_value(), more));
  // The tool's own text, for a terminal: its em dash and degree sign in UTF-8.
  if (summary_) {
    Put(to, Windows1252ToUtf8(
                PassSummariesText(passes_.Passes(), session_.channels, session_.decimalMark)));
  }
}

void BatchOutput::Tell(const std::string& text) {
  FlushAsItComes();
  Put(err_, "vesk-decoder-cli: " + text + "\n");
}

std::string PassSummariesText(const std::vector<PassTally>& passes, const ChannelTable& channels,
                              char decimalMark) {
  // No pass is summarised as a default-made tally, so the summary block appears even for a log
  // without frames.
  if (passes.empty()) return PassSummaryText(PassTally(), channels, decimalMark);
  std::string text;
  for (std::size_t i = 0; i < passes.size(); ++i) {
    // A single pass gets no heading; two get "pass 1 of 2" and "pass 2 of 2".
    if (passes.size() > 1) {
      text += "pass " + std::to_string(i + 1) + " of " + std::to_string(passes.size()) + "\n";
    }
    text += PassSummaryText(passes[i], channels, decimalMark);
  }
  return text;
}

std::string SummaryLine(const std::string& log, const RunOutcome& outcome, bool fromOtherStations,
                        std::string_view more) {
  std::string line = log + ": ";
  line += outcome.frameCount == 0 ? std::string("no VESK frames found")
                                  : Counted(outcome.frameCount, "frame", "frames");
  line += ", " + Counted(outcome.taggedLines, "tagged line", "tagged lines");
  line += ", " + Counted(outcome.reportsNotDecoded, "report not decoded", "reports not decoded");
  // Depends on whether a source call was given, not on the count, so "0 tagged lines from other
  // stations" can appear.
  if (fromOtherStations) {
    line += ", " + Counted(outcome.otherStations, "tagged line from other stations",
                           "tagged lines from other stations");
  }
  if (!more.empty()) line += ", " + std::string(more);
  return line + "\n";
}

}  // namespace vesk
