#include "live/log_recorder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/test_files.h"

namespace vesk {
namespace {

// 2026-12-24T09:47:12Z, then one second later at each line.
class StepClock {
 public:
  std::time_t operator()() { return 1798105632 + next_++; }

 private:
  std::time_t next_ = 0;
};

const char* const kLine1 = "VESK-1>APRS,ARISS*:T#123,125,040,030,010,100,10100000";
const char* const kLine2 = "VESK-1>APRS:T#124,1,1,1,1,1,10100000";

TEST(UtcTimestamp, IsoSecondsInUtc) {
  EXPECT_EQ(UtcTimestamp(0), "1970-01-01T00:00:00Z");
  EXPECT_EQ(UtcTimestamp(1798105632), "2026-12-24T09:47:12Z");
  EXPECT_EQ(UtcTimestamp(951782400), "2000-02-29T00:00:00Z");
}

TEST(LogRecorder, WritesLinesToANewOrExistingLog) {
  struct RecorderCase {
    const char* name;
    std::optional<std::string> before;  // nothing: the LOG does not exist
    std::string after;
  };
  const std::string lines =
      std::string("2026-12-24T09:47:12Z ") + kLine1 + "\r\n2026-12-24T09:47:13Z " + kLine2 + "\r\n";
  const RecorderCase cases[] = {
      {"created when missing", std::nullopt, lines},
      {"empty log", "", lines},
      {"appended after CR LF", "old\r\n", "old\r\n" + lines},
      {"appended after LF", "old\n", "old\n" + lines},
      {"appended after CR", "old\r", "old\r" + lines},
      {"torn last line stays a line of its own", "2026-12-24T09:40:00Z VESK-1>AP",
       "2026-12-24T09:40:00Z VESK-1>AP\r\n" + lines},
  };
  for (const RecorderCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string log = dir.Path("vesk.txt");
    if (c.before) WriteBytes(log, *c.before);
    LogRecorder recorder(log, StepClock());
    std::string error;
    ASSERT_TRUE(recorder.Start(error)) << error;
    EXPECT_TRUE(Exists(log));
    ASSERT_TRUE(recorder.Append(kLine1, error)) << error;
    ASSERT_TRUE(recorder.Append(kLine2, error)) << error;
    EXPECT_EQ(ReadBytes(log), c.after);
  }
}

TEST(LogRecorder, ARemovedLogIsNotCreatedAgain) {
  TempDir dir;
  const std::string log = dir.Path("vesk.txt");
  LogRecorder recorder(log, StepClock());
  std::string error;
  ASSERT_TRUE(recorder.Start(error));
  ASSERT_TRUE(recorder.Append(kLine1, error));
  ASSERT_EQ(::unlink(log.c_str()), 0);
  EXPECT_FALSE(recorder.Append(kLine2, error));
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_FALSE(Exists(log));
}

TEST(LogRecorder, FailuresCarryTheSystemsReason) {
  TempDir dir;
  std::string error;
  LogRecorder inMissingFolder(dir.Path("missing/vesk.txt"), StepClock());
  EXPECT_FALSE(inMissingFolder.Start(error));
  EXPECT_EQ(error, "No such file or directory");

  LogRecorder aFolder(dir.Root().string(), StepClock());
  EXPECT_FALSE(aFolder.Start(error));
  EXPECT_EQ(error, "Is a directory");

  // A LOG that cannot be written any more after the start (a folder in its place; permissions
  // would not stop a test that runs as root).
  const std::string log = dir.Path("vesk.txt");
  LogRecorder recorder(log, StepClock());
  ASSERT_TRUE(recorder.Start(error));
  ASSERT_EQ(::unlink(log.c_str()), 0);
  ASSERT_EQ(::mkdir(log.c_str(), 0755), 0);
  EXPECT_FALSE(recorder.Append(kLine1, error));
  EXPECT_EQ(error, "Is a directory");
}

}  // namespace
}  // namespace vesk
