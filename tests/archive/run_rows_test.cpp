#include "archive/run_rows.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "archive/sqlite_store.h"
#include "core/decode_run.h"
#include "core/session.h"
#include "report/side_files.h"
#include "tests/piece_source.h"

namespace vesk {
namespace {

struct Kept {
  std::vector<std::string> rows;  // "HEARD LINE# LABEL STATION SOURCE LINE"
  std::uint64_t noZone = 0;
  std::uint64_t noTime = 0;
  StoreCounts counts;
};

Kept RunInto(ArchiveStore& store, const std::string& log, std::optional<int> clockZone) {
  DecoderSession session;
  session.WriteTLMFile = false;
  session.WriteRawFile = false;
  DiskSideFiles files(session.channels, session.decimalMark);
  ArchiveWriter writer(store);
  ArchiveRunObserver observer(writer, {"DK0GS", clockZone});
  PieceSource source(log, 7);
  DecodeLogFile(session, source, "/logs/pass.txt", {&observer}, files);
  Kept kept{{}, observer.LeftOutNoZone(), observer.LeftOutNoTime(), writer.Counts()};
  std::string error;
  EXPECT_TRUE(ArchiveExport(
      store, {},
      [&](const StoredFrame& f) {
        kept.rows.push_back(HeardTimeText(f.heard) + " " + std::to_string(f.lineNumber) + " " +
                            std::string(f.label) + " " + std::string(f.station) + " " +
                            std::string(f.source) + " " + std::string(f.line));
        return true;
      },
      error));
  return kept;
}

TEST(ArchiveRunObserverTest, KeepsFramesAtTheirInstants) {
  const std::string log =
      "2026-12-01T12:00:00Z VESK>APRS:T#001,100,0,0,0,100,00000000\r\n"
      "2026-12-01 14:00:05.5+02:00 VESK>APRS:T#002,100,0,0,0,100,00000000\r\n"
      "2026-12-01 14:00:10 VESK>APRS:T#003,100,0,0,0,100,00000000\r\n"
      "VESK>APRS:T#004,100,0,0,0,100,00000000\r\n"
      "2026-12-01T12:00:20Z VESK>APRS:>beacon, no report\r\n";
  struct Case {
    const char* name;
    std::optional<int> zone;
    std::vector<std::string> rows;
    std::uint64_t noZone, noTime;
  };
  const Case cases[] = {
      {"without a clock zone",
       std::nullopt,
       {"2026-12-01T12:00:00Z 1 T#001 DK0GS /logs/pass.txt 2026-12-01T12:00:00Z "
        "VESK>APRS:T#001,100,0,0,0,100,00000000",
        "2026-12-01T12:00:05.500Z 2 T#002 DK0GS /logs/pass.txt 2026-12-01 14:00:05.5+02:00 "
        "VESK>APRS:T#002,100,0,0,0,100,00000000"},
       1,
       1},
      {"with the receiver's zone",
       120,
       {"2026-12-01T12:00:00Z 1 T#001 DK0GS /logs/pass.txt 2026-12-01T12:00:00Z "
        "VESK>APRS:T#001,100,0,0,0,100,00000000",
        "2026-12-01T12:00:05.500Z 2 T#002 DK0GS /logs/pass.txt 2026-12-01 14:00:05.5+02:00 "
        "VESK>APRS:T#002,100,0,0,0,100,00000000",
        "2026-12-01T12:00:10Z 3 T#003 DK0GS /logs/pass.txt 2026-12-01 14:00:10 "
        "VESK>APRS:T#003,100,0,0,0,100,00000000"},
       0,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    auto store = SqliteStore::OpenInMemory(error);
    ASSERT_TRUE(store) << error;
    const Kept kept = RunInto(*store, log, c.zone);
    EXPECT_EQ(kept.rows, c.rows);
    EXPECT_EQ(kept.noZone, c.noZone);
    EXPECT_EQ(kept.noTime, c.noTime);
    EXPECT_EQ(kept.counts.stored, c.rows.size());
    // The same log again stores nothing.
    const Kept again = RunInto(*store, log, c.zone);
    EXPECT_EQ(again.counts.stored, 0u);
    EXPECT_EQ(again.counts.alreadyKept, c.rows.size());
  }
}

// A damaged report is kept with its flag, counted by its pass, and left out of the figures.
TEST(ArchiveRunObserverTest, KeepsDamagedReportsMarked) {
  std::string error;
  auto store = SqliteStore::OpenInMemory(error);
  ASSERT_TRUE(store) << error;
  RunInto(*store,
          "2026-12-01T12:00:00Z VESK>APRS:T#001,100,0,0,0,100,00000000\r\n"
          "2026-12-01T12:00:05Z VESK>APRS:T#002,1x0,0,0,0,100,00000000\r\n",
          std::nullopt);
  std::vector<bool> damaged;
  ASSERT_TRUE(ArchiveExport(
      *store, {},
      [&](const StoredFrame& f) {
        damaged.push_back(f.damaged);
        return true;
      },
      error));
  EXPECT_EQ(damaged, (std::vector<bool>{false, true}));
  std::vector<PassFigures> passes;
  ASSERT_TRUE(ArchivePasses(*store, {}, passes, error)) << error;
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_EQ(passes[0].heard, 2u);
  EXPECT_EQ(passes[0].damaged, 1u);
  EXPECT_EQ(passes[0].Undamaged(), 1u);
  EXPECT_EQ(passes[0].channels[0].max, passes[0].channels[0].min);
}

// The station is the gateway that heard a line on the air, APRS-IS for a line that came from
// the network, and the configured one otherwise.
TEST(ArchiveRunObserverTest, KeepsTheStationTheLineNames) {
  std::string error;
  auto store = SqliteStore::OpenInMemory(error);
  ASSERT_TRUE(store) << error;
  const Kept kept =
      RunInto(*store,
              "2026-12-01T12:00:00Z VESK>APRS,ARISS,qAR,DL1ABC-10:T#001,100,0,0,0,100,00000000\r\n"
              "2026-12-01T12:00:05Z VESK>APRS,TCPIP*,qAC,T2TEST:T#002,100,0,0,0,100,00000000\r\n"
              "2026-12-01T12:00:10Z VESK>APRS,ARISS:T#003,100,0,0,0,100,00000000\r\n",
              std::nullopt);
  std::vector<std::string> stations;
  for (const std::string& row : kept.rows) {
    std::istringstream words(row);  // HEARD LINE LABEL STATION ...
    std::string word;
    for (int i = 0; i < 4; ++i) words >> word;
    stations.push_back(word);
  }
  EXPECT_EQ(stations, (std::vector<std::string>{"DL1ABC-10", "APRS-IS", "DK0GS"}));
}

TEST(ArchiveRunObserverTest, TellsTheFramesLeftOut) {
  EXPECT_EQ(LeftOutText(0, 0), "");
  EXPECT_EQ(LeftOutText(12, 3),
            "12 frames left out of the archive: their times have no zone; give --clock-zone\n"
            "3 frames left out of the archive: they have no time\n");
  EXPECT_EQ(LeftOutText(1, 1),
            "1 frame left out of the archive: its time has no zone; give --clock-zone\n"
            "1 frame left out of the archive: it has no time\n");
}

}  // namespace
}  // namespace vesk
