// The batch tool's passes merged across stations: --merge over logs, --passes --merged and
// --coverage over an archive, and their usage errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/batch_support.h"
#include "tests/test_files.h"

namespace vesk {
namespace {

// A line heard `second` s after noon, frame `n`, its path naming the gateway `via` (none when
// empty).
std::string Line(int second, int n, const std::string& via) {
  const std::string path = via.empty() ? "ARISS" : "ARISS,qAR," + via;
  char line[160];
  std::snprintf(line, sizeof line,
                "2026-12-01T12:%02d:%02dZ VESK>APRS,%s:T#%03d,%03d,040,030,010,100,10100000\r\n",
                second / 60, second % 60, path.c_str(), n % 1000, 110 + n % 20);
  return line;
}

class MergeToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // DK0GS (its lines name it) hears 1 to 6, and 7 in a line with a clock time; the station
    // of ok1kep.log (its lines name no gateway), its clock 10 s late, 4 to 10, and 11 in a line
    // without a time.
    std::string a, b;
    for (int n = 1; n <= 6; ++n) a += Line(n * 5, n, "DK0GS");
    a += "2026-12-01 12:00:35 VESK>APRS:T#007,117,040,030,010,100,10100000\r\n";
    for (int n = 4; n <= 10; ++n) b += Line(n * 5 + 10, n, "");
    b += "VESK>APRS:T#011,110,040,030,010,100,10100000\r\n";
    WriteBytes(dir.Path("dk0gs.txt"), a);
    WriteBytes(dir.Path("ok1kep.log"), b);
  }
  TempDir dir;
};

