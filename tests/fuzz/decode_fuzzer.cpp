// libFuzzer target: arbitrary bytes through a whole decode run, with the side files formatted
// into memory and the frames stored into an archive in memory, and the invariants that must
// hold for any log checked after each run. The same
// bytes, taken as what a TNC sent, go through the live link's decoder too: the KISS framing
// and the AX.25 conversion to the lines the LOG gets; and, taken as what a server of the
// network sent, through the feed's line reader and its sorting of lines.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "archive/run_rows.h"
#include "archive/sqlite_store.h"
#include "core/channels.h"
#include "core/decode_run.h"
#include "core/line_decoder.h"
#include "core/number_text.h"
#include "core/report_damage.h"
#include "core/session.h"
#include "live/ax25.h"
#include "live/kiss.h"
#include "live/log_recorder.h"
#include "live/server_lines.h"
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
  void FrameAdded(const FrameEvent& event) override {
    ++frames;
    // The damage check reads the same from the report as from the text its slot keeps.
    Check(FindDamage(event.report) == FindDamage(std::string_view(event.frame.Text)));
  }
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

// What the link makes of a KISS stream: the LOG's lines, and a mark for each frame dropped.
class LinkLines : public KissSink {
 public:
  void DataFrame(int port, std::string_view data) override {
    Check(port >= 0 && port <= 15 && data.size() < kMaxKissFrame);
    frames.emplace_back(data);
    std::string reason;
    if (std::optional<std::string> text = MonitorText(data, reason)) {
      // Every byte of the frame gives at most "<0xNN>".
      Check(text->size() <= 6 * data.size());
      lines.push_back(std::move(*text));
    } else {
      Check(!reason.empty());
      lines.emplace_back("!" + reason);
    }
  }
  void Dropped(KissDrop why) override { lines.emplace_back("!" + std::string(KissDropText(why))); }
  std::vector<std::string> lines;
  std::vector<std::string> frames;
};

// The link's decoder over `stream` cut into reads of 1 to 64 bytes that follow from `seed`:
// every read is kept to a bounded partial frame, the lines do not depend on where the reads
// fall, and each line written into a LOG is one line of it.
// The lines, for checks on the frames themselves.
LinkLines CheckLinkDecoder(std::string_view stream, std::uint8_t seed) {
  KissDeframer whole;
  LinkLines atOnce;
  whole.Feed(stream, atOnce);
  whole.Reset(atOnce);

  KissDeframer cut;
  LinkLines pieces;
  std::uint32_t state = seed;
  for (std::size_t at = 0; at < stream.size();) {
    state = state * 1103515245u + 12345u;
    const std::size_t n = std::min<std::size_t>(1 + (state >> 16) % 64, stream.size() - at);
    cut.Feed(stream.substr(at, n), pieces);
    Check(cut.Held() <= kMaxKissFrame);
    at += n;
  }
  cut.Reset(pieces);
  Check(pieces.lines == atOnce.lines);

  std::string log;
  std::vector<std::string> written;
  for (const std::string& line : pieces.lines) {
    if (line.starts_with('!')) continue;
    Check(line.find_first_of("\r\n") == std::string::npos);
    written.push_back(UtcTimestamp(0) + " " + line);
    log += written.back() + "\r\n";
  }
  Check(ReferenceLines(log) == written);
  return pieces;
}

// `data` escaped into one KISS data frame, as a TNC sends it.
std::string KissFrame(std::string_view data) {
  std::string frame = "\xC0";
  frame += '\0';
  for (const char c : data) {
    if (c == '\xC0') {
      frame += "\xDB\xDC";
    } else if (c == '\xDB') {
      frame += "\xDB\xDD";
    } else {
      frame += c;
    }
  }
  return frame + "\xC0";
}

// One AX.25 address from its monitor form ("VESK-1", "ARISS*"), loosely: up to 6 bytes of the
// callsign whatever they are, the SSID's digits modulo 16.
std::string Ax25Address(std::string_view text, bool last) {
  bool repeated = false;
  if (text.ends_with('*')) {
    repeated = true;
    text.remove_suffix(1);
  }
  int ssid = 0;
  const std::size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    for (const char c : text.substr(dash + 1)) ssid = (ssid * 10 + (c & 0x0F)) % 16;
    text = text.substr(0, dash);
  }
  std::string bytes;
  for (std::size_t i = 0; i < 6; ++i) {
    bytes += static_cast<char>((i < text.size() ? text[i] : ' ') << 1);
  }
  bytes += static_cast<char>(0x60 | (repeated ? 0x80 : 0) | (ssid << 1) | (last ? 1 : 0));
  return bytes;
}

