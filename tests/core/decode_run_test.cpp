/*
 * Tests the path from a log's bytes to its frames, observer notifications and the two side files
 * beside it, `.tlm` and `.raw`. The bytes come either from a real log opened by `FollowedRun`, or
 * from a `PieceSource` that hands `DecodeLogFile` pieces of a chosen size, so that cuts can fall
 * anywhere. Observers write what they are told into text lists, which the tests compare with the
 * expected order. The follow tests let a log grow, shrink, move or vanish between calls of `Look`,
 * and mostly take a plain run over the same bytes in a fresh session as the measure. A run starts
 * with an empty frame list, so one session can serve several runs in a test.
 */
#include "core/decode_run.h"
#include "core/followed_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/channels.h"
#include "core/heard_time.h"
#include "core/pass_tally.h"
#include "core/session.h"
#include "report/side_files.h"
#include "tests/piece_source.h"
#include "tests/test_files.h"

namespace vesk {
namespace {

using namespace std::string_literals;

// Records the notifications of a run as text, in order.
class Recorder : public RunObserver {
 public:
  // Each hook appends one entry, so comparing `events` checks which calls came and in what order.
  // The list is not emptied here: entries of several runs add up unless the test clears it or
  // takes a new Recorder.
  void RunStarted() override { events.push_back("started"); }
  void TaggedLine(std::string_view line) override {
    events.push_back("tagged " + std::string(line));
  }
  void FrameAdded(const FrameEvent& e) override {
    // The frame handed over is the one just stored for the report, from the line handed over.
    EXPECT_EQ(e.frame.Text, e.report.ReportText);
    // `e.report.ReportText` is the part from "T#" on, while `e.line` is the whole log line, so the
    // one must be found inside the other.
    EXPECT_NE(e.line.find(e.report.ReportText), std::string_view::npos);
    events.push_back("frame " + std::string(e.report.Label()) + " @" +
                     std::to_string(e.lineNumber));
  }
  void RunFinished(std::size_t count) override {
    events.push_back("finished " + std::to_string(count));
  }
  void ReportNotDecoded(std::uint64_t line, ReportError why) override {
    events.push_back("not decoded @" + std::to_string(line) + ": " + std::string(ReasonText(why)));
  }
  std::vector<std::string> events;
};

// GoogleTest builds a new fixture for each test, so a side-file switch turned off in one test is
// on again in the next. Within a test, the session and the recorder carry over from run to run.
class DecodeRunTest : public ::testing::Test {
 protected:
  // The log is opened by name and closed again at the end, since following is off. The side files
  // go beside it: "pass.txt" gives "pass.tlm" and "pass.raw".
  RunOutcome Run(const std::string& name) {
    return FollowedRun(session, {&recorder}, files).Run(dir.Path(name), false);
  }
  // The tagged lines a run over `bytes` sees, fed in pieces of `piece` bytes.
  std::vector<std::string> LinesOf(const std::string& bytes, std::size_t piece) {
    // The source's name "log" is not a path in the test folder, so both files are switched off.
    // They stay off for the rest of the test that calls this.
    session.WriteTLMFile = session.WriteRawFile = false;
    Recorder lines;
    PieceSource source(bytes, piece);
    DecodeLogFile(session, source, "log", {&lines}, files);
    std::vector<std::string> tagged;
    for (const std::string& e : lines.events) {
      // `rfind` with position 0 matches at the start alone, so this is a prefix test; "tagged " is
      // 7 characters long, and `substr(7)` leaves the line itself.
      if (e.rfind("tagged ", 0) == 0) tagged.push_back(e.substr(7));
    }
    return tagged;
  }

  DecoderSession session;
  TempDir dir;
  Recorder recorder;
  // Must stay below `session`: members are built in the order they are declared, and this one is
  // built from the session's channels and decimal mark.
  DiskSideFiles files{session.channels, session.decimalMark};
};

// What a `.tlm` file opens with, once for a run. A log without any frames leaves exactly these
// bytes.
const std::string kHeader = std::string("VESK Telemetry Decoder   ") + kMakerCredit +
                            "\r\n======================================================\r\n\r\n";

TEST_F(DecodeRunTest, DecodesALogAndWritesBothSideFiles) {
  // Six lines, of which the third has no tag, so four are tagged. The beacon has no "T#" and is
  // not counted as a failed report. In "T#12,bad" the three sequence characters are "12,", and the
  // next is "b" where the comma should be: that is the one report not decoded. The last line has
  // no line end and still gives a frame.
  WriteBytes(dir.Path("pass.txt"),
             "header line\r\n"
             "VESK>APRS:T#123,125,040,030,010,100,10100000\r\n"
             "OTHER>APRS:T#001,1,1,1,1,1,1\r\n"
             "VESK beacon without report\r\n"
             "VESK T#12,bad\r\n"
             "VESK T#124,3,,1,0.5,61,0");
  const RunOutcome outcome = Run("pass.txt");

  EXPECT_TRUE(outcome.Clean());
  EXPECT_EQ(outcome.frameCount, 2u);
  EXPECT_EQ(outcome.taggedLines, 4u);
  EXPECT_EQ(outcome.reportsNotDecoded, 1u);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{
                                 "started",
                                 "tagged VESK>APRS:T#123,125,040,030,010,100,10100000",
                                 "frame T#123 @2",
                                 "tagged VESK beacon without report",
                                 "tagged VESK T#12,bad",
                                 "not decoded @5: no comma after the sequence characters",
                                 "tagged VESK T#124,3,,1,0.5,61,0",
                                 "frame T#124 @6",
                                 "finished 2",
                             }));
  EXPECT_EQ(ReadBytes(dir.Path("pass.raw")),
            "VESK>APRS:T#123,125,040,030,010,100,10100000\r\n"
            "VESK beacon without report\r\n"
            "VESK T#12,bad\r\n"
            "VESK T#124,3,,1,0.5,61,0\r\n");
  // The first frame's raw 125 is divided by 10 to give 12.5V, and the currents are doubled: 040
  // gives 80mA. In the second, the empty field counts as 0 and 0.5 gives 1mA. The temperature is
  // printed without its leading zero, ".3", while the voltage keeps it, "0.3".
  EXPECT_EQ(ReadBytes(dir.Path("pass.tlm")), kHeader +
                                                 "T#123,125,040,030,010,100,10100000\r\n"
                                                 "Bus Voltage        12.5V\r\n"
                                                 "Solar Current      80mA\r\n"
                                                 "Battery Current    60mA\r\n"
                                                 "Load Current       20mA\r\n"
                                                 "TX Temp            15.17\xB0"
                                                 "C\r\n"
                                                 "Statusbits         10100000\r\n"
                                                 "\r\n"
                                                 "T#124,3,,1,0.5,61,0\r\n"
                                                 "Bus Voltage        0.3V\r\n"
                                                 "Solar Current      0mA\r\n"
                                                 "Battery Current    2mA\r\n"
                                                 "Load Current       1mA\r\n"
                                                 "TX Temp            .3\xB0"
                                                 "C\r\n"
                                                 "Statusbits         0\r\n"
                                                 "\r\n");

