#pragma once

#include <string>
#include <string_view>

#include "core/channels.h"
#include "core/line_decoder.h"
#include "core/run_observer.h"

namespace vesk {

// The maker's credit text of the TLM banner; the information window shows the same maker.
extern const char* const kMakerCredit;

// The side file's name for a log: the log's file name (never a folder of its path) cut before
// its first "." that is not its first character, followed by `extension` (".tlm", ".raw").
// "/data/pass.txt" -> "/data/pass.tlm", "/data/my.logs/pass.txt" -> "/data/my.logs/pass.tlm",
// ".pass.txt" -> ".pass.tlm", "pass" -> "pass.tlm".
[[nodiscard]] std::string SideFilePath(std::string_view logPath, std::string_view extension);

// The eight CR LF lines of a report's TLM block: the report text, a line per channel of
// `channels` (name, value, unit; values written with `decimalMark`), the status bits, an empty
// line.
[[nodiscard]] std::string TlmBlock(const TelemetryReport& report, const ChannelTable& channels,
                                   char decimalMark);
// The three header lines of the TLM report.
[[nodiscard]] std::string TlmHeader();

// The TLM report and the RAW copy on disk. Each call opens, writes and closes its file, so
// between two calls the file on disk ends with a complete block or line; a failed append
// leaves the file as it was before it. The calls return false with the reason in `error`.
class DiskSideFiles : public SideFileWriter {
 public:
  // Channel names, units and conversions come from `channels`, which must outlive the writer.
  DiskSideFiles(const ChannelTable& channels, char decimalMark)
      : channels_(channels), decimalMark_(decimalMark) {}

  // The side files of the latest run that started them; the appends write there.
  std::string TlmPath;
  std::string RawPath;

  bool StartTlmReport(std::string_view logPath, std::string& error);
  bool StartRawCopy(std::string_view logPath, std::string& error);
  bool AppendTlmBlock(const TelemetryReport& report, std::string& error) override;
  bool AppendRawLine(std::string_view line, std::string& error) override;

  [[nodiscard]] std::string PathFor(SideFile kind, std::string_view logPath) const override;
  bool Start(SideFile kind, std::string_view logPath, std::string& error) override;
  [[nodiscard]] const std::string& Path(SideFile kind) const override;

 private:
  const ChannelTable& channels_;
  char decimalMark_;
};

}  // namespace vesk
