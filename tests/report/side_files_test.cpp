#include "report/side_files.h"

#include <string>

#include "core/line_decoder.h"
#include "tests/test_files.h"
#include "tests/test_support.h"

namespace vesk {
namespace {

class SideFilesTest : public DecimalMarkTest {
 protected:
  TempDir dir;
  DiskSideFiles files{session.channels, session.decimalMark};
};

TEST(SideFilePath, CutsTheFileNameOnly) {
  struct Case {
    const char* log;
    const char* tlm;
  };
  const Case cases[] = {
      {"/data/pass.txt", "/data/pass.tlm"},
      {"/data/my.logs/pass.txt", "/data/my.logs/pass.tlm"},
      {"/data/pass.2007.01.txt", "/data/pass.tlm"},
      {"/data/.pass.txt", "/data/.pass.tlm"},
      {"/data/.pass", "/data/.pass.tlm"},
      {"/data/pass", "/data/pass.tlm"},
      {"pass.txt", "pass.tlm"},
      {"pass", "pass.tlm"},
      {"./pass.txt", "./pass.tlm"},
      {"../logs/pass", "../logs/pass.tlm"},
      {"/data/pass.tlm", "/data/pass.tlm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    EXPECT_EQ(SideFilePath(c.log, ".tlm"), c.tlm);
  }
  EXPECT_EQ(SideFilePath("/data/pass.txt", ".raw"), "/data/pass.raw");
}

TEST_P(SideFilesTest, TlmReportHoldsBannerAndExactBlocks) {
  const std::string log = dir.Path("pass.txt");
  std::string error;
  ASSERT_TRUE(files.StartTlmReport(log, error)) << error;
  EXPECT_EQ(files.TlmPath, dir.Path("pass.tlm"));
  const std::string header = std::string("VESK Telemetry Decoder   ") + kMakerCredit + "\r\n" +
                             std::string(54, '=') + "\r\n\r\n";
  EXPECT_EQ(ReadBytes(files.TlmPath), header);

  const auto report = DecodeReport(session, "VESK T#123,125,040,030,010,100,10100000");
  ASSERT_TRUE(report);
  ASSERT_TRUE(files.AppendTlmBlock(*report, error)) << error;
  const auto low = DecodeReport(session, "VESK T#124,3,,1,0.5,61,0");
  ASSERT_TRUE(low);
  ASSERT_TRUE(files.AppendTlmBlock(*low, error)) << error;

  EXPECT_EQ(ReadBytes(files.TlmPath), header +
                                          Regional("T#123,125,040,030,010,100,10100000\r\n"
                                                   "Bus Voltage        12.5V\r\n"
                                                   "Solar Current      80mA\r\n"
                                                   "Battery Current    60mA\r\n"
                                                   "Load Current       20mA\r\n"
                                                   "TX Temp            15.17\xB0"
                                                   "C\r\n") +
                                          "Statusbits         10100000\r\n\r\n" +
                                          "T#124,3,,1,0.5,61,0\r\n" +
                                          Regional("Bus Voltage        0.3V\r\n"
                                                   "Solar Current      0mA\r\n"
                                                   "Battery Current    2mA\r\n"
                                                   "Load Current       1mA\r\n"
                                                   "TX Temp            .3\xB0"
                                                   "C\r\n") +
                                          "Statusbits         0\r\n\r\n");
}

TEST_P(SideFilesTest, TlmValuesUseDoublePrecisionOfTheFields) {
  const auto report = DecodeReport(session, "VESK T#001,123.456789,0.1,1,1,0,1");
  ASSERT_TRUE(report);
  const std::string block = TlmBlock(*report, session.channels, Mark());
  EXPECT_NE(block.find(Regional("Bus Voltage        12.3456789V\r\n")), std::string::npos);
  EXPECT_NE(block.find(Regional("Solar Current      0.2mA\r\n")), std::string::npos);
  EXPECT_NE(block.find(Regional("TX Temp            -33.02\xB0")), std::string::npos);
}

TEST_P(SideFilesTest, RawCopyKeepsTheBytesOfEachLine) {
  const std::string log = dir.Path("pass.txt");
  WriteBytes(dir.Path("pass.raw"), "old content\r\n");
  std::string error;
  ASSERT_TRUE(files.StartRawCopy(log, error)) << error;
  EXPECT_EQ(ReadBytes(dir.Path("pass.raw")), "");
  const std::string odd("VESK \0\xFF\x80 lone\nLF", 17);
  ASSERT_TRUE(files.AppendRawLine("VESK one", error));
  ASSERT_TRUE(files.AppendRawLine(odd, error));
  ASSERT_TRUE(files.AppendRawLine("", error));
  EXPECT_EQ(ReadBytes(dir.Path("pass.raw")), "VESK one\r\n" + odd + "\r\n\r\n");
}

TEST_P(SideFilesTest, AppendRecreatesAFileThatWentMissing) {
  std::string error;
  ASSERT_TRUE(files.StartRawCopy(dir.Path("pass.txt"), error));
  std::filesystem::remove(dir.Path("pass.raw"));
  ASSERT_TRUE(files.AppendRawLine("VESK", error)) << error;
  EXPECT_EQ(ReadBytes(dir.Path("pass.raw")), "VESK\r\n");
}

TEST_P(SideFilesTest, FailuresSayWhy) {
  std::string error;
  EXPECT_FALSE(files.StartTlmReport(dir.Path("missing/pass.txt"), error));
  EXPECT_EQ(error, "No such file or directory");
  // A full disk: the append fails, and the file keeps only complete lines.
  if (Exists("/dev/full")) {
    files.RawPath = "/dev/full";
    EXPECT_FALSE(files.AppendRawLine("VESK", error));
    EXPECT_EQ(error, "No space left on device");
  }
}

INSTANTIATE_TEST_SUITE_P(BothMarks, SideFilesTest, BothMarks(), MarkName);

}  // namespace
}  // namespace vesk