  // A second run over the same log gives the same files, not doubled ones.
  const std::string tlm = ReadBytes(dir.Path("pass.tlm"));
  const std::string raw = ReadBytes(dir.Path("pass.raw"));
  EXPECT_TRUE(Run("pass.txt").Clean());
  EXPECT_EQ(ReadBytes(dir.Path("pass.tlm")), tlm);
  EXPECT_EQ(ReadBytes(dir.Path("pass.raw")), raw);
  // Two and not four: the second run emptied the list before it added its own frames.
  EXPECT_EQ(session.frameList.Count(), 2u);
}

// A tagged line from another station is echoed and copied as every tagged line is, but not
// decoded: the store keeps its slot, and no report counts as not decoded.
TEST_F(DecodeRunTest, SourceCallLeavesOtherStationsLinesUndecoded) {
  // The other station's lines carry the tag as the addressee of a message, so they are tagged
  // although their source call is N0CALL-9. The last of them would also fail to decode; that it is
  // not reported shows that the source is checked before a report can count as failed.
  WriteBytes(dir.Path("pass.txt"),
             "VESK-1>APRS:T#001,125,040,030,010,100,10100000\r\n"
             "N0CALL-9>APRS::VESK-1   :T#005,200,040,030,010,100,10100000\r\n"
             "N0CALL-9>APRS::VESK-1   :T#12,bad\r\n");
  std::string error;
  session.sourceCall = ParseCallPattern("VESK*", error);
  const RunOutcome outcome = Run("pass.txt");
  EXPECT_EQ(
      recorder.events,
      (std::vector<std::string>{
          "started", "tagged VESK-1>APRS:T#001,125,040,030,010,100,10100000", "frame T#001 @1",
          "tagged N0CALL-9>APRS::VESK-1   :T#005,200,040,030,010,100,10100000",
          "tagged N0CALL-9>APRS::VESK-1   :T#12,bad", "finished 1"}));
  EXPECT_EQ(outcome.taggedLines, 3u);
  EXPECT_EQ(outcome.otherStations, 2u);
  EXPECT_EQ(outcome.reportsNotDecoded, 0u);
  // Slots are indexed by sequence number, so T#005 would have filled slot 5.
  EXPECT_TRUE(session.frames[5].Text.empty());
  EXPECT_EQ(ReadBytes(dir.Path("pass.raw")),
            "VESK-1>APRS:T#001,125,040,030,010,100,10100000\r\n"
            "N0CALL-9>APRS::VESK-1   :T#005,200,040,030,010,100,10100000\r\n"
            "N0CALL-9>APRS::VESK-1   :T#12,bad\r\n");
}

TEST_F(DecodeRunTest, TheFirstLineEndDecidesHowTheLogReads) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // When the first line end is a CR, with or without an LF, lines end at CR, an LF right after it
  // belongs to it, and a lone LF is text. When it is an LF, then LF, CR LF and a lone CR all end a
  // line. Empty lines do not show here, as they have no tag. The `s` literals keep the zero byte,
  // which would otherwise end the string.
  const Case cases[] = {
      {"CR LF", "VESK a\r\nVESK b\r\n", {"VESK a", "VESK b"}},
      {"CR alone", "VESK a\rVESK b\r", {"VESK a", "VESK b"}},
      {"CR first, lone LF is text", "VESK a\r\nVESK b\nVESK c\r\n", {"VESK a", "VESK b\nVESK c"}},
      {"LF", "VESK a\nVESK b\n", {"VESK a", "VESK b"}},
      {"LF first, CR LF once", "VESK a\nVESK b\r\nVESK c", {"VESK a", "VESK b", "VESK c"}},
      {"LF first, lone CR ends", "VESK a\nVESK b\rVESK c\n", {"VESK a", "VESK b", "VESK c"}},
      {"empty lines", "VESK a\r\n\r\n\rVESK b", {"VESK a", "VESK b"}},
      {"CR CR LF", "VESK a\r\rVESK b\r\n", {"VESK a", "VESK b"}},
      {"no end mark", "VESK a", {"VESK a"}},
      {"NUL and high bytes", "VESK\0\xFF\x80\r\n"s, {"VESK\0\xFF\x80"s}},
      {"empty log", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Pieces of one byte put each CR and its LF into different reads. Pieces of 1 MiB are larger
    // than any case here, so the whole log fits into one.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{1} << 20}) {
      EXPECT_EQ(LinesOf(c.bytes, piece), c.lines) << "pieces of " << piece;
    }
  }
}