TEST_F(MergeToolTest, MergesTheLogsOfTwoStations) {
  const Result r = Batch({"--merge", "--csv", dir.Path("dk0gs.txt"), dir.Path("ok1kep.log")});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string a = dir.Path("dk0gs.txt");
  const std::string b = dir.Path("ok1kep.log");
  EXPECT_EQ(r.err,
            a + ": 7 frames, 7 tagged lines, 0 reports not decoded\n" + "vesk-decoder-cli: " + a +
                ": 1 frame left out of the archive: its time has no zone; give "
                "--clock-zone\n" +
                b + ": 8 frames, 8 tagged lines, 0 reports not decoded\n" +
                "vesk-decoder-cli: " + b + ": 1 frame left out of the archive: it has no time\n");
  std::vector<std::string> rows;
  for (std::size_t at = 0; at < r.out.size();) {
    const std::size_t end = r.out.find("\r\n", at);
    rows.push_back(r.out.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(rows.size(), 11u);
  EXPECT_EQ(rows[0],
            "log,line,label,bus_voltage_V,solar_current_mA,battery_current_mA,load_current_mA,"
            "tx_temp_C,status_bits,heard,damaged,station,stations");
  EXPECT_EQ(rows[4], a + ",4,T#004,11.4,80,60,20,15.17,10100000,2026-12-01T12:00:20Z,,DK0GS,2");
  // Each frame once, at its first arrival, with who heard it first and how many did.
  std::vector<std::string> got;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::string& row = rows[i];
    const std::size_t label = row.find("T#");
    const std::size_t heard = row.find("2026-12-01T");
    got.push_back(row.substr(label, 5) + " " + row.substr(heard + 11));  // heard, damaged, ...
  }
  EXPECT_EQ(got,
            (std::vector<std::string>{"T#001 12:00:05Z,,DK0GS,1", "T#002 12:00:10Z,,DK0GS,1",
                                      "T#003 12:00:15Z,,DK0GS,1", "T#004 12:00:20Z,,DK0GS,2",
                                      "T#005 12:00:25Z,,DK0GS,2", "T#006 12:00:30Z,,DK0GS,2",
                                      "T#007 12:00:45Z,,ok1kep,1", "T#008 12:00:50Z,,ok1kep,1",
                                      "T#009 12:00:55Z,,ok1kep,1", "T#010 12:01:00Z,,ok1kep,1"}));
}

TEST_F(MergeToolTest, SummaryGivesEachMergedPassAndEachStationsShare) {
  const Result r = Batch({"--merge", "--summary", "--stations", "DK0GS,OK1KEP", "--clock-zone", "Z",
                          dir.Path("dk0gs.txt"), dir.Path("ok1kep.log")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("merged pass 1 of 1, 2 stations\n"), std::string::npos) << r.out;
  // With the clock's zone DK0GS's 007 is kept, heard before OK1KEP's.
  EXPECT_NE(r.out.find("frames heard 10   missed 0   repeated 0   out of order 0"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("station  passes  heard  unique  first    loss\n"
                       "DK0GS         1      7       3      7  30.0 %\n"
                       "OK1KEP        1      7       3      3  30.0 %\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.err, "vesk-decoder-cli: " + dir.Path("ok1kep.log") +
                       ": 1 frame left out of the archive: it has no time\n");
}

// An archive holding both stations answers as --merge does.
TEST_F(MergeToolTest, TheArchiveMergesAsTheLogsDo) {
  const std::string db = dir.Path("archive.sqlite");
  for (const auto& [station, log] :
       {std::pair{"DK0GS", "dk0gs.txt"}, std::pair{"OK1KEP", "ok1kep.log"}}) {
    ASSERT_EQ(Batch({"--archive", db, "--station", station, "--no-tlm", "--no-raw", dir.Path(log)})
                  .status,
              0);
  }
  const Result passes = Batch({"--archive", db, "--passes", "--merged", "--csv"});
  EXPECT_EQ(passes.status, 0) << passes.err;
  EXPECT_EQ(passes.out.substr(0, passes.out.find("\r\n")),
            "start,end,stations,heard,missed,repeated,out_of_order,not_numbered,damaged,"
            "loss_percent,bus_voltage_V_min,bus_voltage_V_mean,bus_voltage_V_max,"
            "solar_current_mA_min,solar_current_mA_mean,solar_current_mA_max,"
            "battery_current_mA_min,battery_current_mA_mean,battery_current_mA_max,"
            "load_current_mA_min,load_current_mA_mean,load_current_mA_max,tx_temp_C_min,"
            "tx_temp_C_mean,tx_temp_C_max");
  EXPECT_NE(passes.out.find("\r\n2026-12-01T12:00:05Z,2026-12-01T12:01:00Z,2,10,0,0,0,0,0,0.0,"),
            std::string::npos)
      << passes.out;
  const Result coverage = Batch({"--archive", db, "--coverage", "--csv"});
  EXPECT_EQ(coverage.out,
            "station,passes,heard,unique,first,loss_percent\r\n"
            "DK0GS,1,6,3,6,40.0\r\nOK1KEP,1,7,4,4,30.0\r\n");
  const Result one = Batch({"--archive", db, "--coverage", "--stations", "OK1KEP"});
  EXPECT_EQ(one.out,
            "station  passes  heard  unique  first   loss\n"
            "OK1KEP        1      7       7      7  0.0 %\n");
}

TEST_F(MergeToolTest, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* firstLine;
  };
  const Case cases[] = {
      {{"--merge", "a.txt"}, "vesk-decoder-cli: --merge takes two LOGs or more"},
      {{"--merge", "a/pass.txt", "b/pass.log"},
       "vesk-decoder-cli: two LOGs named 'pass': give --stations"},
      {{"--merge", "--stations", "A", "a.txt", "b.txt"},
       "vesk-decoder-cli: --stations names 1 stations for 2 LOGs"},
      {{"--merge", "--stations", "A,,B", "a.txt", "b.txt"},
       "vesk-decoder-cli: --stations takes names separated by commas, each once"},
      {{"--merge", "--stations", "A,A", "a.txt", "b.txt"},
       "vesk-decoder-cli: --stations takes names separated by commas, each once"},
      {{"--merge", "--archive", "a.db", "a.txt", "b.txt"},
       "vesk-decoder-cli: --merge reads LOGs, not an archive"},
      {{"--merge", "--follow", "a.txt", "b.txt"},
       "vesk-decoder-cli: --merge reads whole LOGs: no --follow, --kiss or --aprs-is"},
      {{"--archive", "a.db", "--merged"}, "vesk-decoder-cli: --merged needs --passes"},
      {{"--archive", "a.db", "--passes", "--stations", "A"},
       "vesk-decoder-cli: --stations needs --merged, --coverage or --merge"},
      {{"--archive", "a.db", "--coverage", "--passes"},
       "vesk-decoder-cli: --coverage takes no --passes, --trend or --export"},
      {{"--coverage"}, "vesk-decoder-cli: --coverage needs --archive"},
      {{"--archive", "a.db", "--coverage", "a.txt"},
       "vesk-decoder-cli: --coverage reads the archive, not a LOG"},
      {{"--archive", "postgresql://vesk:s3cret@db.example.org/archive", "--passes"},
       "vesk-decoder-cli: --archive: the connection URI holds a password; keep it in ~/.pgpass "
       "or the file PGPASSFILE names"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstLine);
    const Result r = Batch(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.firstLine);
    EXPECT_EQ(r.err.find("s3cret"), std::string::npos);
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace vesk
