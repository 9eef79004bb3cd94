#include "cli/batch_output.h"

#include <utility>

#include "cli/csv_rows.h"
#include "report/pass_summary.h"

namespace vesk {
namespace {

// Single-byte text of the program's code page as UTF-8.
std::string Windows1252ToUtf8(std::string_view text) {
  // The code points of 0x80 to 0x9F; the bytes this code page leaves unused stay U+FFFD.
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
  std::string utf8;
  utf8.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const char32_t code = byte < 0x80 ? byte : byte < 0xA0 ? kHigh[byte - 0x80] : byte;
    if (code < 0x80) {
      utf8 += static_cast<char>(code);
    } else if (code < 0x800) {
      utf8 += static_cast<char>(0xC0 | (code >> 6));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      utf8 += static_cast<char>(0xE0 | (code >> 12));
      utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return utf8;
}

std::string Counted(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

BatchOutput::Observer::Observer(BatchOutput& output, const std::string& log,
                                std::function<bool()> stop)
    : output_(output), log_(log), csvLog_(CsvField(log)), stop_(std::move(stop)) {}

void BatchOutput::Observer::RunStarted() {
  output_.tally_ = PassTally();
  if (!output_.csv_ || output_.headerDone_) return;
  output_.Put(output_.out_, CsvHeader(output_.session_.channels));
  output_.headerDone_ = true;
}

void BatchOutput::Observer::FrameAdded(const TelemetryReport& report, const FrameRecord& frame,
                                       std::uint64_t lineNumber) {
  const FrameList& list = output_.session_.frameList;
  const HeardTime heard = list.HeardAt(list.Count() - 1);
  if (output_.csv_) output_.Put(output_.out_, CsvRow(csvLog_, lineNumber, report, frame, heard));
  if (output_.summary_) output_.tally_.Add(report.Label(), frame.Values, heard);
}

void BatchOutput::Observer::ReportNotDecoded(std::uint64_t lineNumber, ReportError why) {
  if (!output_.verbose_) return;
  output_.Put(output_.err_, log_ + ":" + std::to_string(lineNumber) +
                                ": report not decoded: " + std::string(ReasonText(why)) + "\n");
}

void BatchOutput::Problems(const std::vector<RunProblem>& problems) {
  Flush();
  for (const RunProblem& problem : problems) {
    Put(err_, "vesk-decoder-cli: " + problem.path + ": " + problem.reason + "\n");
  }
}

int BatchOutput::LogDone(const std::string& log, const RunOutcome& outcome,
                         const std::vector<RunProblem>& problems,
                         const std::string& followingEnded) {
  if (outcome.ran) PutSummary(log, outcome, {});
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
  if (!listeningEnded.empty()) Tell(log, listeningEnded);
  return outcome.Clean() && listeningEnded.empty() ? 0 : 1;
}

void BatchOutput::PutSummary(const std::string& log, const RunOutcome& outcome,
                             std::string_view more) {
  std::FILE* to = csv_ ? err_ : out_;
  Put(to, SummaryLine(log, outcome, more));
  // The tool's own text, for a terminal: its em dash and degree sign in UTF-8.
  if (summary_) {
    Put(to, Windows1252ToUtf8(PassSummaryText(tally_, session_.channels, session_.decimalMark)));
  }
}

void BatchOutput::Tell(const std::string& text) {
  Flush();
  Put(err_, "vesk-decoder-cli: " + text + "\n");
}

std::string SummaryLine(const std::string& log, const RunOutcome& outcome, std::string_view more) {
  std::string line = log + ": ";
  line += outcome.frameCount == 0 ? std::string("no VESK frames found")
                                  : Counted(outcome.frameCount, "frame", "frames");
  line += ", " + Counted(outcome.taggedLines, "tagged line", "tagged lines");
  line += ", " + Counted(outcome.reportsNotDecoded, "report not decoded", "reports not decoded");
  if (!more.empty()) line += ", " + std::string(more);
  return line + "\n";
}

}  // namespace vesk