TEST_F(DecodeRunTest, LineNumbersCountEveryLine) {
  WriteBytes(dir.Path("pass.txt"), "a\n\nVESK T#001,1,1,1,1,1,1\nb\nVESK T#002,1,2\n");
  Run("pass.txt");
  // The five lines are "a", an empty one, T#001, "b" and T#002. The events begin with "started"
  // and the first tagged line, so the frame is entry 2, and the failed report, after its own
  // tagged line, is entry 4.
  EXPECT_EQ(recorder.events[2], "frame T#001 @3");
  EXPECT_EQ(recorder.events[4], "not decoded @5: fewer than seven fields");
}

// Logs whose lines end at a CR are searched for the tag and only the tagged lines cut out;
// the others are counted. Every read boundary must give the same lines and line numbers: a
// tag, a CR LF or a report torn by a read, a CR that ends a read, a 'V' that is no tag.
TEST_F(DecodeRunTest, TaggedLinesAndTheirNumbersHoldAtEveryReadBoundary) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> events;  // "tagged" and "frame" events, in order
  };
  const Case cases[] = {
      {"CR LF, untagged lines between",
       "a V..K VES\r\nVESK T#001,1,1,1,1,1,1\r\nb\r\n\r\nc VESK T#002,9,8,7,6,5,4\r\nd",
       {"tagged VESK T#001,1,1,1,1,1,1", "frame T#001 @2", "tagged c VESK T#002,9,8,7,6,5,4",
        "frame T#002 @5"}},
      {"CR alone, lone LFs are text",
       "a\rb\nVESK T#003,1,1,1,1,1,1\rc\r\nVESK\nT#004,1,1,1,1,1,1\r",
       {"tagged b\nVESK T#003,1,1,1,1,1,1", "frame T#003 @2", "tagged VESK\nT#004,1,1,1,1,1,1",
        "frame T#004 @4"}},
      {"tagged first and last line, no end mark",
       "VESK T#005,1,1,1,1,1,1\r\n\r\r\nVESK T#006,1,1,1,1,1,1",
       {"tagged VESK T#005,1,1,1,1,1,1", "frame T#005 @1", "tagged VESK T#006,1,1,1,1,1,1",
        "frame T#006 @4"}},
      {"two tags in one line",
       "x\r\nVESK VESK T#007,1,1,1,1,1,1\r\n",
       {"tagged VESK VESK T#007,1,1,1,1,1,1", "frame T#007 @2"}},
  };
  session.WriteTLMFile = session.WriteRawFile = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first read ends after `piece` bytes, so over the rounds it ends at each byte of the log
    // in turn. The last round reads the whole log at once.
    for (std::size_t piece = 1; piece <= c.bytes.size(); ++piece) {
      Recorder events;
      PieceSource source(c.bytes, piece);
      DecodeLogFile(session, source, "log", {&events}, files);
      std::vector<std::string> seen;
      for (const std::string& e : events.events) {
        // Drops the start and finish entries, which are the same in every round, so that the table
        // lists just the lines and frames.
        if (e.rfind("tagged ", 0) == 0 || e.rfind("frame ", 0) == 0) seen.push_back(e);
      }
      EXPECT_EQ(seen, c.events) << "pieces of " << piece;
    }
  }
}

// Usual reports with a time at the start of their lines, cut by reads at every byte: a report,
// a time or its line end at a read's end. Each frame keeps its line's number, values and time.
TEST_F(DecodeRunTest, UsualReportsHoldAtEveryReadBoundary) {
  const std::string bytes =
      "2026-03-14T09:47:12Z [RX] VESK>APRS:T#123,125,040,030,010,100,10100000\r\n"
      "2026-03-14T09:47:13Z x\r\n"
      "2026-03-14T09:47:14Z VESK T#124,126,041,031,011,101,01100000\r\n"
      "2026-03-14T09:48:01Z VESK T#125,127,042,032,012,102,00100000";
  // Holds its own copies, so that it can be looked at after the run, when the views in the event
  // need no longer be valid. The time is kept as text, which compares and prints plainly.
  struct Frame {
    std::string label;
    std::uint64_t line;
    std::string heard;
    std::array<float, kChannelCount> values;
  };
  class Frames : public RunObserver {
   public:
    void FrameAdded(const FrameEvent& e) override {
      frames.push_back(
          {std::string(e.report.Label()), e.lineNumber, HeardTimeText(e.heard), e.frame.Values});
    }
    std::vector<Frame> frames;
  };
  // Label, line number, time and the first channel: 125 divided by 10 is 12.5, then 12.6 and 12.7.
  // The comparison is exact, so these are float literals as the stored values are floats.
  const std::vector<std::tuple<std::string, std::uint64_t, std::string, float>> expected = {
      {"T#123", 1, "2026-03-14T09:47:12Z", 12.5f},
      {"T#124", 3, "2026-03-14T09:47:14Z", 12.6f},
      {"T#125", 4, "2026-03-14T09:48:01Z", 12.7f},
  };
  session.WriteTLMFile = session.WriteRawFile = false;
  for (std::size_t piece = 1; piece <= bytes.size(); ++piece) {
    SCOPED_TRACE(testing::Message() << "pieces of " << piece);
    Frames seen;
    PieceSource source(bytes, piece);
    DecodeLogFile(session, source, "log", {&seen}, files);
    // ASSERT, since the loop below indexes `seen.frames` up to the expected size.
    ASSERT_EQ(seen.frames.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const Frame& f = seen.frames[i];
      EXPECT_EQ(std::tie(f.label, f.line, f.heard, f.values[0]), expected[i]);
      // The list was emptied when this round's run began, so entry `i` is this round's i-th frame.
      EXPECT_EQ(HeardTimeText(session.frameList.HeardAt(i)), f.heard);
    }
    EXPECT_EQ(session.frames[124].StatusBits, "01100000");
  }
}

