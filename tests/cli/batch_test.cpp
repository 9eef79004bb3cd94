/*
 * Runs the batch tool over small logs and checks its exit status, its two output streams and its
 * side files. Each test starts with a temporary folder holding two logs and adds others where
 * needed. Batch runs the tool inside the test process with a point as decimal mark; RunTool starts
 * the built program for the locale test. A log's summary line goes to stdout, or to stderr when
 * --csv gives stdout to the rows, so the options decide which stream a test reads. Status 1 stands
 * for a failed log or side file, 2 for wrong arguments.
 */
#include "cli/batch.h"

#include <algorithm>
#include <string>
#include <vector>

#include "tests/cli/batch_support.h"
#include "tests/test_files.h"

namespace vesk {
namespace {

class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(dir.Path("pass.txt"),
               "noise\r\n"
               "VESK T#123,125,040,030,010,100,10100000\r\n"
               "VESK beacon\r\n"
               "VESK T#12,1,1,1,1,1,1\r\n"
               "VESK T#-12,1,1,1,1,1,1\r\n"
               "VESK T#\"7\",2,4,6,8,61,1\"1,x\r\n");
    WriteBytes(dir.Path("quiet.txt"), "nothing tagged here\r\n");
  }
  TempDir dir;
};

TEST_F(BatchTest, SummarisesEachLogInOrder) {
  const Result r = Batch({dir.Path("pass.txt"), dir.Path("quiet.txt")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, dir.Path("pass.txt") + ": 2 frames, 5 tagged lines, 2 reports not decoded\n" +
                       dir.Path("quiet.txt") +
                       ": no VESK frames found, 0 tagged lines, 0 reports not decoded\n");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(Exists(dir.Path("pass.tlm")));
  EXPECT_EQ(ReadBytes(dir.Path("quiet.raw")), "");
}

TEST_F(BatchTest, VerboseTellsWhyReportsWereNotDecoded) {
  const Result r = Batch({"--verbose", "--no-tlm", "--no-raw", dir.Path("pass.txt")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, dir.Path("pass.txt") +
                       ":4: report not decoded: no comma after the sequence characters\n" +
                       dir.Path("pass.txt") +
                       ":5: report not decoded: sequence number outside 0 to 999\n" +
                       dir.Path("pass.txt") + ":6: report damaged: status bits are \"1\"1\"\n");
  EXPECT_FALSE(Exists(dir.Path("pass.tlm")));
  EXPECT_FALSE(Exists(dir.Path("pass.raw")));
}

TEST_F(BatchTest, CsvHoldsOneQuotedRowPerFrame) {
  WriteBytes(dir.Path("a,b.txt"), "VESK T#001,3,1,1,1,0,1\n");
  const Result r = Batch({"--csv", "--no-raw", dir.Path("pass.txt"), dir.Path("a,b.txt")});
  EXPECT_EQ(r.status, 0);
  const std::string quoted = "\"" + dir.Path("a,b.txt") + "\"";
  EXPECT_EQ(r.out,
            "log,line,label,bus_voltage_V,solar_current_mA,battery_current_mA,load_current_mA,"
            "tx_temp_C,status_bits,heard,damaged\r\n" +
                dir.Path("pass.txt") + ",2,T#123,12.5,80,60,20,15.17,10100000,,\r\n" +
                dir.Path("pass.txt") + ",6,\"T#\"\"7\"\"\",0.2,8,12,16,0.3,\"1\"\"1\",,1\r\n" +
                quoted + ",1,T#001,0.3,2,2,2,-33.02,1,,1\r\n");
  EXPECT_NE(r.err.find("pass.txt: 2 frames"), std::string::npos);
}

// With --summary each log's line is followed by its pass: times, counts, and each channel's
// figures over every frame as it arrived (the repeated T#003 counts with both its values).
TEST_F(BatchTest, SummaryTellsThePassAfterTheLogsLine) {
  WriteBytes(dir.Path("timed.txt"),
             "2026-12-24T09:00:00Z VESK>APRS:T#001,100,040,030,010,100,10100000\r\n"
             "2026-12-24T09:00:30Z VESK>APRS:T#003,120,040,030,010,100,10100000\r\n"
             "2026-12-24T09:01:00Z VESK>APRS:T#003,110,040,030,010,100,10100000\r\n");
  // Of the numbers 001 to 003 only 002 is absent: missed 1, loss 33.3 %. The bus voltages are 10,
  // 12 and 11, so the mean is 33 / 3 = 11.
  const Result r = Batch({"--summary", "--no-tlm", "--no-raw", dir.Path("timed.txt")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, dir.Path("timed.txt") +
                       ": 3 frames, 3 tagged lines, 0 reports not decoded\n"
                       "first  2026-12-24T09:00:00Z\n"
                       "last   2026-12-24T09:01:00Z   span 00:01:00\n"
                       "frames heard 3   missed 1   repeated 1   out of order 0   not numbered 0   "
                       "damaged 0   loss 33.3 %\n"
                       "Bus Voltage          min 10   mean 11   max 12   V\n"
                       "Solar Current        min 80   mean 80   max 80   mA\n"
                       "Battery Current      min 60   mean 60   max 60   mA\n"
                       "Load Current         min 20   mean 20   max 20   mA\n"
                       "TX Temp              min 15.17   mean 15.17   max 15.17   \u00b0C\n");
  // A log without times and numbered frames: no time lines, and no loss to tell; its one frame
  // is damaged (one status bit), so no channel has a figure either.
  WriteBytes(dir.Path("mic.txt"), "VESK T#MIC,1,1,1,1,1,1\r\n");
  const Result mic = Batch({"--summary", "--no-tlm", "--no-raw", dir.Path("mic.txt")});
  // T#MIC decodes but has no number that could be missed or repeated, so it counts as not
  // numbered. A dash stands where there is no figure to give.
  EXPECT_NE(mic.out.find("\nframes heard 1   missed 0   repeated 0   out of order 0   not "
                         "numbered 1   damaged 1   loss \u2014\n"
                         "Bus Voltage          min \u2014   mean \u2014   max \u2014   V\n"),
            std::string::npos)
      << mic.out;
}

// A damaged report is decoded as ever, but named with --verbose, marked in the CSV and left out
// of the summary's channel figures.
TEST_F(BatchTest, DamagedReportsAreToldApart) {
  WriteBytes(dir.Path("damaged.txt"),
             "VESK T#001,120,040,030,010,100,10100000\r\n"
             "VESK T#002,13x,040,030,010,100,10100000\r\n"
             "VESK T#003,100,040,030,010,100,10100000\r\n");
  const Result r =
      Batch({"--csv", "--summary", "--verbose", "--no-tlm", "--no-raw", dir.Path("damaged.txt")});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(",2,T#002,1.3,80,60,20,15.17,10100000,,1\r\n"), std::string::npos) << r.out;
  // The damaged frame still counts as heard, so 002 is not missed and the loss is 0.0 %. Its 13x
  // reads as 1.3 V but stays out of the figures: the minimum is 10 and the mean (12 + 10) / 2 =
  // 11.
  EXPECT_EQ(r.err, dir.Path("damaged.txt") + ":2: report damaged: Bus Voltage is \"13x\"\n" +
                       dir.Path("damaged.txt") +
                       ": 3 frames, 3 tagged lines, 0 reports not decoded\n"
                       "frames heard 3   missed 0   repeated 0   out of order 0   not numbered 0   "
                       "damaged 1   loss 0.0 %\n"
                       "Bus Voltage          min 10   mean 11   max 12   V\n"
                       "Solar Current        min 80   mean 80   max 80   mA\n"
                       "Battery Current      min 60   mean 60   max 60   mA\n"
                       "Load Current         min 20   mean 20   max 20   mA\n"
                       "TX Temp              min 15.17   mean 15.17   max 15.17   \u00b0C\n");
}

// With --source-call only the station's own tagged lines are decoded; the others are counted
// and still copied, so the .raw copy is the same as without it.
TEST_F(BatchTest, SourceCallDecodesOnlyThatStationsLines) {
  // The second line comes from N0CALL-9 and only names VESK-1 as addressee, so it must not pass
  // for VESK-1's own. The fourth has no source call and counts as another station's under each
  // call tried.
  const std::string lines[] = {
      "2026-12-24T09:00:00Z VESK-1>APRS:T#001,125,040,030,010,100,10100000",
      "2026-12-24T09:00:10Z N0CALL-9>APRS::VESK-1   :T#005,200,040,030,010,100,10100000",
      "VESK-3>APRS:T#002,125,040,030,010,100,10100000",
      "VESK beacon without a source call",
  };
  std::string log = "noise\r\n";
  std::string raw;
  for (const std::string& line : lines) {
    log += line + "\r\n";
    raw += line + "\r\n";
  }
  WriteBytes(dir.Path("calls.txt"), log);
  struct Case {
    std::vector<std::string> call;
    const char* line;  // after "LOG: "
    std::vector<std::string> labels;
  };
  // Case is ignored and * accepts different SSIDs: vesk* matches VESK-1 and VESK-3, which leaves
  // the N0CALL-9 line and the beacon as the 2 from other stations.
  const Case cases[] = {
      {{}, "3 frames, 4 tagged lines, 0 reports not decoded", {"T#001", "T#005", "T#002"}},
      {{"--source-call", "VESK-1"},
       "1 frame, 4 tagged lines, 0 reports not decoded, 3 tagged lines from other stations",
       {"T#001"}},
      {{"--source-call", "vesk*"},
       "2 frames, 4 tagged lines, 0 reports not decoded, 2 tagged lines from other stations",
       {"T#001", "T#002"}},
      {{"--source-call", "N0CALL-9"},
       "1 frame, 4 tagged lines, 0 reports not decoded, 3 tagged lines from other stations",
       {"T#005"}},
      {{"--source-call", "VESK-2"},
       "no VESK frames found, 4 tagged lines, 0 reports not decoded, "
       "4 tagged lines from other stations",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> args = c.call;
    args.insert(args.end(), {"--csv", dir.Path("calls.txt")});
    const Result r = Batch(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, dir.Path("calls.txt") + ": " + c.line + "\n");
    std::vector<std::string> labels;
    // Steps from one CR LF to the next, beginning with the header's. The label is the five
    // characters after the next comma that precedes T#, such as T#001. The last CR LF has nothing
    // behind it, which ends the loop.
    for (std::size_t at = r.out.find("\r\n"); at + 2 < r.out.size();
         at = r.out.find("\r\n", at + 2)) {
      labels.push_back(r.out.substr(r.out.find(",T#", at) + 1, 5));
    }
    EXPECT_EQ(labels, c.labels);
    // All cases write to the same folder, so this and the .tlm count also show that a run replaces
    // earlier side files instead of adding to them.
    EXPECT_EQ(ReadBytes(dir.Path("calls.raw")), raw);
    const std::string tlm = ReadBytes(dir.Path("calls.tlm"));
    EXPECT_EQ(std::count(tlm.begin(), tlm.end(), '\r'), 3 + 8 * c.labels.size());
  }
}

TEST_F(BatchTest, CsvHeaderComesOnceJustBeforeTheRowsOfTheFirstLogThatOpens) {
  const Result none = Batch({"--csv", dir.Path("missing.txt"), dir.Path("folder")});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");

  // quiet.txt is the first log to open and has no rows, yet the header comes. pass.txt is given
  // twice and gives its two rows each time.
  const Result some = Batch({"--csv", dir.Path("missing.txt"), dir.Path("quiet.txt"),
                             dir.Path("pass.txt"), dir.Path("pass.txt")});
  EXPECT_EQ(some.status, 1);
  EXPECT_EQ(some.out.rfind("log,line,label,", 0), 0u);
  EXPECT_EQ(some.out.find("log,line,label,", 1), std::string::npos);
  EXPECT_EQ(std::count(some.out.begin(), some.out.end(), '\n'), 1 + 2 * 2);
}

TEST_F(BatchTest, BadLogsAreReportedAndTheOthersStillRun) {
  std::filesystem::create_directory(dir.Path("folder"));
  // A folder of this name blocks the raw copy. pass.txt is still decoded and gets its summary
  // line, but the status becomes 1.
  std::filesystem::create_directory(dir.Path("pass.raw"));
  const Result r = Batch({dir.Path("missing.txt"), dir.Path("folder"), dir.Path("pass.txt")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vesk-decoder-cli: " + dir.Path("missing.txt") +
                       ": cannot open the log: No such file or directory\n"
                       "vesk-decoder-cli: " +
                       dir.Path("folder") + ": cannot open the log: Is a directory\n" +
                       "vesk-decoder-cli: " + dir.Path("pass.raw") + ": Is a directory\n");
  EXPECT_EQ(r.out, dir.Path("pass.txt") + ": 2 frames, 5 tagged lines, 2 reports not decoded\n");
  EXPECT_FALSE(Exists(dir.Path("missing.tlm")));
  EXPECT_FALSE(Exists(dir.Path("folder.tlm")));
}

TEST_F(BatchTest, LogThatIsItsOwnSideFile) {
  WriteBytes(dir.Path("x.raw"), "VESK T#001,1,1,1,1,1,1\r\n");
  const Result r = Batch({dir.Path("x.raw")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(dir.Path("x.raw") + ": is the log itself"), std::string::npos);
  EXPECT_EQ(ReadBytes(dir.Path("x.raw")), "VESK T#001,1,1,1,1,1,1\r\n");
}

TEST_F(BatchTest, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* firstLine;
  };
  // These runs stop before a log is opened: the status is 2 and no message concerns pass.txt
  // itself. An option does not count as a LOG, and VESK-16 is one past the highest SSID.
  const Case cases[] = {
      {{}, 2, "vesk-decoder-cli: no LOG given"},
      {{"--bogus", "pass.txt"}, 2, "vesk-decoder-cli: unknown option '--bogus'"},
      {{"--csv"}, 2, "vesk-decoder-cli: no LOG given"},
      {{"pass.txt", "--source-call"}, 2, "vesk-decoder-cli: --source-call needs a CALL"},
      {{"--source-call", "VESK-16", "pass.txt"},
       2,
       "vesk-decoder-cli: --source-call: 'VESK-16' is not a call: after the letters and digits "
       "only -SSID (0 to 15) or * may follow"},
      {{"--source-call", "", "pass.txt"},
       2,
       "vesk-decoder-cli: --source-call: '' is not a call: a call has 1 to 6 letters and digits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstLine);
    const Result r = Batch(c.args);
    EXPECT_EQ(r.status, c.status);
    // The reason, then where the help is: not the whole help, which would scroll it away.
    EXPECT_EQ(r.err, c.firstLine + std::string("\nTry 'vesk-decoder-cli --help'\n"));
    EXPECT_EQ(r.out, "");
  }
  const Result help = Batch({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind(
                "Usage: vesk-decoder-cli [--no-tlm] [--no-raw] [--csv] [--summary] [--verbose] "
                "[--source-call CALL] LOG...",
                0),
            0u);
}

TEST_F(BatchTest, ProgramFollowsTheLocaleInSideFilesOnly) {
  // This needs the built program, since Batch passes a point as decimal mark. LOCPATH tells the C
  // library where the test's locales are, and LC_ALL overrides the other locale categories.
  const std::string german = std::string("LOCPATH='") + VESK_TEST_LOCPATH + "' LC_ALL=de_DE.UTF-8";
  const Result r = RunTool(dir, "--csv pass.txt", german);
  EXPECT_EQ(r.status, 0);
  const std::string tlm = ReadBytes(dir.Path("pass.tlm"));
  EXPECT_NE(tlm.find("Bus Voltage        12,5V\r\n"), std::string::npos);
  EXPECT_NE(tlm.find("TX Temp            15,17\xB0"), std::string::npos);
  // The CSV keeps the point in any case: written as 12,5 the voltage would split into two fields.
  EXPECT_NE(r.out.find("pass.txt,2,T#123,12.5,80,60,20,15.17,10100000,,\r\n"), std::string::npos);

  const Result c = RunTool(dir, "pass.txt missing.txt", "LC_ALL=C");
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(ReadBytes(dir.Path("pass.tlm")).find("12.5V"), std::string::npos);
  EXPECT_EQ(c.err,
            "vesk-decoder-cli: missing.txt: cannot open the log: No such file or directory\n");
  EXPECT_EQ(RunTool(dir, "--nope").status, 2);
}

}  // namespace
}  // namespace vesk
