// The batch tool's archive: store runs, the reading commands, their usage errors, and the
// archive's faults (two writers, a kill, a full disk) with the built tool.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "cli/batch.h"
#include "tests/cli/batch_support.h"
#include "tests/test_files.h"

namespace vesk {
namespace {

// `count` frames of a pass from `start` (seconds after 2026-12-01T12:00:00Z), one every
// `step` seconds, numbered from `first`, their lines starting with `zone`'s form of the time
// ("Z", or "" for a clock time).
std::string PassLines(int start, int count, int first = 0, int step = 5,
                      const std::string& zone = "Z") {
  std::string log;
  char line[160];
  for (int i = 0; i < count; ++i) {
    const int t = start + i * step;
    std::snprintf(line, sizeof line,
                  "2026-12-%02dT%02d:%02d:%02d%s VESK>APRS,ARISS:T#%03d,%03d,040,030,010,100,"
                  "10100000\r\n",
                  1 + (12 * 3600 + t) / 86400, (12 + t / 3600) % 24, t / 60 % 60, t % 60,
                  zone.c_str(), (first + i) % 1000, 110 + i % 20);
    log += line;
  }
  return log;
}

// The answer of a query to the archive file at `path`: one row's first column.
std::string Ask(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string answer = "cannot open";
  // Read-write, as the next program to open it would: a file whose writer was killed may need
  // its write-ahead log recovered first, which a read-only connection cannot do.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* statement = nullptr;
    answer = "cannot ask";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      answer = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return answer;
}

std::size_t Lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class ArchiveToolTest : public ::testing::Test {
 protected:
  std::string Db() const { return dir.Path("archive.sqlite"); }
  // A store run of `logs` for station DK0GS, without side files, with `more` options.
  Result Store(const std::vector<std::string>& logs, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--archive", Db(),       "--station",
                                     "DK0GS",     "--no-tlm", "--no-raw"};
    args.insert(args.end(), more.begin(), more.end());
    args.insert(args.end(), logs.begin(), logs.end());
    return Batch(args);
  }
  Result Read(std::vector<std::string> args) {
    args.insert(args.begin(), {"--archive", Db()});
    return Batch(args);
  }
  TempDir dir;
};

TEST_F(ArchiveToolTest, StoresEachFrameOnceAndTellsIt) {
  const std::string log = dir.Path("pass.txt");
  WriteBytes(log, PassLines(0, 3) + PassLines(3600, 2, 3) + "VESK>APRS:T#009,1,2,3,4,5,0\r\n");
  Result r = Store({log});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, log +
                       ": 6 frames, 6 tagged lines, 0 reports not decoded, "
                       "5 frames archived, 0 already kept\n");
  EXPECT_EQ(r.err,
            "vesk-decoder-cli: " + log + ": 1 frame left out of the archive: it has no time\n");

  // A copy under another name adds nothing; the source kept is the log's absolute path.
  WriteBytes(dir.Path("copy.txt"), ReadBytes(log));
  r = Store({dir.Path("copy.txt")});
  EXPECT_NE(r.out.find(", 0 frames archived, 5 already kept\n"), std::string::npos) << r.out;
  r = Read({"--export"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(0, r.out.find("\r\n")),
            "log,line,label,bus_voltage_V,solar_current_mA,battery_current_mA,load_current_mA,"
            "tx_temp_C,status_bits,heard,damaged,station,source");
  EXPECT_EQ(Lines(r.out), 6u);
  EXPECT_NE(r.out.find("\r\n" + log +
                       ",1,T#000,11,80,60,20,15.17,10100000,"
                       "2026-12-01T12:00:00Z,,DK0GS," +
                       log + "\r\n"),
            std::string::npos)
      << r.out;
}

TEST_F(ArchiveToolTest, ClockTimesAreKeptOnlyWithAZone) {
  const std::string log = dir.Path("clock.txt");
  WriteBytes(log, PassLines(0, 12, 0, 5, ""));
  Result r = Store({log});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(", 0 frames archived, 0 already kept\n"), std::string::npos);
  EXPECT_EQ(r.err, "vesk-decoder-cli: " + log +
                       ": 12 frames left out of the archive: their times have no zone; "
                       "give --clock-zone\n");
  r = Store({log}, {"--clock-zone", "+01:00"});
  EXPECT_NE(r.out.find(", 12 frames archived, 0 already kept\n"), std::string::npos);
  EXPECT_EQ(r.err, "");
  r = Read({"--trend", "1", "--per", "frame", "--to", "2026-12-01T11:00:05Z"});
  EXPECT_EQ(r.out, "heard,station,value\r\n2026-12-01T11:00:00Z,DK0GS,11\r\n");
}

