/*
 * Keeps two text files beside a log: the TLM report, a banner followed by a block per report, and
 * the RAW copy of lines. Starting a file derives its path from the log's, remembers it and creates
 * or empties the file. Appends go to the remembered path, so a kind has to be started before
 * anything is appended to it. No descriptor stays open between calls.
 */
#include "report/side_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/number_text.h"
#include "core/system_error.h"
#include "report/maker.h"

namespace vesk {

// A const at namespace scope is local to its file unless declared extern, so this definition needs
// the header's declaration to be visible elsewhere.
const char* const kMakerCredit = maker::kCredit;

namespace {

constexpr std::string_view kCrLf = "\r\n";

// write may take only part of the bytes, so the loop goes on from where it stopped. `written` is
// also valid on failure, and WriteFile uses it to cut the file back.
bool WriteAll(int fd, std::string_view bytes, std::size_t& written) {
  written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// Opens `path` with `flags`, writes `bytes`, closes it. When the write fails half way, the
// file is cut back to its former end, so that it never ends with a torn block or line.
bool WriteFile(const std::string& path, int flags, std::string_view bytes, std::string& error) {
  const int fd = ::open(path.c_str(), flags | O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = ErrnoText(errno);
    return false;
  }
  std::size_t written = 0;
  bool ok = WriteAll(fd, bytes, written);
  if (!ok) {
    // Read before fstat and ftruncate, which may change errno.
    error = ErrnoText(errno);
    struct stat st {};
    // The former end is the present size less what was written: 120 bytes of a block added to a
    // file of 500 make 620, cut back to 500. The size test keeps the new length from going
    // negative.
    if (written > 0 && ::fstat(fd, &st) == 0 && st.st_size >= static_cast<off_t>(written)) {
      (void)::ftruncate(fd, st.st_size - static_cast<off_t>(written));
    }
  }
  // A failed close counts only if the write succeeded, so the first reason is the one reported.
  if (::close(fd) != 0 && ok) {
    error = ErrnoText(errno);
    ok = false;
  }
  return ok;
}

bool Create(const std::string& path, std::string_view header, std::string& error) {
  return WriteFile(path, O_TRUNC, header, error);
}

bool Append(const std::string& path, std::string_view bytes, std::string& error) {
  return WriteFile(path, O_APPEND, bytes, error);
}

// Puts nothing between the parts: any gap must come from the parts themselves, such as the padding
// of channel names.
void AppendLine(std::string& out, std::string_view a, std::string_view b = {},
                std::string_view c = {}) {
  out.append(a).append(b).append(c).append(kCrLf);
}

}  // namespace

std::string SideFilePath(std::string_view logPath, std::string_view extension) {
  const std::size_t slash = logPath.rfind('/');
  // For "/data/pass.txt" the name starts at 6, the search at 7 finds the dot at 10, and
  // "/data/pass" is kept. A path without such a dot is kept whole.
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  // A leading "." belongs to the name (".pass.txt" is a hidden file named ".pass").
  const std::size_t dot = logPath.find('.', nameStart + 1);
  std::string path(logPath.substr(0, dot == std::string_view::npos ? logPath.size() : dot));
  path.append(extension);
  return path;
}

std::string TlmHeader() {
  std::string header;
  AppendLine(header, "VESK Telemetry Decoder   ", kMakerCredit);
  AppendLine(header, std::string(54, '='));
  AppendLine(header, "");
  return header;
}

std::string TlmBlock(const TelemetryReport& report, const ChannelTable& channels,
                     char decimalMark) {
  // The values are computed afresh from the field texts in double precision, not taken from
  // the frame store, so the report shows 15 significant digits of the exact conversion.
  std::string block;
  block.reserve(report.ReportText.size() + 200);
  AppendLine(block, report.ReportText);
  for (std::size_t ch = 0; ch < channels.size(); ++ch) {
    const ChannelDef& channel = channels[ch];
    const double number = report.ChannelNumber(ch);
    std::string value;
    if (channel.conversion.kind == Conversion::Kind::kTemperature) {
      // Without counts `value` stays empty, and the line still appears with the channel's name and
      // unit.
      const std::optional<std::int16_t> counts = TemperatureCounts(number);
      if (counts) value = HundredthsText(TempFromCounts(*counts), decimalMark);
    } else {
      value = GeneralText(LinearValue(channel.conversion, number), 15, decimalMark);
    }
    AppendLine(block, channel.Name, value, channel.Unit);
  }
  AppendLine(block, "Statusbits         ", report.StatusBits());
  AppendLine(block, "");
  return block;
}

bool DiskSideFiles::StartTlmReport(std::string_view logPath, std::string& error) {
  // The path is stored before the file is created, so it names the new file even when Create
  // fails.
  TlmPath = SideFilePath(logPath, ".tlm");
  return Create(TlmPath, TlmHeader(), error);
}

bool DiskSideFiles::StartRawCopy(std::string_view logPath, std::string& error) {
  RawPath = SideFilePath(logPath, ".raw");
  return Create(RawPath, {}, error);
}

bool DiskSideFiles::AppendTlmBlock(const TelemetryReport& report, std::string& error) {
  return Append(TlmPath, TlmBlock(report, channels_, decimalMark_), error);
}

bool DiskSideFiles::AppendRawLine(std::string_view line, std::string& error) {
  std::string bytes;
  // Line and ending go out in one WriteFile call, so a failed write is cut back for both together.
  bytes.reserve(line.size() + 2);
  bytes.append(line).append(kCrLf);
  return Append(RawPath, bytes, error);
}

std::string DiskSideFiles::PathFor(SideFile kind, std::string_view logPath) const {
  return SideFilePath(logPath, kind == SideFile::kTlm ? ".tlm" : ".raw");
}

bool DiskSideFiles::Start(SideFile kind, std::string_view logPath, std::string& error) {
  return kind == SideFile::kTlm ? StartTlmReport(logPath, error) : StartRawCopy(logPath, error);
}

const std::string& DiskSideFiles::Path(SideFile kind) const {
  return kind == SideFile::kTlm ? TlmPath : RawPath;
}

}  // namespace vesk
