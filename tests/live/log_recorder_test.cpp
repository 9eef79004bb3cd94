/*
 * Runs a recorder against real files in a fresh temporary folder per case and compares the LOG
 * byte for byte afterwards. A recorder is started once, then given lines one at a time; between
 * two lines a test may change the file behind its back, or hand it a write function that comes out
 * short. A clock that steps by one second makes the stamps predictable, so the expected bytes also
 * show how often the time was asked for. The last test asks beforehand whether a path could be
 * recorded into, without starting a recorder.
 */
#include "live/log_recorder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "tests/test_files.h"

namespace vesk {
namespace {

// 2026-12-24T09:47:12Z, then one second later at each line.
class StepClock {
 public:
  // The increment comes after the value is taken, so the first call gives 09:47:12 and the second
  // 09:47:13. Expected stamps hold only while a recorder asks once for each appended line and not
  // at its start.
  std::time_t operator()() { return 1798105632 + next_++; }

 private:
  std::time_t next_ = 0;
};

const char* const kLine1 = "VESK-1>APRS,ARISS*:T#123,125,040,030,010,100,10100000";
const char* const kLine2 = "VESK-1>APRS:T#124,1,1,1,1,1,10100000";

TEST(UtcTimestamp, IsoSecondsInUtc) {
  EXPECT_EQ(UtcTimestamp(0), "1970-01-01T00:00:00Z");
  EXPECT_EQ(UtcTimestamp(1798105632), "2026-12-24T09:47:12Z");
  // 951782400 is 11016 whole days: 10957 up to 2000-01-01, then 59 more, which lands on the leap
  // day of a century year that has one.
  EXPECT_EQ(UtcTimestamp(951782400), "2000-02-29T00:00:00Z");
}

TEST(LogRecorder, WritesLinesToANewOrExistingLog) {
  struct RecorderCase {
    const char* name;
    // An empty string is a different case from nothing: it makes a file of zero bytes before the
    // start.
    std::optional<std::string> before;  // nothing: the LOG does not exist
    std::string after;
  };
  // Both lines as they must appear, whatever the LOG held before; each case puts only its own
  // beginning in front.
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
    ASSERT_EQ(recorder.Append(kLine1, error), LogRecorder::Result::kWritten) << error;
    ASSERT_EQ(recorder.Append(kLine2, error), LogRecorder::Result::kWritten) << error;
    // The comparison comes after two appends, so it also shows that a torn line gets its CR LF
    // once, before the first new line, and that no blank line follows an ending already there, be
    // it CR LF, LF or a lone CR.
    EXPECT_EQ(ReadBytes(log), c.after);
  }
}

// What may happen to the LOG between two packets, and what the second packet's line does.
TEST(LogRecorder, TheSecondLineGoesOnlyIntoTheLogStartedWith) {
  using Result = LogRecorder::Result;
  const std::string line1 = std::string("2026-12-24T09:47:12Z ") + kLine1 + "\r\n";
  const std::string line2 = std::string("2026-12-24T09:47:13Z ") + kLine2 + "\r\n";
  struct Change {
    const char* name;
    std::function<void(const std::string& log, const std::string& other)> change;
    Result result;
    // Compared only when the result is kNotWritten.
    std::string error;
    // With nothing here the content is not read at all, which the FIFO case needs: reading a FIFO
    // without a writer could wait forever.
    std::optional<std::string> logAfter;    // nothing: no regular file there
    std::optional<std::string> otherAfter;  // the file "other" beside it
  };
  const Change changes[] = {
      {"another program's half line is not joined to ours",
       [](const std::string& log, const std::string&) { AppendBytes(log, "N0CALL>APRS:half"); },
       Result::kWritten, "", line1 + "N0CALL>APRS:half\r\n" + line2, std::nullopt},
      {"moved: a new LOG under its name, the old file keeps its line",
       [](const std::string& log, const std::string& other) {
         std::filesystem::rename(log, other);
       },
       Result::kWrittenToNewLog, "", line2, line1},
      {"removed: a new LOG under its name",
       [](const std::string& log, const std::string&) { std::filesystem::remove(log); },
       Result::kWrittenToNewLog, "", line2, std::nullopt},
      {"replaced by another file",
       [](const std::string& log, const std::string& other) {
         // The other file is complete before the rename puts it under the LOG's name, so the name
         // is never free in between. That is what separates this case from a moved or removed LOG,
         // where a new one is made.
         WriteBytes(other, "theirs\r\n");
         std::filesystem::rename(other, log);
       },
       Result::kNotWritten, "another file has taken the log's name", "theirs\r\n", std::nullopt},
      {"truncated", [](const std::string& log, const std::string&) { WriteBytes(log, ""); },
       Result::kNotWritten, "the log became shorter", "", std::nullopt},
      {"made a link to another file",
       [](const std::string& log, const std::string& other) {
         // Reading the LOG's name afterwards follows the link, so both expected contents are the
         // one target file, which must not have gained a line.
         WriteBytes(other, "theirs\r\n");
         std::filesystem::remove(log);
         std::filesystem::create_symlink(other, log);
       },
       Result::kNotWritten, "the log's name has been made a link", "theirs\r\n", "theirs\r\n"},
      {"a FIFO in its place is not waited on",
       [](const std::string& log, const std::string&) {
         std::filesystem::remove(log);
         ASSERT_EQ(::mkfifo(log.c_str(), 0644), 0);
       },
       Result::kNotWritten, "another file has taken the log's name", std::nullopt, std::nullopt},
      {"a folder in its place",
       [](const std::string& log, const std::string&) {
         std::filesystem::remove(log);
         std::filesystem::create_directory(log);
       },
       Result::kNotWritten, "Is a directory", std::nullopt, std::nullopt},
      {"its folder removed: no new LOG can be made",
       [](const std::string& log, const std::string&) {
         // Removes only the "logs" folder inside the temporary one, which is why these cases keep
         // their LOG one level down.
         std::filesystem::remove_all(std::filesystem::path(log).parent_path());
       },
       Result::kNotWritten, "No such file or directory", std::nullopt, std::nullopt},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::filesystem::create_directory(dir.Path("logs"));
    const std::string log = dir.Path("logs/vesk.txt");
    const std::string other = dir.Path("logs/other");
    LogRecorder recorder(log, StepClock());
    std::string error;
    ASSERT_TRUE(recorder.Start(error)) << error;
    ASSERT_EQ(recorder.Append(kLine1, error), Result::kWritten);
    // Happens after the first line is written, so the recorder already has a LOG to compare with
    // what it finds under the name.
    c.change(log, other);
    EXPECT_EQ(recorder.Append(kLine2, error), c.result);
    if (c.result == Result::kNotWritten) {
      EXPECT_EQ(error, c.error);
    }
    if (c.logAfter) {
      EXPECT_EQ(ReadBytes(log), *c.logAfter);
    }
    if (c.otherAfter) {
      EXPECT_EQ(ReadBytes(other), *c.otherAfter);
    }
    if (c.result == Result::kWrittenToNewLog) {
      // The new LOG is the one written from now on.
      struct stat info {};
      // Looks up the file now under the LOG's name; an equal inode shows that the recorder has
      // moved over to it and no longer writes to the old one.
      ASSERT_EQ(::stat(log.c_str(), &info), 0);
      EXPECT_EQ(recorder.Inode(), info.st_ino);
      // A new LOG is reported once, by the append that made it; the next line is plain kWritten.
      // This extra line comes after the content checks, so it does not disturb them.
      EXPECT_EQ(recorder.Append(kLine1, error), Result::kWritten);
    }
  }
}

// A write that comes out short (a full disk) leaves no part of the line in the LOG, unless
// another program appended after it: that is never cut.
TEST(LogRecorder, AShortWriteIsCutBackUnlessAnotherProgramAppended) {
  struct ShortCase {
    const char* name;
    bool otherAppends;
    const char* error;
    std::string after;  // what follows the first line
  };
  const ShortCase cases[] = {
      {"cut back", false, "No space left on device", ""},
      {"another program's append is kept", true,
       "No space left on device; part of the line stays in the log, which another program has "
       "written to",
       "2026-12-24T09:N0CALL>APRS:theirs\r\n"},
  };
  for (const ShortCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string log = dir.Path("vesk.txt");
    int calls = 0;
    // Stands in for the system's write. The first call passes through whole; later ones write 14
    // bytes, "2026-12-24T09:", and return that count as a success, so the recorder has to notice
    // the failure from the count alone.
    LogRecorder recorder(log, StepClock(), [&](int fd, const void* bytes, std::size_t size) {
      if (++calls == 1) return ::write(fd, bytes, size);
      const ssize_t n = ::write(fd, bytes, 14);
      // Appends before the short count is returned, so by the time the recorder reacts the LOG has
      // grown by more than its own 14 bytes. Cutting back to the old length would then take the
      // other program's line too.
      if (c.otherAppends) AppendBytes(log, "N0CALL>APRS:theirs\r\n");
      return n;
    });
    std::string error;
    ASSERT_TRUE(recorder.Start(error));
    ASSERT_EQ(recorder.Append(kLine1, error), LogRecorder::Result::kWritten);
    EXPECT_EQ(recorder.Append(kLine2, error), LogRecorder::Result::kNotWritten);
    EXPECT_EQ(error, c.error);
    // The first line stays whole in both cases; only the rest differs.
    EXPECT_EQ(ReadBytes(log), std::string("2026-12-24T09:47:12Z ") + kLine1 + "\r\n" + c.after);
  }
}

TEST(LogRecorder, FailuresCarryTheSystemsReason) {
  TempDir dir;
  std::string error;
  // Start creates a missing LOG but not a missing folder above it.
  LogRecorder inMissingFolder(dir.Path("missing/vesk.txt"), StepClock());
  EXPECT_FALSE(inMissingFolder.Start(error));
  EXPECT_EQ(error, "No such file or directory");

  LogRecorder aFolder(dir.Root().string(), StepClock());
  EXPECT_FALSE(aFolder.Start(error));
  EXPECT_EQ(error, "Is a directory");

  // Opening a FIFO for writing would wait for a reader; neither it nor a device is opened.
  const std::string fifo = dir.Path("fifo.txt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  for (const std::string& path : {fifo, std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    LogRecorder notAFile(path, StepClock());
    EXPECT_FALSE(notAFile.Start(error));
    EXPECT_EQ(error, "not a regular file");
  }
}

// A link present at the start is accepted and followed, unlike one that takes the LOG's place
// between two lines, which stops the writing.
TEST(LogRecorder, ALogGivenAsALinkIsWrittenThroughIt) {
  TempDir dir;
  const std::string log = dir.Path("vesk.txt");
  WriteBytes(dir.Path("pass.txt"), "");
  std::filesystem::create_symlink(dir.Path("pass.txt"), log);
  LogRecorder recorder(log, StepClock());
  std::string error;
  ASSERT_TRUE(recorder.Start(error)) << error;
  EXPECT_EQ(recorder.Append(kLine1, error), LogRecorder::Result::kWritten) << error;
  // Read under the target's own name, to show that the line went into that file and the link was
  // not replaced by a new one.
  EXPECT_EQ(ReadBytes(dir.Path("pass.txt")),
            std::string("2026-12-24T09:47:12Z ") + kLine1 + "\r\n");
}

// A path that can be used gives no value, otherwise the reason comes back as text.
// "pass.txt/new.txt" fails differently from a missing folder because a regular file stands where a
// folder is needed.
TEST(LogWriteProblem, TellsWhyALogCannotBeListenedInto) {
  TempDir dir;
  WriteBytes(dir.Path("pass.txt"), "old\r\n");
  ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0644), 0);
  struct ProblemCase {
    std::string path;
    std::optional<std::string> problem;
  };
  const ProblemCase cases[] = {
      {dir.Path("pass.txt"), std::nullopt},
      {dir.Path("new.txt"), std::nullopt},
      {dir.Path("missing/new.txt"), "No such file or directory"},
      {dir.Path("pass.txt/new.txt"), "Not a directory"},
      {dir.Root().string(), "Is a directory"},
      {dir.Path("fifo"), "not a regular file"},
      {"/dev/null", "not a regular file"},
  };
  for (const ProblemCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(LogWriteProblem(c.path), c.problem);
  }
  // Asking must leave no trace: the existing LOG keeps its bytes, and the one that could be
  // created is still not there.
  EXPECT_EQ(ReadBytes(dir.Path("pass.txt")), "old\r\n");
  EXPECT_FALSE(Exists(dir.Path("new.txt")));
}

}  // namespace
}  // namespace vesk