// The UI frame the monitor lines of a log would be on the air: each line's "SOURCE>DEST,DIGI...:"
// (after its last blank) encoded as addresses, then control, PID and the information. Lines of
// another shape give nothing.
struct UiFrame {
  std::string frame;
  std::string info;
};

std::vector<UiFrame> Ax25Frames(std::string_view log) {
  std::vector<UiFrame> frames;
  for (const std::string& line : ReferenceLines(log)) {
    const std::size_t colon = line.find(':');
    std::string_view header = std::string_view(line).substr(0, colon);
    if (colon == std::string::npos) continue;
    const std::size_t blank = header.rfind(' ');
    if (blank != std::string_view::npos) header.remove_prefix(blank + 1);
    const std::size_t arrow = header.find('>');
    if (arrow == std::string_view::npos) continue;
    std::vector<std::string_view> addresses;
    std::string_view rest = header.substr(arrow + 1);
    for (std::size_t comma; (comma = rest.find(',')) != std::string_view::npos;) {
      addresses.push_back(rest.substr(0, comma));
      rest.remove_prefix(comma + 1);
    }
    addresses.push_back(rest);
    addresses.insert(addresses.begin() + 1, header.substr(0, arrow));
    std::string frame;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
      frame += Ax25Address(addresses[i], i + 1 == addresses.size());
    }
    const std::string info = line.substr(colon + 1);
    frames.push_back({frame + "\x03\xF0" + info, info});
  }
  return frames;
}

// What the feed's reader makes of a server's stream: each line as it is, or "!" for one too long.
class FeedLines : public ServerLineSink {
 public:
  void Line(std::string_view line) override {
    Check(line.size() <= kMaxServerLine && line.find('\n') == std::string_view::npos);
    lines.emplace_back(line);
  }
  void TooLong() override { lines.emplace_back("!"); }
  std::vector<std::string> lines;
};