TEST_F(DecodeRunTest, EmptyLogIsARunWithNoLines) {
  WriteBytes(dir.Path("pass.txt"), "");
  const RunOutcome outcome = Run("pass.txt");
  EXPECT_TRUE(outcome.Clean());
  EXPECT_EQ(outcome.frameCount, 0u);
  // Start and finish are told even when there is nothing between them, and both side files are
  // made: the report with its header alone, the raw copy with no bytes.
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"started", "finished 0"}));
  EXPECT_EQ(ReadBytes(dir.Path("pass.tlm")), kHeader);
  EXPECT_EQ(ReadBytes(dir.Path("pass.raw")), "");
}

TEST_F(DecodeRunTest, SwitchedOffFilesAreNeitherCreatedNorTouched) {
  WriteBytes(dir.Path("pass.txt"), "VESK T#001,1,1,1,1,1,1\r\n");
  session.WriteTLMFile = false;
  session.WriteRawFile = false;
  EXPECT_TRUE(Run("pass.txt").Clean());
  EXPECT_FALSE(Exists(dir.Path("pass.tlm")));
  EXPECT_FALSE(Exists(dir.Path("pass.raw")));

  // Now just the raw copy is on. A run truncates a side file it writes, so the old text surviving
  // shows that the `.tlm` was not opened for writing.
  WriteBytes(dir.Path("pass.tlm"), "keep me");
  session.WriteRawFile = true;
  EXPECT_TRUE(Run("pass.txt").Clean());
  EXPECT_EQ(ReadBytes(dir.Path("pass.tlm")), "keep me");
  EXPECT_EQ(ReadBytes(dir.Path("pass.raw")), "VESK T#001,1,1,1,1,1,1\r\n");
}

