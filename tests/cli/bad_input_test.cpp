// Whatever a receiver wrote: torn lines, noise bytes, odd numbers, unreadable files. Each case
// runs the batch tool over a real file and checks what it decoded, what it copied and what it
// said.
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/cli/batch_support.h"
#include "tests/test_files.h"

namespace vesk {
namespace {

using namespace std::string_literals;

// The CSV rows of `csv` without the header and without each row's log path.
std::vector<std::string> Rows(const std::string& csv, const std::string& path) {
  // The rows come back as text, in the order printed, so a case can be compared with its expected
  // rows in one step.
  std::vector<std::string> rows;
  // For an empty `csv`, npos + 2 wraps round to 1, past the end, so it gives no rows. A header
  // alone gives none either.
  std::size_t start = csv.find("\r\n") + 2;
  while (start < csv.size()) {
    // Only CR LF ends a row. A lone LF inside a quoted status field, as in the "mixed, CR LF
    // first" case, stays in its row.
    const std::size_t end = csv.find("\r\n", start);
    std::string row = csv.substr(start, end - start);
    // These logs give no times: every row's heard field, the one before the last, is empty,
    // and is left out.
    const std::size_t damaged = row.rfind(',');
    // In ...,-32.33,1,,1 the last comma stands before damaged and the one next to it opens the
    // empty heard field; erasing one leaves ...,-32.33,1,1. An undamaged row ends in 10100000,,
    // and becomes 10100000, instead.
    EXPECT_EQ(row[damaged - 1], ',') << row;
    row.erase(damaged - 1, 1);
    // rfind from position 0 tests the start of the row only. A row that does not begin with the
    // path is kept whole, so the failed comparison shows it in full.
    rows.push_back(row.rfind(path + ",", 0) == 0 ? row.substr(path.size() + 1) : row);
    start = end + 2;
  }
  return rows;
}

struct LogCase {
  const char* name;
  // A std::string can hold NUL bytes; the case that has them needs the s suffix, as a plain
  // literal would be cut at the first NUL.
  std::string log;
  std::vector<std::string> rows;    // line,label,volts,mA,mA,mA,degrees,bits,damaged
  std::vector<std::string> tagged;  // the RAW copy, line by line
  const char* summary;              // after "LOG: "
};

TEST(BadInput, LogsDecodeAsFarAsTheyCan) {
  const std::string big(10 << 20, 'x');
  // The row keeps a status field at its full length, even 100 characters; of the lengths tried
  // below only 8 leaves the damaged field empty.
  const std::string bits100(100, '1');
  // Volts are a tenth of the raw number and currents are twice it, so 1,2,3,4 gives 0.1,4,6,8.
  // Blank fields count as 0 and a current of 1E3 gives 2000, but 1E999 leaves the report
  // undecoded. The status field runs to the next comma or the end of the line, and fields after it
  // are ignored.
  const LogCase cases[] = {
      {"NUL bytes",
       "VESK\0T#001,1,2,3,4,5,1\0x\r\n"s,
       {"1,T#001,0.1,4,6,8,-29.59,1\0x,1"s},
       {"VESK\0T#001,1,2,3,4,5,1\0x"s},
       "1 frame, 1 tagged line, 0 reports not decoded"},
      {"high bytes",
       "\x80\xFFVESK T#\xE9\xE8\xEA,\xB0,1,1,1,1,\xFF\r\n",
       {"1,T#\xE9\xE8\xEA,0,2,2,2,-32.33,\xFF,1"},
       {"\x80\xFFVESK T#\xE9\xE8\xEA,\xB0,1,1,1,1,\xFF"},
       "1 frame, 1 tagged line, 0 reports not decoded"},
      {"a 10 MB line",
       "noise\r\nVESK " + big + " T#003,1,1,1,1,1,1\r\n",
       {"2,T#003,0.1,2,2,2,-32.33,1,1"},
       {"VESK " + big + " T#003,1,1,1,1,1,1"},
       "1 frame, 1 tagged line, 0 reports not decoded"},
      {"report in the last line without line end",
       "x\r\nVESK T#004,1,1,1,1,1,1",
       {"2,T#004,0.1,2,2,2,-32.33,1,1"},
       {"VESK T#004,1,1,1,1,1,1"},
       "1 frame, 1 tagged line, 0 reports not decoded"},
      {"CR only",
       "VESK T#005,1,1,1,1,1,1\rVESK T#006,1,1,1,1,1,1\r",
       {"1,T#005,0.1,2,2,2,-32.33,1,1", "2,T#006,0.1,2,2,2,-32.33,1,1"},
       {"VESK T#005,1,1,1,1,1,1", "VESK T#006,1,1,1,1,1,1"},
       "2 frames, 2 tagged lines, 0 reports not decoded"},
      {"LF only",
       "VESK T#005,1,1,1,1,1,1\nx\nVESK T#006,1,1,1,1,1,1\n",
       {"1,T#005,0.1,2,2,2,-32.33,1,1", "3,T#006,0.1,2,2,2,-32.33,1,1"},
       {"VESK T#005,1,1,1,1,1,1", "VESK T#006,1,1,1,1,1,1"},
       "2 frames, 2 tagged lines, 0 reports not decoded"},
      {"mixed, CR LF first: a lone LF stays in the line",
       "VESK T#005,1,1,1,1,1,1\r\nVESK T#006,1,1,1,1,1,1\nVESK T#007,1,1,1,1,1,1\r",
       {"1,T#005,0.1,2,2,2,-32.33,1,1", "2,T#006,0.1,2,2,2,-32.33,\"1\nVESK T#007\",1"},
       {"VESK T#005,1,1,1,1,1,1", "VESK T#006,1,1,1,1,1,1\nVESK T#007,1,1,1,1,1,1"},
       "2 frames, 2 tagged lines, 0 reports not decoded"},
      {"mixed, LF first: every end mark ends a line",
       "VESK T#005,1,1,1,1,1,1\nVESK T#006,1,1,1,1,1,1\r\nVESK T#007,1,1,1,1,1,1\r",
       {"1,T#005,0.1,2,2,2,-32.33,1,1", "2,T#006,0.1,2,2,2,-32.33,1,1",
        "3,T#007,0.1,2,2,2,-32.33,1,1"},
       {"VESK T#005,1,1,1,1,1,1", "VESK T#006,1,1,1,1,1,1", "VESK T#007,1,1,1,1,1,1"},
       "3 frames, 3 tagged lines, 0 reports not decoded"},
      {"T# at the very end, and with fewer than four characters after it",
       "VESK T#\r\nVESK T#1\r\nVESK T#12\r\nVESK T#123\r\n",
       {},
       {"VESK T#", "VESK T#1", "VESK T#12", "VESK T#123"},
       "no VESK frames found, 4 tagged lines, 4 reports not decoded"},
      {"odd sequence numbers",
       "VESK T#MIC,1,1,1,1,1,1\r\nVESK T#-12,1,1,1,1,1,1\r\nVESK T#1E5,1,1,1,1,1,1\r\n"
       "VESK T#1.5,1,1,1,1,1,1\r\nVESK T#&HF,1,1,1,1,1,1\r\nVESK T#&HFF,1,1,1,1,1,1\r\n",
       {"1,T#MIC,0.1,2,2,2,-32.33,1,1", "4,T#1.5,0.1,2,2,2,-32.33,1,1",
        "5,T#&HF,0.1,2,2,2,-32.33,1,1"},
       {"VESK T#MIC,1,1,1,1,1,1", "VESK T#-12,1,1,1,1,1,1", "VESK T#1E5,1,1,1,1,1,1",
        "VESK T#1.5,1,1,1,1,1,1", "VESK T#&HF,1,1,1,1,1,1", "VESK T#&HFF,1,1,1,1,1,1"},
       "3 frames, 6 tagged lines, 3 reports not decoded"},
      {"odd values",
       "VESK T#010,1E999,1,1,1,1,1\r\nVESK T#011,-0,,   ,1E3,100,1\r\n"
       "VESK T#012,1,1,1,1,1E999,1\r\nVESK T#013,1,1,1,1,-0.5,1,extra,fields,,\r\n",
       {"2,T#011,0,0,0,2000,15.17,1,1", "4,T#013,0.1,2,2,2,-33.02,1,1"},
       {"VESK T#010,1E999,1,1,1,1,1", "VESK T#011,-0,,   ,1E3,100,1", "VESK T#012,1,1,1,1,1E999,1",
        "VESK T#013,1,1,1,1,-0.5,1,extra,fields,,"},
       "2 frames, 4 tagged lines, 2 reports not decoded"},
      {"status fields of 0, 7, 8, 9 and 100 characters",
       "VESK T#020,1,1,1,1,1,\r\nVESK T#021,1,1,1,1,1,1010000\r\n"
       "VESK T#022,1,1,1,1,1,10100000\r\nVESK T#023,1,1,1,1,1,101000001\r\n"
       "VESK T#024,1,1,1,1,1," +
           bits100 + "\r\n",
       {"1,T#020,0.1,2,2,2,-32.33,,1", "2,T#021,0.1,2,2,2,-32.33,1010000,1",
        "3,T#022,0.1,2,2,2,-32.33,10100000,", "4,T#023,0.1,2,2,2,-32.33,101000001,1",
        "5,T#024,0.1,2,2,2,-32.33," + bits100 + ",1"},
       {"VESK T#020,1,1,1,1,1,", "VESK T#021,1,1,1,1,1,1010000", "VESK T#022,1,1,1,1,1,10100000",
        "VESK T#023,1,1,1,1,1,101000001", "VESK T#024,1,1,1,1,1," + bits100},
       "5 frames, 5 tagged lines, 0 reports not decoded"},
  };
  for (const LogCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string log = dir.Path("pass.txt");
    WriteBytes(log, c.log);
    // With --csv stdout holds only the header and rows, and the log's summary line goes to stderr,
    // so both streams can be compared separately.
    const Result r = Batch({"--csv", log});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Rows(r.out, log), c.rows);
    EXPECT_EQ(r.err, log + ": " + c.summary + "\n");
    std::string raw;
    // The copy ends each tagged line with CR LF, whatever ended it in the log, even if nothing
    // did.
    for (const std::string& line : c.tagged) raw += line + "\r\n";
    EXPECT_EQ(ReadBytes(dir.Path("pass.raw")), raw);
    const std::string tlm = ReadBytes(dir.Path("pass.tlm"));
    // Of the .tlm only the carriage returns are counted: 3 without any frame and 8 more for each,
    // so 2 frames give 3 + 8 * 2 = 19.
    EXPECT_EQ(std::count(tlm.begin(), tlm.end(), '\r'), 3 + 8 * c.rows.size());
  }
}

// File modes do not stop root, so these runs use RunTool, which can drop root's rights. The
// temporary folder is set to 0755 first so that the other user can enter it. Files are written
// before their own or their folder's permissions are taken away.
TEST(BadInput, FilesThatCannotBeReadOrWritten) {
  TempDir dir;
  ::chmod(dir.Root().c_str(), 0755);
  const std::string frame = "VESK T#001,1,1,1,1,1,1\r\n";
  WriteBytes(dir.Path("secret.txt"), frame);
  ::chmod(dir.Path("secret.txt").c_str(), 0);
  std::filesystem::create_directory(dir.Path("readonly"));
  WriteBytes(dir.Path("readonly/pass.txt"), frame);
  ::chmod(dir.Path("readonly/pass.txt").c_str(), 0644);
  ::chmod(dir.Path("readonly").c_str(), 0555);

  Result r = RunTool(dir, "secret.txt", "", As::kOperator);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vesk-decoder-cli: secret.txt: cannot open the log: Permission denied\n");
  EXPECT_FALSE(Exists(dir.Path("secret.tlm")));

  // The log can be read but nothing can be created beside it: the row and the summary line still
  // come, and the failed side files make the status 1.
  r = RunTool(dir, "--csv readonly/pass.txt", "", As::kOperator);
  EXPECT_EQ(r.status, 1);
  // Cuts off the header. The row still has the empty heard field that Rows would remove, hence
  // 1,,1 at its end.
  EXPECT_EQ(r.out.substr(r.out.find("\r\n") + 2),
            "readonly/pass.txt,1,T#001,0.1,2,2,2,-32.33,1,,1\r\n");
  EXPECT_EQ(r.err,
            "readonly/pass.txt: 1 frame, 1 tagged line, 0 reports not decoded\n"
            "vesk-decoder-cli: readonly/pass.tlm: Permission denied\n"
            "vesk-decoder-cli: readonly/pass.raw: Permission denied\n");
}

// One run takes all six paths, so this also shows that a path that fails does not keep the later
// ones from being processed.
TEST(BadInput, PathsThatAreNotPlainLogs) {
  TempDir dir;
  const std::string frame = "VESK T#001,1,1,1,1,1,1\r\n";
  std::filesystem::create_directory(dir.Path("folder.txt"));
  // The raw copy of x.raw would be x.raw again and would overwrite the log. Only that side file is
  // skipped: x.tlm is still written, and so is y.raw for y.tlm.
  WriteBytes(dir.Path("x.raw"), frame);
  WriteBytes(dir.Path("y.tlm"), frame);
  std::filesystem::create_directory(dir.Path("pass.2007.d"));
  WriteBytes(dir.Path("pass.2007.d/pass.txt"), frame);
  std::filesystem::create_symlink(dir.Path("pass.2007.d/pass.txt"), dir.Path("link.txt"));

  const Result r =
      Batch({dir.Path("folder.txt"), dir.Path("missing.txt"), dir.Path("x.raw"), dir.Path("y.tlm"),
             dir.Path("pass.2007.d/pass.txt"), dir.Path("link.txt")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vesk-decoder-cli: " + dir.Path("folder.txt") +
                       ": cannot open the log: Is a directory\n"
                       "vesk-decoder-cli: " +
                       dir.Path("missing.txt") +
                       ": cannot open the log: No such file or directory\n" +
                       "vesk-decoder-cli: " + dir.Path("x.raw") +
                       ": is the log itself; it is left as it is and not written in this run\n" +
                       "vesk-decoder-cli: " + dir.Path("y.tlm") +
                       ": is the log itself; it is left as it is and not written in this run\n");
  EXPECT_EQ(ReadBytes(dir.Path("x.raw")), frame);
  EXPECT_EQ(ReadBytes(dir.Path("y.tlm")), frame);
  EXPECT_TRUE(Exists(dir.Path("x.tlm")));
  EXPECT_EQ(ReadBytes(dir.Path("y.raw")), frame);
  // Side files stay in the log's own folder, whatever dots its folders hold.
  EXPECT_EQ(ReadBytes(dir.Path("pass.2007.d/pass.raw")), frame);
  // Cutting the name at the dot in pass.2007.d would have put the side file here.
  EXPECT_FALSE(Exists(dir.Path("pass.tlm")));
  // A link is named by its own name; its side files stand next to the link.
  EXPECT_EQ(ReadBytes(dir.Path("link.raw")), frame);
  EXPECT_FALSE(Exists(dir.Path("folder.tlm")));
  EXPECT_FALSE(Exists(dir.Path("missing.tlm")));
}

}  // namespace
}  // namespace vesk
