#pragma once

#include <string>
#include <string_view>

#include "core/decode_run.h"
#include "core/line_decoder.h"

namespace vesk {

// The maker's credit text of the TLM banner; the information window shows the same maker.
extern const char* const kMakerCredit;

// The side file's name for a log: the log's file name (never a folder of its path) cut before
// its first "." that is not its first character, followed by `extension` (".tlm", ".raw").
// "/data/pass.txt" -> "/data/pass.tlm", "/data/my.logs/pass.txt" -> "/data/my.logs/pass.tlm",
// ".pass.txt" -> ".pass.tlm", "pass" -> "pass.tlm".
[[nodiscard]] std::string SideFilePath(std::string_view logPath, std::string_view extension);

// The eight CR LF lines of a report's TLM block, as AppendTlmBlock writes them.
[[nodiscard]] std::string TlmBlock(const TelemetryReport& report);
// The three header lines of the TLM report.
[[nodiscard]] std::string TlmHeader();

// Start and append on files; each opens, writes and closes its file, so between two calls
// the file on disk ends with a complete block or line. A failed append leaves the file as it
// was before it. They return false with the reason in `error`.
bool StartTlmReport(std::string_view logPath, std::string& error);
bool StartRawCopy(std::string_view logPath, std::string& error);
bool AppendTlmBlock(const TelemetryReport& report, std::string& error);
bool AppendRawLine(std::string_view line, std::string& error);

// The side files on disk, for DecodeLogFile.
class DiskSideFiles : public SideFileWriter {
 public:
  [[nodiscard]] std::string PathFor(SideFile kind, std::string_view logPath) const override;
  bool Start(SideFile kind, std::string_view logPath, std::string& error) override;
  bool AppendTlmBlock(const TelemetryReport& report, std::string& error) override;
  bool AppendRawLine(std::string_view line, std::string& error) override;
};

}  // namespace vesk