TEST_F(DecodeRunTest, LogThatCannotBeOpenedChangesNothing) {
  // A report from an earlier run. It must survive, so the log has to be opened successfully before
  // any side file is truncated.
  WriteBytes(dir.Path("pass.tlm"), "earlier report");
  std::filesystem::create_directory(dir.Path("folder.txt"));
  struct Case {
    const char* name;
    const char* reason;
  };
  // Linux lets a directory be opened for reading and fails only on the read, yet the second case
  // must be reported as a log that cannot be opened, before the run starts.
  const Case cases[] = {
      {"pass.txt", "cannot open the log: No such file or directory"},
      {"folder.txt", "cannot open the log: Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder is shared by the cases, so an entry from one would be blamed on the next.
    recorder.events.clear();
    const RunOutcome outcome = Run(c.name);
    EXPECT_FALSE(outcome.ran);
    ASSERT_EQ(outcome.problems.size(), 1u);
    EXPECT_EQ(outcome.problems[0].path, dir.Path(c.name));
    EXPECT_EQ(outcome.problems[0].reason, c.reason);
    // A run that never began tells its observers nothing, not even a start or a finish.
    EXPECT_TRUE(recorder.events.empty());
  }
  EXPECT_EQ(ReadBytes(dir.Path("pass.tlm")), "earlier report");
  EXPECT_FALSE(Exists(dir.Path("pass.raw")));
  EXPECT_FALSE(Exists(dir.Path("folder.raw")));
}

TEST_F(DecodeRunTest, LogWithoutReadPermission) {
  // Root is not held back by permission bits: the open would succeed and the expected reason would
  // not come.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  WriteBytes(dir.Path("pass.txt"), "VESK");
  ::chmod(dir.Path("pass.txt").c_str(), 0);
  const RunOutcome outcome = Run("pass.txt");
  EXPECT_FALSE(outcome.ran);
  EXPECT_EQ(outcome.problems.at(0).reason, "cannot open the log: Permission denied");
  EXPECT_FALSE(Exists(dir.Path("pass.tlm")));
}

TEST_F(DecodeRunTest, SideFileThatIsTheLogIsLeftAlone) {
  const std::string log = "VESK T#001,1,1,1,1,1,1\r\n";
  // The log itself is named "pass.raw", which is also the name its raw copy would get. Opening the
  // copy for writing would empty the log before it is read.
  WriteBytes(dir.Path("pass.raw"), log);
  RunOutcome outcome = Run("pass.raw");
  EXPECT_EQ(outcome.frameCount, 1u);
  // The refused file is one problem; the frame is still decoded and the other side file is still
  // written.
  ASSERT_EQ(outcome.problems.size(), 1u);
  EXPECT_EQ(outcome.problems[0].path, dir.Path("pass.raw"));
  EXPECT_EQ(ReadBytes(dir.Path("pass.raw")), log);
  EXPECT_NE(ReadBytes(dir.Path("pass.tlm")).find("T#001"), std::string::npos);

  // A link to the log counts as the log.
  std::filesystem::create_symlink(dir.Path("pass.raw"), dir.Path("link.txt"));
  // Here the names differ, but "link.txt" and "link.tlm" both lead to "pass.raw". Comparing the
  // paths as written would miss that; what they lead to has to be compared.
  std::filesystem::create_symlink(dir.Path("pass.raw"), dir.Path("link.tlm"));
  outcome = Run("link.txt");
  ASSERT_EQ(outcome.problems.size(), 1u);
  EXPECT_EQ(outcome.problems[0].path, dir.Path("link.tlm"));
  EXPECT_EQ(ReadBytes(dir.Path("pass.raw")), log);
}

TEST_F(DecodeRunTest, FailedSideFileStillDecodesEverything) {
  WriteBytes(dir.Path("pass.txt"), "VESK T#001,1,1,1,1,1,1\r\nVESK T#002,1,1,1,1,1,1\r\n");
  // A directory in the place of the `.tlm` makes opening it for writing fail, for root as well,
  // which a permission bit would not do.
  std::filesystem::create_directory(dir.Path("pass.tlm"));
  const RunOutcome outcome = Run("pass.txt");
  // `ran` stays true, since the log was read to its end; `Clean` is false because of the recorded
  // problem.
  EXPECT_TRUE(outcome.ran);
  EXPECT_FALSE(outcome.Clean());
  EXPECT_EQ(outcome.frameCount, 2u);
  ASSERT_EQ(outcome.problems.size(), 1u);
  EXPECT_EQ(outcome.problems[0].path, dir.Path("pass.tlm"));
  EXPECT_EQ(outcome.problems[0].reason, "Is a directory");
  EXPECT_EQ(ReadBytes(dir.Path("pass.raw")),
            "VESK T#001,1,1,1,1,1,1\r\nVESK T#002,1,1,1,1,1,1\r\n");
}

// Fails every append after the first, as a disk that fills up would.
class FillingFiles : public DiskSideFiles {
 public:
  using DiskSideFiles::DiskSideFiles;
  // The first call writes to the real file, so the test can see what stays there. Later calls
  // return false with a reason, which ends up as the reason of the run's problem.
  bool AppendRawLine(std::string_view line, std::string& error) override {
    ++calls;
    if (calls > 1) {
      error = "No space left on device";
      return false;
    }
    return DiskSideFiles::AppendRawLine(line, error);
  }
  int calls = 0;
};

TEST_F(DecodeRunTest, FailedAppendStopsThatFileOnly) {
  WriteBytes(dir.Path("pass.txt"), "VESK T#001,1,1,1,1,1,1\nVESK T#002,1,1,1,1,1,1\nVESK x\n");
  FillingFiles filling(session.channels, session.decimalMark);
  const RunOutcome outcome =
      FollowedRun(session, {&recorder}, filling).Run(dir.Path("pass.txt"), false);
  // Three lines are tagged, but after the second append fails the third is not tried, so the count
  // stops at 2.
  EXPECT_EQ(filling.calls, 2);
  EXPECT_EQ(outcome.frameCount, 2u);
  ASSERT_EQ(outcome.problems.size(), 1u);
  EXPECT_EQ(outcome.problems[0].path, dir.Path("pass.raw"));
  EXPECT_EQ(outcome.problems[0].reason, "No space left on device");
  // The line written before the failure stays. Its end is CR LF although the log's is LF, as raw
  // lines are written with an end of their own.
  EXPECT_EQ(ReadBytes(dir.Path("pass.raw")), "VESK T#001,1,1,1,1,1,1\r\n");
  EXPECT_NE(ReadBytes(dir.Path("pass.tlm")).find("T#002"), std::string::npos);
}

TEST_F(DecodeRunTest, ReadErrorEndsTheRunAndKeepsWhatWasDecoded) {
  session.WriteTLMFile = session.WriteRawFile = false;
  PieceSource source("VESK T#001,1,1,1,1,1,1\r\nVESK T#002,1,1,1,1,1,1\r\nVESK T#003,1,1", 7,
                     /*failAtEnd=*/true);
  const RunOutcome outcome = DecodeLogFile(session, source, "pass.txt", {&recorder}, files);
  EXPECT_EQ(outcome.frameCount, 2u);
  EXPECT_FALSE(outcome.Clean());
  ASSERT_EQ(outcome.problems.size(), 1u);
  EXPECT_EQ(outcome.problems[0].reason,
            "read error after line 2: Input/output error; the run ended there and kept the "
            "frames decoded so far");
  // Observers hear the finish after a read error too, with the count of the frames kept.
  EXPECT_EQ(recorder.events.back(), "finished 2");
}

// Writes down every frame event as one line of text.
class EventText : public RunObserver {
 public:
  explicit EventText(unsigned hooks = kEveryLine) : hooks_(hooks) {}
  // Tells the run which per-line notifications to deliver to this observer. The default takes them
  // all; start and finish come whatever is returned here.
  [[nodiscard]] unsigned PerLineHooks() const override { return hooks_; }
  void RunStarted() override { seen.push_back("started"); }
  void TaggedLine(std::string_view /*line*/) override { seen.push_back("tagged"); }
  // The format is label, line number, time, line in brackets, source and station. A missing time
  // leaves two spaces before the bracket, as in "T#003 @4  [", and an unknown station leaves the
  // text ending in "station ".
  void FrameAdded(const FrameEvent& e) override {
    seen.push_back(std::string(e.report.Label()) + " @" + std::to_string(e.lineNumber) + " " +
                   HeardTimeText(e.heard) + " [" + std::string(e.line) + "] from " +
                   std::string(e.source) + (e.sourceKind == SourceKind::kLog ? " (log)" : "") +
                   " station " + std::string(e.Station()));
  }
  void RunFinished(std::size_t count) override {
    seen.push_back("finished " + std::to_string(count));
  }
  std::vector<std::string> seen;

 private:
  unsigned hooks_;
};

TEST_F(DecodeRunTest, EachFrameEventCarriesItsLineTimeSourceAndStation) {
  // The station is the call after "qAR", DL2XYZ. The line that came by "TCPIP*" and "qAC" gives
  // "APRS-IS" and not the server T2EU, and a line without a path gives an empty station. The
  // fraction .5 is printed as .500, without a Z since the log's time has none.
  WriteBytes(dir.Path("pass.txt"),
             "2026-12-24T09:47:12Z DL1ABC>APRS,qAR,DL2XYZ:VESK T#001,1,1,1,1,1,1\r\n"
             "untagged\r\n"
             "2026-12-24 09:48:00.5 DL1ABC>APRS,TCPIP*,qAC,T2EU:VESK T#002,1,1,1,1,1,1\r\n"
             "VESK T#003,1,1,1,1,1,1");
  EventText events;
  FollowedRun(session, {&events}, files).Run(dir.Path("pass.txt"), false);
  const std::string from = " from " + dir.Path("pass.txt") + " (log) station ";
  EXPECT_EQ(events.seen, (std::vector<std::string>{
                             "started", "tagged",
                             "T#001 @1 2026-12-24T09:47:12Z [2026-12-24T09:47:12Z "
                             "DL1ABC>APRS,qAR,DL2XYZ:VESK T#001,1,1,1,1,1,1]" +
                                 from + "DL2XYZ",
                             "tagged",
                             "T#002 @3 2026-12-24T09:48:00.500 [2026-12-24 09:48:00.5 "
                             "DL1ABC>APRS,TCPIP*,qAC,T2EU:VESK T#002,1,1,1,1,1,1]" +
                                 from + "APRS-IS",
                             "tagged", "T#003 @4  [VESK T#003,1,1,1,1,1,1]" + from, "finished 3"}));
}

// Every observer of a run hears the run's start and end, in the order they were added, and only
// the per-line notifications it takes; a null observer is left out.
TEST_F(DecodeRunTest, EachObserverHearsThePerLineNotificationsItTakes) {
  EventText all;
  EventText frames(RunObserver::kFrames);
  EventText ends(RunObserver::kNoLine);
  // One line with a frame and one tagged line without a report, so the three observers must end up
  // with three different lists.
  PieceSource source("VESK T#001,1,1,1,1,1,1\r\nVESK beacon\r\n", 64);
  session.WriteTLMFile = session.WriteRawFile = false;
  // The null stands between two real observers, so those after it must still be heard.
  DecodeLogFile(session, source, "log", {&ends, nullptr, &frames, &all}, files);
  const std::string frame = "T#001 @1  [VESK T#001,1,1,1,1,1,1] from log (log) station ";
  EXPECT_EQ(all.seen,
            (std::vector<std::string>{"started", "tagged", frame, "tagged", "finished 1"}));
  EXPECT_EQ(frames.seen, (std::vector<std::string>{"started", frame, "finished 1"}));
  EXPECT_EQ(ends.seen, (std::vector<std::string>{"started", "finished 1"}));
}

// The session's pass tally, attached to each run, counts that run's frames and no earlier ones.
TEST_F(DecodeRunTest, ThePassTallyCountsTheRunItIsAttachedTo) {
  WriteBytes(dir.Path("a.txt"), "VESK T#001,1,1,1,1,1,1\r\nVESK T#003,1,1,1,1,1,1\r\n");
  WriteBytes(dir.Path("b.txt"), "2026-12-24T09:47:12Z VESK T#010,4,1,1,1,1,10100000\r\n");
  PassTally tally;
  FollowedRun(session, {&tally}, files).Run(dir.Path("a.txt"), false);
  EXPECT_EQ(tally.Heard(), 2u);
  // The labels go from T#001 to T#003, so one frame, T#002, is missing.
  EXPECT_EQ(tally.Missed(), 1u);
  FollowedRun(session, {&tally}, files).Run(dir.Path("b.txt"), false);
  EXPECT_EQ(tally.Heard(), 1u);
  // Had the tally carried over from the first run, the step from T#003 to T#010 would count six
  // missing frames.
  EXPECT_EQ(tally.Missed(), 0u);
  EXPECT_EQ(HeardTimeText(tally.First()), "2026-12-24T09:47:12Z");
  // The one frame of this run is both the largest and the last. Comparing it with the stored float
  // avoids writing 0.4 in another precision.
  EXPECT_EQ(tally.Channel(0).max, session.frames[10].Values[0]);
}

// A followed log that the receiver writes piece by piece.
class FollowTest : public DecodeRunTest {
 protected:
  // Opens the log by its name on each call, so after a rename the bytes go to whatever file has
  // the name then. The stream is closed on return, which puts the bytes into the file before the
  // next `Look`.
  void Append(std::string_view bytes) {
    std::ofstream out(dir.Path("pass.txt"), std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // The side files of a run without following over `bytes`, in a folder of their own.
  std::pair<std::string, std::string> FullRunOver(const std::string& bytes) {
    // A fresh session and folder, so nothing the followed run has done can leak into the files it
    // is measured against. Both are read into strings before the folder goes away.
    TempDir other;
    WriteBytes(other.Path("pass.txt"), bytes);
    DecoderSession fresh;
    DiskSideFiles sideFiles(fresh.channels, fresh.decimalMark);
    FollowedRun(fresh, {}, sideFiles).Run(other.Path("pass.txt"), false);
    return {ReadBytes(other.Path("pass.tlm")), ReadBytes(other.Path("pass.raw"))};
  }
  std::pair<std::string, std::string> SideFiles() {
    return {ReadBytes(dir.Path("pass.tlm")), ReadBytes(dir.Path("pass.raw"))};
  }
  // Lets a case's change, written down before its run exists, call `Look` in the middle of a
  // change. It owns nothing and holds good only within one turn of the loop that sets it.
  FollowedRun* running = nullptr;

  // Whether this process still has the log open.
  bool LogOpen() {
    // On Linux each entry here is a link to the file behind an open descriptor. The path is
    // compared as the kernel gives it, so this answers for a log that is still under its name.
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
      // With an error code `read_symlink` returns an empty path instead of throwing, so an entry
      // that cannot be read simply does not match.
      std::error_code ec;
      if (std::filesystem::read_symlink(fd.path(), ec) == dir.Path("pass.txt")) return true;
    }
    return false;
  }
};

TEST_F(FollowTest, AppendedPiecesGiveWhatAFullRunOverTheBytesSoFarGives) {
  const std::vector<std::string> pieces = {
      "noise\r\nVESK T#001,125,040,030,010,100,10100000\r\nVESK T#0",  // a line cut in two
      "02,3,,1,0.5,61,0\r",                                            // a CR LF cut in two
      "\nVESK beacon\r\nVESK T#003,1,1,1,1,1,1",                       // held: no end mark yet
      "",                                                              // nothing new
      "\r\nother\r\nVESK T#004,2,2,2,2,2,2 held at the end",
  };
  Append(pieces[0]);
  FollowedRun run(session, {&recorder}, files);
  run.Run(dir.Path("pass.txt"), true);
  ASSERT_TRUE(run.Following());
  // The log's bytes so far. For the comparison they are cut after the last CR or LF, because a
  // full run would decode the incomplete line that the followed run still holds.
  std::string written = pieces[0];
  // The second piece ends in a CR, which completes T#002 at once: 2 frames without waiting for the
  // LF. T#003 is held through the third and fourth pieces, so the count stays 2 until its line end
  // arrives with the fifth; T#004 is then held in turn.
  const std::size_t frames[] = {1, 2, 2, 2, 3};
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    SCOPED_TRACE("after piece " + std::to_string(i));
    // The first piece was read by `Run` itself, so round 0 checks the state that following starts
    // from.
    if (i > 0) {
      Append(pieces[i]);
      written += pieces[i];
      const FollowedRun::Appended appended = run.Look();
      EXPECT_TRUE(appended.ended.empty()) << appended.ended;
      EXPECT_TRUE(appended.problems.empty());
    }
    EXPECT_EQ(session.frameList.Count(), frames[i]);
    // Apart from the incomplete last line, which is held.
    EXPECT_EQ(SideFiles(), FullRunOver(written.substr(0, written.find_last_of("\r\n") + 1)));
  }
  // Switching the follow off decodes the held line as the last line of a run, and closes.
  EXPECT_TRUE(LogOpen());
  // The held line is T#004's, so one more line is decoded, and the files then match a full run
  // over all the bytes.
  const FollowedRun::Appended last = run.Stop(true);
  EXPECT_EQ(last.lines, 1u);
  EXPECT_FALSE(run.Following());
  EXPECT_FALSE(LogOpen());
  EXPECT_EQ(SideFiles(), FullRunOver(written));

  // Nothing decoded twice: each frame came once, in log order.
  std::vector<std::string> added;
  for (const std::string& e : recorder.events) {
    if (e.rfind("frame ", 0) == 0) added.push_back(e);
  }
  EXPECT_EQ(added, (std::vector<std::string>{"frame T#001 @2", "frame T#002 @3", "frame T#003 @5",
                                             "frame T#004 @7"}));
  EXPECT_EQ(run.Look().lines, 0u);  // a run that no longer follows reads nothing
}

TEST_F(FollowTest, FollowingEndsWhenTheLogIsTruncatedOrReplaced) {
  struct Case {
    const char* name;
    std::function<void()> change;
    const char* reason;
    std::size_t frames;  // after the change
  };
  // After truncation the frame already decoded stays, so the count is 1. After the rotation the
  // old file adds T#002 and the unfinished T#003, as nothing more will come for that line, which
  // makes 3; T#009 in the new file is not read.
  const Case cases[] = {
      {"truncated", [this] { std::filesystem::resize_file(dir.Path("pass.txt"), 5); },
       "the log became shorter", 1},
      {"rotated: what the old file still held is read first",
       [this] {
         // Written before the rename, so the bytes land in the old file, and no `Look` has read
         // them yet.
         Append("VESK T#002,1,1,1,1,1,1\r\nVESK T#003,1,1,1,1,1,1");
         std::filesystem::rename(dir.Path("pass.txt"), dir.Path("pass.txt.1"));
         WriteBytes(dir.Path("pass.txt"), "VESK T#009,1,1,1,1,1,1\r\n");
       },
       "another file has taken the log's name", 3},
      {"deleted, then created anew",
       [this] {
         std::filesystem::remove(dir.Path("pass.txt"));
         // Between the two steps of a rotation: the old file is followed on.
         EXPECT_EQ(running->Look().ended, "");
         EXPECT_TRUE(running->Following());
         // The run still has the removed file open, so its inode number is not free and the new
         // file is sure to differ from it.
         WriteBytes(dir.Path("pass.txt"), "");
       },
       "another file has taken the log's name", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir.Path("pass.txt"), "VESK T#001,1,1,1,1,1,1\r\n");
    FollowedRun run(session, {&recorder}, files);
    run.Run(dir.Path("pass.txt"), true);
    // Must be set before `change`, since the third case calls `Look` through it.
    running = &run;
    c.change();
    const FollowedRun::Appended appended = run.Look();
    EXPECT_EQ(appended.ended, c.reason);
    EXPECT_FALSE(run.Following());
    EXPECT_FALSE(LogOpen());
    EXPECT_EQ(session.frameList.Count(), c.frames);
  }
}

// The log's writer made a new file under its name after the old one was moved: the run reads
// the old file to its end, then goes on in the new one as the rest of the same run.
TEST_F(FollowTest, ANewFileUnderTheLogsNameGoesOnAsTheSameRun) {
  WriteBytes(dir.Path("pass.txt"), "VESK T#001,1,1,1,1,1,1\r\n");
  FollowedRun run(session, {&recorder}, files);
  run.Run(dir.Path("pass.txt"), true);
  Append("VESK T#002,2,2,2,2,2,2\r\nVESK half");  // read before the move
  std::filesystem::rename(dir.Path("pass.txt"), dir.Path("pass.txt.1"));
  WriteBytes(dir.Path("pass.txt"), "VESK T#003,3,3,3,3,3,3\r\n");
  struct stat made {};
  ASSERT_EQ(::stat(dir.Path("pass.txt").c_str(), &made), 0);

  // The device and inode numbers say which file the writer made, so the run can tell it from any
  // other file that has taken the name.
  const FollowedRun::Appended appended = run.FollowNewFile(made.st_dev, made.st_ino);
  EXPECT_EQ(appended.ended, "");
  // The lines are T#002, "VESK half" and T#003: the rest of the old file and the start of the new
  // one in a single call.
  EXPECT_EQ(appended.lines, 3u);  // the half line ends where the old file does
  EXPECT_EQ(run.CurrentState(), FollowedRun::State::kFollowing);
  Append("VESK T#004,4,4,4,4,4,4\r\n");
  EXPECT_EQ(run.Look().lines, 1u);
  EXPECT_EQ(session.frameList.Count(), 4u);
  // Line numbers run on across the two files: T#001, T#002 and the half line are 1 to 3, T#003 is
  // 4 and T#004 is 5.
  EXPECT_EQ(recorder.events.back(), "frame T#004 @5");
  EXPECT_EQ(SideFiles(), FullRunOver("VESK T#001,1,1,1,1,1,1\r\nVESK T#002,2,2,2,2,2,2\r\n"
                                     "VESK half\r\nVESK T#003,3,3,3,3,3,3\r\n"
                                     "VESK T#004,4,4,4,4,4,4\r\n"));

  // A file under the name that is not the new one the writer made ends following. The old
  // file still exists, so the file under the name cannot have its number.
  std::filesystem::remove(dir.Path("pass.txt"));
  WriteBytes(dir.Path("pass.txt"), "");
  struct stat other {};
  ASSERT_EQ(::stat(dir.Path("pass.txt.1").c_str(), &other), 0);
  EXPECT_EQ(run.FollowNewFile(other.st_dev, other.st_ino).ended,
            "another file has taken the log's name");
  EXPECT_FALSE(run.Following());
}

TEST_F(FollowTest, ARunWithoutFollowingDecodesTheLastLineAndCloses) {
  // No line end: a followed run would hold this line, but one without following takes the end of
  // the file as its end.
  WriteBytes(dir.Path("pass.txt"), "VESK T#001,1,1,1,1,1,1");
  FollowedRun run(session, {&recorder}, files);
  EXPECT_EQ(run.Run(dir.Path("pass.txt"), false).frameCount, 1u);
  EXPECT_FALSE(run.Following());
  EXPECT_FALSE(LogOpen());
}

TEST_F(FollowTest, TheStateTellsWhenTheLogsNameIsGoneAndWhyFollowingEnded) {
  WriteBytes(dir.Path("pass.txt"), "VESK T#001,1,1,1,1,1,1\r\n");
  FollowedRun run(session, {&recorder}, files);
  // -1 means that there is nothing to look at again, both before a run and after following has
  // ended. While a log is followed the wait is limited.
  EXPECT_EQ(run.WaitMs(), -1);
  run.Run(dir.Path("pass.txt"), true);
  EXPECT_EQ(run.CurrentState(), FollowedRun::State::kFollowing);
  EXPECT_EQ(run.WaitMs(), FollowedRun::kLongestWaitMs);

  std::filesystem::remove(dir.Path("pass.txt"));
  run.Look();
  EXPECT_EQ(run.CurrentState(), FollowedRun::State::kNameGone);
  // A missing name does not end following: the old file may still grow, and the wait stays limited
  // so that a new file under the name is noticed.
  EXPECT_TRUE(run.Following());
  EXPECT_EQ(run.WaitMs(), FollowedRun::kLongestWaitMs);

  WriteBytes(dir.Path("pass.txt"), "");
  EXPECT_EQ(run.Look().ended, "another file has taken the log's name");
  EXPECT_EQ(run.CurrentState(), FollowedRun::State::kEnded);
  EXPECT_EQ(run.EndReason(), "another file has taken the log's name");
  EXPECT_EQ(run.WaitMs(), -1);
  EXPECT_EQ(run.Look().lines, 0u);
  EXPECT_FALSE(LogOpen());
}

// Switching following on after a run goes on from where the run ended, as if the run had
// followed from the start, or says why it cannot.
TEST_F(FollowTest, FollowingResumesAfterARunOnlyWhereNothingWasDecodedTorn) {
  struct Case {
    const char* name;
    const char* log;
    std::function<void()> change;  // between the run and the resume
    const char* why;               // empty: it resumes
  };
  // The unfinished line was already decoded as T#002 with too few fields, so bytes that complete
  // it later could not be joined to it. A changed switch would leave a side file with part of the
  // log.
  const Case cases[] = {
      {"grown", "VESK T#001,1,1,1,1,1,1\r\n", [this] { Append("VESK T#002,2,2,2,2,2,2\r\n"); }, ""},
      {"unfinished last line", "VESK T#001,1,1,1,1,1,1\r\nVESK T#002,2,2", [] {},
       "its last line had no line end and was decoded as it stood"},
      {"a switch changed", "VESK T#001,1,1,1,1,1,1\r\n", [this] { session.WriteRawFile = false; },
       "a side-file switch has changed since its run"},
      {"shorter", "VESK T#001,1,1,1,1,1,1\r\n",
       [this] { std::filesystem::resize_file(dir.Path("pass.txt"), 3); }, "the log became shorter"},
      {"replaced", "VESK T#001,1,1,1,1,1,1\r\n",
       [this] {
         std::filesystem::rename(dir.Path("pass.txt"), dir.Path("old.txt"));
         // Starts with the same line as the old log and is longer, so neither its size nor its
         // beginning gives it away; the file's identity must.
         WriteBytes(dir.Path("pass.txt"), "VESK T#001,1,1,1,1,1,1\r\nmore\r\n");
       },
       "another file has taken the log's name"},
      {"gone", "VESK T#001,1,1,1,1,1,1\r\n",
       [this] { std::filesystem::remove(dir.Path("pass.txt")); },
       "cannot open the log: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir.Path("old.txt"));
    // Undoes the case that turns the switch off, which would otherwise fail the cases after it.
    session.WriteRawFile = true;
    WriteBytes(dir.Path("pass.txt"), c.log);
    FollowedRun run(session, {&recorder}, files);
    run.Run(dir.Path("pass.txt"), false);
    c.change();
    EXPECT_EQ(run.Resume(), c.why);
    EXPECT_EQ(run.Following(), std::string(c.why).empty());
    EXPECT_EQ(LogOpen(), run.Following());
    // The refused cases end here, with the log closed. Of the table, just "grown" goes on.
    if (!run.Following()) continue;
    // Reads T#002, which was appended between the run and the resume; T#003 comes while the log is
    // followed. The side files must then hold all three frames once, as after one run over the
    // whole log.
    run.Look();
    Append("VESK T#003,3,3,3,3,3,3\r\n");
    run.Look();
    run.Stop(true);
    EXPECT_EQ(SideFiles(), FullRunOver(ReadBytes(dir.Path("pass.txt"))));
  }
}

}  // namespace
}  // namespace vesk
