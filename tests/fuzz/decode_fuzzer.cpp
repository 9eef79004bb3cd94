// libFuzzer target: arbitrary bytes through a whole decode run, with the side files formatted
// into memory, and the invariants that must hold for any log checked after each run.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/channels.h"
#include "core/decode_run.h"
#include "core/number_text.h"
#include "core/session.h"
#include "report/side_files.h"
#include "tests/piece_source.h"

namespace {

using namespace vesk;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

class MemorySideFiles : public SideFileWriter {
 public:
  explicit MemorySideFiles(const DecoderSession& session) : session_(session) {}
  std::string PathFor(SideFile kind, std::string_view log) const override {
    return std::string(log) + (kind == SideFile::kTlm ? ".tlm" : ".raw");
  }
  bool Start(SideFile kind, std::string_view log, std::string&) override {
    (kind == SideFile::kTlm ? tlmPath : rawPath) = PathFor(kind, log);
    (kind == SideFile::kTlm ? tlm : raw) = kind == SideFile::kTlm ? TlmHeader() : "";
    return true;
  }
  const std::string& Path(SideFile kind) const override {
    return kind == SideFile::kTlm ? tlmPath : rawPath;
  }
  bool AppendTlmBlock(const TelemetryReport& report, std::string&) override {
    tlm += TlmBlock(report, session_.channels, session_.decimalMark);
    return true;
  }
  bool AppendRawLine(std::string_view line, std::string&) override {
    raw.append(line).append("\r\n");
    return true;
  }
  std::string tlm;
  std::string raw;
  std::string tlmPath;
  std::string rawPath;

 private:
  const DecoderSession& session_;
};

class Recorder : public RunObserver {
 public:
  void TaggedLine(std::string_view line) override { tagged.emplace_back(line); }
  void FrameAdded(const TelemetryReport&, const FrameRecord&, std::uint64_t) override { ++frames; }
  std::vector<std::string> tagged;
  std::size_t frames = 0;
};

// The line rule written the plain way, byte by byte, to check the fast splitter against.
std::vector<std::string> ReferenceLines(std::string_view data) {
  enum { kUnknown, kCr, kLf } mode = kUnknown;
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (std::size_t i = 0; i < data.size(); ++i) {
    const char c = data[i];
    if (c == '\r' || (c == '\n' && mode != kCr)) {
      if (mode == kUnknown) mode = c == '\r' ? kCr : kLf;
      lines.push_back(line);
      line.clear();
      open = false;
      if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

std::size_t Count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos;
       at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the read size and the decimal mark; the rest is the log.
  const std::size_t piece = 1 + bytes[0] % 64;
  const std::string_view log(reinterpret_cast<const char*>(bytes) + 1, size - 1);

  DecoderSession session;
  session.decimalMark = bytes[0] & 0x80 ? ',' : '.';
  PieceSource source(std::string(log), piece);
  MemorySideFiles files(session);
  Recorder recorder;
  const RunOutcome outcome = DecodeLog(session, source, "log", recorder, files);

  Check(outcome.Clean());
  std::vector<std::string> expected;
  for (std::string& line : ReferenceLines(log)) {
    if (IsTagged(line)) expected.push_back(std::move(line));
  }
  Check(recorder.tagged == expected);

  std::string raw;
  for (const std::string& line : expected) raw.append(line).append("\r\n");
  Check(files.raw == raw);

  const FrameList& list = session.frameList;
  Check(list.Count() == recorder.frames && outcome.frameCount == list.Count());
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const std::int64_t seq = SequenceNumber(list.At(i));
    Check(seq >= 0 && seq < kFrameSlots);
    const FrameRecord& slot = session.frames[static_cast<std::size_t>(seq)];
    Check(slot.Text.rfind("T#", 0) == 0);
    for (const float value : slot.Values) Check(std::isfinite(value));
  }

  // No line holds a CR, so every CR LF of the report is one of its own line ends.
  Check(files.tlm.rfind(TlmHeader(), 0) == 0);
  Check(Count(files.tlm, "\r\n") == 3 + 8 * list.Count());
  return 0;
}