// The feed's reader over `stream` at once and cut into reads that follow from `seed`: the same
// lines wherever the reads fall, a bounded partial line, and every packet it takes fit to be
// one line of the LOG.
void CheckFeedReader(std::string_view stream, std::uint8_t seed) {
  ServerLineReader whole;
  FeedLines atOnce;
  whole.Feed(stream, atOnce);
  ServerLineReader cut;
  FeedLines pieces;
  std::uint32_t state = seed;
  for (std::size_t at = 0; at < stream.size();) {
    state = state * 1103515245u + 12345u;
    const std::size_t n = std::min<std::size_t>(1 + (state >> 16) % 64, stream.size() - at);
    cut.Feed(stream.substr(at, n), pieces);
    Check(cut.Held() <= kMaxServerLine + 1);
    at += n;
  }
  Check(pieces.lines == atOnce.lines && cut.Held() == whole.Held());
  Check(atOnce.lines.size() ==
        static_cast<std::size_t>(std::count(stream.begin(), stream.end(), '\n')));
  for (const std::string& line : atOnce.lines) {
    ServerLineDrop why{};
    if (line != "!" && ClassifyServerLine(line, why) == ServerLineKind::kPacket) {
      Check(line.find_first_of(std::string_view("\r\0", 2)) == std::string::npos);
      Check(line.find('>') < line.find(':'));
    }
  }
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
  std::string error;
  const std::unique_ptr<SqliteStore> archive = SqliteStore::OpenInMemory(error);
  Check(archive != nullptr);
  // Small transactions, so that a log of a few frames already takes several.
  ArchiveWriter writer(*archive, 1 + bytes[0] % 7);
  const std::optional<int> clockZone =
      bytes[0] & 0x40 ? std::optional<int>((bytes[0] & 0x3F) * 15 - 480) : std::nullopt;
  ArchiveRunObserver archived(writer, {"STATION", clockZone});
  Recorder recorder;
  const RunOutcome outcome = DecodeLogFile(session, source, "log", {&recorder, &archived}, files);

  Check(outcome.Clean());
  std::vector<std::string> expected;
  for (std::string& line : ReferenceLines(log)) {
    if (IsTagged(line)) expected.push_back(std::move(line));
  }
  Check(recorder.tagged == expected);

  // Each tagged line through the decoder and through its general steps alone: the usual
  // report's path must store what those store.
  DecoderSession usual;
  DecoderSession general;
  for (const std::string& line : expected) {
    TelemetryReport byUsual;
    TelemetryReport byGeneral;
    ReportError whyUsual{};
    ReportError whyGeneral{};
    const FrameRecord* a = DecodeReportInto(usual, line, byUsual, &whyUsual);
    const FrameRecord* b = DecodeReportByGeneralSteps(general, line, byGeneral, &whyGeneral);
    Check((a == nullptr) == (b == nullptr));
    if (a == nullptr) {
      Check(whyUsual == whyGeneral);
      continue;
    }
    Check(a - usual.frames.data() == b - general.frames.data());
    Check(a->Text == b->Text && a->StatusBits == b->StatusBits);
    Check(std::memcmp(a->Values.data(), b->Values.data(), sizeof a->Values) == 0);
    Check(byUsual.ReportText == byGeneral.ReportText);
    for (std::size_t i = 0; i < TelemetryReport::kUsedFields; ++i) {
      Check(byUsual.Field(i) == byGeneral.Field(i));
    }
    const std::size_t last = usual.frameList.Count() - 1;
    Check(usual.frameList.At(last) == general.frameList.At(last));
    Check(usual.frameList.HeardAt(last) == general.frameList.HeardAt(last));
  }
  Check(usual.frameList.Count() == session.frameList.Count());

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

  // Every frame with an instant is kept once, with its line as it was; the others are told.
  Check(writer.Error().empty());
  const std::uint64_t kept = writer.Counts().stored;
  Check(writer.Counts().alreadyKept == 0);
  Check(kept + archived.LeftOutNoZone() + archived.LeftOutNoTime() == list.Count());
  const std::size_t lines = ReferenceLines(log).size();
  std::uint64_t exported = 0;
  Check(ArchiveExport(
      *archive, {},
      [&](const StoredFrame& frame) {
        Check(frame.lineNumber >= 1 && frame.lineNumber <= lines);
        Check(IsTagged(frame.line) && frame.station == "STATION" && frame.source == "log");
        Check(LeadingHeardTime(frame.line).Known());
        ++exported;
        return true;
      },
      error));
  Check(exported == kept);
  std::vector<PassFigures> passes;
  Check(ArchivePasses(*archive, {}, passes, error));
  std::uint64_t inPasses = 0;
  for (const PassFigures& pass : passes) inPasses += pass.heard;
  Check(inPasses == kept);

  // No line holds a CR, so every CR LF of the report is one of its own line ends.
  Check(files.tlm.rfind(TlmHeader(), 0) == 0);
  Check(Count(files.tlm, "\r\n") == 3 + 8 * list.Count());

  // The bytes as a TNC's stream, and as the one frame the escaping makes of them, so that the
  // AX.25 conversion sees arbitrary frames too.
  CheckLinkDecoder(log, bytes[0]);
  CheckFeedReader(log, bytes[0]);
  const LinkLines framed = CheckLinkDecoder(KissFrame(log), bytes[0]);
  if (log.size() < kMaxKissFrame) {
    Check(framed.frames.size() == 1 && framed.frames[0] == log);
  } else {
    Check(framed.frames.empty() && framed.lines.size() == 1);
  }
  // The log's monitor lines as frames: each frame comes through the framing as it was sent,
  // and one taken ends with ':' and its information when that is printable as it is.
  const std::vector<UiFrame> frames = Ax25Frames(log);
  std::string stream;
  for (const UiFrame& f : frames) stream += KissFrame(f.frame);
  const LinkLines heard = CheckLinkDecoder(stream, bytes[0]);
  std::size_t next = 0;
  for (const UiFrame& f : frames) {
    if (f.frame.size() + 1 > kMaxKissFrame) continue;
    Check(next < heard.frames.size() && heard.frames[next] == f.frame);
    std::string reason;
    const std::optional<std::string> text = MonitorText(f.frame, reason);
    const bool printable = std::all_of(f.info.begin(), f.info.end(), [](char c) {
      return static_cast<unsigned char>(c) >= 0x20 && c != 0x7F;
    });
    if (text && printable) Check(text->ends_with(":" + f.info));
    ++next;
  }
  Check(next == heard.frames.size());
  return 0;
}