TEST_F(ArchiveToolTest, ReadsPassesAndTrends) {
  const std::string log = dir.Path("day.txt");
  // Two passes, the second missing two frames and repeating one.
  WriteBytes(log, PassLines(0, 4) + PassLines(5400, 2, 10) + PassLines(5415, 2, 13) +
                      PassLines(5420, 1, 14));
  ASSERT_EQ(Store({log}).status, 0);
  Result r = Read({"--passes", "--csv"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "start,end,station,heard,missed,repeated,out_of_order,not_numbered,damaged,"
            "loss_percent,bus_voltage_V_min,bus_voltage_V_mean,bus_voltage_V_max,"
            "solar_current_mA_min,solar_current_mA_mean,solar_current_mA_max,"
            "battery_current_mA_min,battery_current_mA_mean,battery_current_mA_max,"
            "load_current_mA_min,load_current_mA_mean,load_current_mA_max,tx_temp_C_min,"
            "tx_temp_C_mean,tx_temp_C_max\r\n"
            "2026-12-01T12:00:00Z,2026-12-01T12:00:15Z,DK0GS,4,0,0,0,0,0,0.0,11,11.15,11.3,"
            "80,80,80,60,60,60,20,20,20,15.17,15.17,15.17\r\n"
            "2026-12-01T13:30:00Z,2026-12-01T13:30:20Z,DK0GS,5,1,1,0,0,0,20.0,11,11.04,11.1,"
            "80,80,80,60,60,60,20,20,20,15.17,15.17,15.17\r\n");
  r = Read({"--passes", "--from", "2026-12-01T12:00:01Z"});
  EXPECT_EQ(Lines(r.out), 2u);  // the header and the second pass
  EXPECT_NE(r.out.find("2026-12-01T13:30:00Z  00:00:20  DK0GS"), std::string::npos) << r.out;
  r = Read({"--trend", "1"});
  EXPECT_EQ(r.out,
            "start,end,station,frames,min,mean,max\r\n"
            "2026-12-01T12:00:00Z,2026-12-01T12:00:15Z,DK0GS,4,11,11.15,11.3\r\n"
            "2026-12-01T13:30:00Z,2026-12-01T13:30:20Z,DK0GS,5,11,11.04,11.1\r\n");
  r = Read({"--trend", "2", "--per", "day", "--station", "DK0GS"});
  EXPECT_EQ(r.out,
            "start,end,station,frames,min,mean,max\r\n"
            "2026-12-01T00:00:00Z,2026-12-02T00:00:00Z,DK0GS,9,80,80,80\r\n");
  // An empty range: the header only, or nothing.
  r = Read({"--trend", "1", "--station", "OK1KEP"});
  EXPECT_EQ(r.out, "start,end,station,frames,min,mean,max\r\n");
  r = Read({"--passes", "--from", "2027-01-01"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
}

// The summary of a log that holds two passes, and its archive's passes, are cut alike.
TEST_F(ArchiveToolTest, SummaryPrintsOneBlockPerPass) {
  const std::string log = dir.Path("day.txt");
  WriteBytes(log, PassLines(0, 3) + PassLines(1211, 2, 3));
  Result r = Batch({"--summary", "--no-tlm", "--no-raw", log});
  EXPECT_NE(r.out.find("pass 1 of 2\nfirst  2026-12-01T12:00:00Z\nlast   2026-12-01T12:00:10Z"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("pass 2 of 2\nfirst  2026-12-01T12:20:11Z\n"), std::string::npos);
  r = Batch({"--summary", "--pass-gap", "21", "--no-tlm", "--no-raw", log});
  EXPECT_EQ(r.out.find("pass 1 of"), std::string::npos);
  EXPECT_NE(r.out.find("frames heard 5 "), std::string::npos);
}

TEST_F(ArchiveToolTest, AnArchiveThatFailsLeavesTheRunGoingOn) {
  const std::string log = dir.Path("pass.txt");
  WriteBytes(log, PassLines(0, 3));
  WriteBytes(Db(), "my notes\n");
  Result r = Batch({"--archive", Db(), "--station", "DK0GS", log});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, log + ": 3 frames, 3 tagged lines, 0 reports not decoded\n");
  EXPECT_EQ(r.err, "vesk-decoder-cli: " + Db() + ": not a VESK archive\n");
  EXPECT_EQ(ReadBytes(Db()), "my notes\n");
  EXPECT_TRUE(Exists(dir.Path("pass.tlm")));

  r = Batch({"--archive", dir.Path("none.sqlite"), "--passes"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vesk-decoder-cli: " + dir.Path("none.sqlite") + ": no such archive\n");
  EXPECT_FALSE(Exists(dir.Path("none.sqlite")));
}

TEST_F(ArchiveToolTest, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* firstLine;
  };
  const Case cases[] = {
      {{"--passes"}, "vesk-decoder-cli: --passes, --trend and --export need --archive"},
      {{"--archive", "a.db", "--passes", "pass.txt"},
       "vesk-decoder-cli: --passes, --trend and --export read the archive, not a LOG"},
      {{"--archive", "a.db", "--passes", "--export"},
       "vesk-decoder-cli: --passes, --trend and --export go one at a time"},
      {{"--archive", "a.db", "--trend", "1", "--passes"},
       "vesk-decoder-cli: --passes, --trend and --export go one at a time"},
      {{"--archive", "a.db", "--trend", "6"},
       "vesk-decoder-cli: --trend takes a channel from 1 to 5"},
      {{"--archive", "a.db", "--trend", "0"},
       "vesk-decoder-cli: --trend takes a channel from 1 to 5"},
      {{"--archive", "a.db", "--trend", "1", "--per", "week"},
       "vesk-decoder-cli: --per takes pass, day or frame, not 'week'"},
      {{"--archive", "a.db", "--passes", "--per", "day"}, "vesk-decoder-cli: --per needs --trend"},
      {{"--archive", "a.db", "--passes", "--from", "2026-12-01T12:00:00"},
       "vesk-decoder-cli: '2026-12-01T12:00:00' is not a time (YYYY-MM-DD or an instant such as "
       "2026-12-01T12:00:00Z)"},
      {{"--archive", "a.db", "--export", "--to", "tomorrow"},
       "vesk-decoder-cli: 'tomorrow' is not a time (YYYY-MM-DD or an instant such as "
       "2026-12-01T12:00:00Z)"},
      {{"--archive", "a.db", "--from", "2026-12-01", "pass.txt"},
       "vesk-decoder-cli: --from and --to need --passes, --trend or --export"},
      {{"--archive", "a.db", "--clock-zone", "+2", "pass.txt"},
       "vesk-decoder-cli: '+2' is not a clock zone (+02:00, -0500 or Z)"},
      {{"--pass-gap", "0", "pass.txt"},
       "vesk-decoder-cli: --pass-gap takes whole minutes from 1 to 1440"},
      {{"--pass-gap", "1441", "pass.txt"},
       "vesk-decoder-cli: --pass-gap takes whole minutes from 1 to 1440"},
      {{"--pass-gap", "2.5", "pass.txt"},
       "vesk-decoder-cli: --pass-gap takes whole minutes from 1 to 1440"},
      {{"--station", "DK0GS", "pass.txt"}, "vesk-decoder-cli: --station needs --archive"},
      {{"--archive"}, "vesk-decoder-cli: --archive needs a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstLine);
    const Result r = Batch(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.firstLine);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(Exists("a.db"));
}

// The built tool, started in `dir` with `args`; returns its process id.
pid_t Start(const TempDir& dir, const std::vector<std::string>& args, const std::string& out) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::FILE* sink = std::freopen(out.c_str(), "w", stdout);
    if (!sink || !std::freopen((out + ".err").c_str(), "w", stderr)) ::_exit(127);
    std::vector<char*> argv = {const_cast<char*>(VESK_CLI_PATH)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    if (::chdir(dir.Root().c_str()) == 0) ::execv(VESK_CLI_PATH, argv.data());
    ::_exit(127);
  }
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The window listening while the tool imports old logs, here two tools: neither loses a frame.
TEST_F(ArchiveToolTest, TwoWritersAtOnceBothComplete) {
  WriteBytes(dir.Path("a.txt"), PassLines(0, 50000, 0, 1));
  WriteBytes(dir.Path("b.txt"), PassLines(0, 50000, 0, 1));
  const pid_t a =
      Start(dir, {"--archive", Db(), "--station", "DK0GS", "--no-tlm", "--no-raw", "a.txt"},
            dir.Path("a.out"));
  const pid_t b =
      Start(dir, {"--archive", Db(), "--station", "OK1KEP", "--no-tlm", "--no-raw", "b.txt"},
            dir.Path("b.out"));
  EXPECT_EQ(Wait(a), 0) << ReadBytes(dir.Path("a.out.err"));
  EXPECT_EQ(Wait(b), 0) << ReadBytes(dir.Path("b.out.err"));
  EXPECT_NE(ReadBytes(dir.Path("a.out")).find(", 50000 frames archived, 0 already kept"),
            std::string::npos);
  EXPECT_NE(ReadBytes(dir.Path("b.out")).find(", 50000 frames archived, 0 already kept"),
            std::string::npos);
  EXPECT_EQ(Ask(Db(), "SELECT count(*) FROM frame"), "100000");
}

// A kill at any moment leaves whole transactions only, and the log's second run completes them.
TEST_F(ArchiveToolTest, AKillLeavesWholeTransactionsAndARerunCompletes) {
  const std::string log = dir.Path("long.txt");
  WriteBytes(log, PassLines(0, 120000, 0, 1));
  for (const int ms : {0, 15, 60, 150, 300}) {
    SCOPED_TRACE(ms);
    const pid_t tool =
        Start(dir, {"--archive", Db(), "--station", "DK0GS", "--no-tlm", "--no-raw", "long.txt"},
              dir.Path("run.out"));
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    ::kill(tool, SIGKILL);
    Wait(tool);
    if (!Exists(Db())) continue;
    EXPECT_EQ(Ask(Db(), "PRAGMA integrity_check"), "ok");
    const std::string kept = Ask(Db(), "SELECT count(*) FROM frame");
    if (kept != "cannot ask") {
      EXPECT_EQ(std::stoi(kept) % 10000, 0) << kept;
    }
  }
  const Result r = Store({log});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Ask(Db(), "SELECT count(*) FROM frame"), "120000");
  EXPECT_EQ(Ask(Db(), "PRAGMA integrity_check"), "ok");
}

// A full disk, on a small file system of its own: the archive stops, the run goes on.
TEST_F(ArchiveToolTest, AFullDiskStopsTheArchiveOnly) {
  std::filesystem::create_directory(dir.Path("small"));
  WriteBytes(dir.Path("pass.txt"), PassLines(0, 20000, 0, 1));
  const std::string command =
      "cd '" + dir.Root().string() +
      "' && unshare -rm sh -c 'mount -t tmpfs -o size=256k tmpfs small && '" + VESK_CLI_PATH +
      "' --archive small/a.sqlite --station DK0GS --no-raw pass.txt' >run.out 2>run.err";
  const int raw = std::system(command.c_str());
  const std::string err = ReadBytes(dir.Path("run.err"));
  ASSERT_TRUE(WIFEXITED(raw)) << err;
  ASSERT_NE(err.find("small/a.sqlite"), std::string::npos) << "cannot mount a tmpfs: " << err;
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  EXPECT_NE(err.find("vesk-decoder-cli: small/a.sqlite: database or disk is full; the frames "
                     "from here on are not archived\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(ReadBytes(dir.Path("run.out")).rfind("pass.txt: 20000 frames, 20000 tagged lines", 0),
            0u);
  EXPECT_EQ(Lines(ReadBytes(dir.Path("pass.tlm"))), 3u + 8u * 20000u);
}

}  // namespace
}  // namespace vesk
