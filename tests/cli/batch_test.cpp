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
                       ":5: report not decoded: sequence number outside 0 to 999\n");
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
            "tx_temp_C,status_bits,heard\r\n" +
                dir.Path("pass.txt") + ",2,T#123,12.5,80,60,20,15.17,10100000,\r\n" +
                dir.Path("pass.txt") + ",6,\"T#\"\"7\"\"\",0.2,8,12,16,0.3,\"1\"\"1\",\r\n" +
                quoted + ",1,T#001,0.3,2,2,2,-33.02,1,\r\n");
  EXPECT_NE(r.err.find("pass.txt: 2 frames"), std::string::npos);
}

// With --summary each log's line is followed by its pass: times, counts, and each channel's
// figures over every frame as it arrived (the repeated T#003 counts with both its values).
TEST_F(BatchTest, SummaryTellsThePassAfterTheLogsLine) {
  WriteBytes(dir.Path("timed.txt"),
             "2026-12-24T09:00:00Z VESK>APRS:T#001,100,040,030,010,100,10100000\r\n"
             "2026-12-24T09:00:30Z VESK>APRS:T#003,120,040,030,010,100,10100000\r\n"
             "2026-12-24T09:01:00Z VESK>APRS:T#003,110,040,030,010,100,10100000\r\n");
  const Result r = Batch({"--summary", "--no-tlm", "--no-raw", dir.Path("timed.txt")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, dir.Path("timed.txt") +
                       ": 3 frames, 3 tagged lines, 0 reports not decoded\n"
                       "first  2026-12-24T09:00:00Z\n"
                       "last   2026-12-24T09:01:00Z   span 00:01:00\n"
                       "frames heard 3   missed 1   repeated 1   out of order 0   not numbered 0   "
                       "loss 33.3 %\n"
                       "Bus Voltage          min 10   mean 11   max 12   V\n"
                       "Solar Current        min 80   mean 80   max 80   mA\n"
                       "Battery Current      min 60   mean 60   max 60   mA\n"
                       "Load Current         min 20   mean 20   max 20   mA\n"
                       "TX Temp              min 15.17   mean 15.17   max 15.17   \u00b0C\n");
  // A log without times and numbered frames: no time lines, and no loss to tell.
  WriteBytes(dir.Path("mic.txt"), "VESK T#MIC,1,1,1,1,1,1\r\n");
  const Result mic = Batch({"--summary", "--no-tlm", "--no-raw", dir.Path("mic.txt")});
  EXPECT_NE(mic.out.find("\nframes heard 1   missed 0   repeated 0   out of order 0   not "
                         "numbered 1   loss \u2014\n"),
            std::string::npos)
      << mic.out;
}

TEST_F(BatchTest, CsvHeaderComesOnceJustBeforeTheRowsOfTheFirstLogThatOpens) {
  const Result none = Batch({"--csv", dir.Path("missing.txt"), dir.Path("folder")});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");

  const Result some = Batch({"--csv", dir.Path("missing.txt"), dir.Path("quiet.txt"),
                             dir.Path("pass.txt"), dir.Path("pass.txt")});
  EXPECT_EQ(some.status, 1);
  EXPECT_EQ(some.out.rfind("log,line,label,", 0), 0u);
  EXPECT_EQ(some.out.find("log,line,label,", 1), std::string::npos);
  EXPECT_EQ(std::count(some.out.begin(), some.out.end(), '\n'), 1 + 2 * 2);
}

TEST_F(BatchTest, BadLogsAreReportedAndTheOthersStillRun) {
  std::filesystem::create_directory(dir.Path("folder"));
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
  const Case cases[] = {
      {{}, 2, "vesk-decoder-cli: no LOG given"},
      {{"--bogus", "pass.txt"}, 2, "vesk-decoder-cli: unknown option '--bogus'"},
      {{"--csv"}, 2, "vesk-decoder-cli: no LOG given"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstLine);
    const Result r = Batch(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.firstLine);
    EXPECT_NE(r.err.find("Usage: vesk-decoder-cli"), std::string::npos);
    EXPECT_EQ(r.out, "");
  }
  const Result help = Batch({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(
      help.out.rfind(
          "Usage: vesk-decoder-cli [--no-tlm] [--no-raw] [--csv] [--summary] [--verbose] LOG...",
          0),
      0u);
}

TEST_F(BatchTest, ProgramFollowsTheLocaleInSideFilesOnly) {
  const std::string german = std::string("LOCPATH='") + VESK_TEST_LOCPATH + "' LC_ALL=de_DE.UTF-8";
  const Result r = RunTool(dir, "--csv pass.txt", german);
  EXPECT_EQ(r.status, 0);
  const std::string tlm = ReadBytes(dir.Path("pass.tlm"));
  EXPECT_NE(tlm.find("Bus Voltage        12,5V\r\n"), std::string::npos);
  EXPECT_NE(tlm.find("TX Temp            15,17\xB0"), std::string::npos);
  EXPECT_NE(r.out.find("pass.txt,2,T#123,12.5,80,60,20,15.17,10100000,\r\n"), std::string::npos);

  const Result c = RunTool(dir, "pass.txt missing.txt", "LC_ALL=C");
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(ReadBytes(dir.Path("pass.tlm")).find("12.5V"), std::string::npos);
  EXPECT_EQ(c.err,
            "vesk-decoder-cli: missing.txt: cannot open the log: No such file or directory\n");
  EXPECT_EQ(RunTool(dir, "--nope").status, 2);
}

}  // namespace
}  // namespace vesk
