// The archive's table of cases, run against every store behind the archive interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/merged_passes.h"
#include "archive/postgres_module.h"
#include "archive/sqlite_store.h"
#include "report/passes.h"
#include "tests/test_files.h"
#include "tests/test_postgres.h"

namespace vesk {
namespace {

// A store to run the cases against, fresh for each test.
struct StoreKind {
  const char* name;
  std::function<std::unique_ptr<ArchiveStore>(const TempDir&)> open;
};

const StoreKind kStores[] = {
    {"SqliteFile",
     [](const TempDir& dir) -> std::unique_ptr<ArchiveStore> {
       std::string error;
       auto store = SqliteStore::Open(dir.Path("archive.sqlite"), SqliteStore::Mode::kWrite, error);
       EXPECT_TRUE(store) << error;
       return store;
     }},
    {"SqliteMemory",
     [](const TempDir&) -> std::unique_ptr<ArchiveStore> {
       std::string error;
       auto store = SqliteStore::OpenInMemory(error);
       EXPECT_TRUE(store) << error;
       return store;
     }},
    // A database of its own on the test process's own server.
    {"Postgres",
     [](const TempDir&) -> std::unique_ptr<ArchiveStore> {
       TestPostgres& server = TestPostgres::Shared();
       if (!server.Error().empty()) {
         ADD_FAILURE() << server.Error();
         return nullptr;
       }
       std::string error;
       auto store = OpenPostgresStore(server.NewDatabase(), false, error);
       EXPECT_TRUE(store) << error;
       return store;
     }},
};

void PrintTo(const StoreKind& kind, std::ostream* os) { *os << kind.name; }

// A frame of `station` heard at `time` ("2026-12-01T12:00:00Z") with label `label` and the
// first channel at `value`; its line holds all of them, so that distinct frames have distinct
// lines.
ArchiveRow Row(const std::string& station, const std::string& time, const std::string& label,
               float value = 12, const std::string& source = "/logs/pass.txt") {
  ArchiveRow row;
  row.station = station;
  row.source = source;
  row.heard = LeadingHeardTime(time);
  row.line = time + " VESK>APRS:" + label + ",1,2,3,4,5,00000000";
  row.lineNumber = 1;
  row.label = label;
  const int sequence = NumberedSequence(label);
  if (sequence >= 0) row.sequence = sequence;
  row.values = {value, 1, 2, 3, 4};
  row.statusBits = "00000000";
  return row;
}

// `count` frames of `station`, numbered from `first`, one every `stepSeconds` from `start`
// (an instant in milliseconds).
std::vector<ArchiveRow> Pass(const std::string& station, std::int64_t start, int count,
                             int first = 0, int stepSeconds = 10) {
  std::vector<ArchiveRow> rows;
  for (int i = 0; i < count; ++i) {
    const std::string time =
        HeardTimeText(HeardTime::At(start + std::int64_t{i} * stepSeconds * 1000, true, false));
    char label[8];
    std::snprintf(label, sizeof label, "T#%03d", (first + i) % 1000);
    rows.push_back(Row(station, time, label, 10 + static_cast<float>(i % 7)));
  }
  return rows;
}

std::int64_t At(const char* time) { return LeadingHeardTime(time).Milliseconds(); }

class ArchiveStoreTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    store_ = GetParam().open(dir_);
    ASSERT_TRUE(store_);
  }

  // Stores `rows` as one run would, and returns what it stored.
  StoreCounts Run(const std::vector<ArchiveRow>& rows, std::size_t batch = kArchiveBatchFrames) {
    ArchiveWriter writer(*store_, batch);
    writer.StartRun();
    for (const ArchiveRow& row : rows) writer.Add(row);
    writer.Commit();
    EXPECT_EQ(writer.Error(), "");
    return writer.Counts();
  }

  std::vector<PassFigures> Passes(const ArchiveQuery& query = {}) {
    std::vector<PassFigures> passes;
    std::string error;
    EXPECT_TRUE(ArchivePasses(*store_, query, passes, error)) << error;
    return passes;
  }

  // The exported frames as "STATION TIME LABEL" lines.
  std::vector<std::string> Exported(const ArchiveQuery& query = {}) {
    std::vector<std::string> frames;
    std::string error;
    EXPECT_TRUE(ArchiveExport(
        *store_, query,
        [&](const StoredFrame& f) {
          frames.push_back(std::string(f.station) + " " + HeardTimeText(f.heard) + " " +
                           std::string(f.label));
          return true;
        },
        error))
        << error;
    return frames;
  }

  TempDir dir_;
  std::unique_ptr<ArchiveStore> store_;
};

TEST_P(ArchiveStoreTest, KeepsEachArrivalOnce) {
  const std::vector<ArchiveRow> log = {
      Row("DK0GS", "2026-12-01T12:00:00Z", "T#001"),
      Row("DK0GS", "2026-12-01T12:00:05Z", "T#002"),
      // The same line twice at one instant: two arrivals, as the pass tally counts both.
      Row("DK0GS", "2026-12-01T12:00:05Z", "T#002"),
      // A repeat the satellite sent, heard at another instant: another arrival.
      Row("DK0GS", "2026-12-01T12:00:10Z", "T#002"),
  };
  EXPECT_EQ(Run(log).stored, 4u);

  // The same log again, under another name too, in smaller transactions: nothing new.
  const StoreCounts again = Run(log, 3);
  EXPECT_EQ(again.stored, 0u);
  EXPECT_EQ(again.alreadyKept, 4u);
  std::vector<ArchiveRow> copy = log;
  for (ArchiveRow& row : copy) row.source = "/logs/copy.txt";
  EXPECT_EQ(Run(copy).stored, 0u);

  // A run that has the doubled line once adds nothing; another station's arrival is its own.
  EXPECT_EQ(Run({log[1]}).stored, 0u);
  EXPECT_EQ(Run({Row("OK1KEP", "2026-12-01T12:00:05Z", "T#002")}).stored, 1u);
  EXPECT_EQ(Exported().size(), 5u);
}

TEST_P(ArchiveStoreTest, ExportGivesTheRowsBackAsStored) {
  ArchiveRow row = Row("DK0GS", "2026-12-01T12:00:00.250Z", "T#MIC", 11.5f, "localhost:8001");
  row.line = std::string("2026-12-01T12:00:00.250Z VESK>APRS:T#MIC,\x97,\0,x", 43);
  row.lineNumber = 17;
  row.statusBits = "1010";
  row.damaged = true;
  Run({row});
  std::vector<StoredFrame> frames;
  std::vector<std::string> bytes;
  std::string error;
  ASSERT_TRUE(ArchiveExport(
      *store_, {},
      [&](const StoredFrame& f) {
        frames.push_back(f);
        bytes = {std::string(f.station), std::string(f.source), std::string(f.line),
                 std::string(f.label), std::string(f.statusBits)};
        return true;
      },
      error));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(bytes,
            (std::vector<std::string>{"DK0GS", "localhost:8001", row.line, "T#MIC", "1010"}));
  EXPECT_EQ(frames[0].heard, row.heard);
  EXPECT_EQ(HeardTimeText(frames[0].heard), "2026-12-01T12:00:00.250Z");
  EXPECT_EQ(frames[0].lineNumber, 17u);
  EXPECT_EQ(frames[0].values, row.values);
  EXPECT_TRUE(frames[0].damaged);
}

TEST_P(ArchiveStoreTest, PassesAreCutAtTheGapAndListedOldestFirst) {
  const std::int64_t noon = At("2026-12-01T12:00:00Z");
  const std::int64_t minute = 60000;
  std::vector<ArchiveRow> rows = Pass("DK0GS", noon, 30);
  // 20:00 after the last frame of the first pass: still the same pass.
  const std::vector<ArchiveRow> same = Pass("DK0GS", noon + 290000 + 20 * minute, 2, 30);
  rows.insert(rows.end(), same.begin(), same.end());
  const std::vector<ArchiveRow> next = Pass("DK0GS", noon + 100 * minute, 10, 40);
  rows.insert(rows.end(), next.begin(), next.end());
  // Another station hears the second pass at the same start: ties go by station name.
  const std::vector<ArchiveRow> other = Pass("AB1CD", noon + 100 * minute, 5, 40);
  Run(rows);
  Run(other);

  const std::vector<PassFigures> passes = Passes();
  ASSERT_EQ(passes.size(), 3u);
  EXPECT_EQ(passes[0].station, "DK0GS");
  EXPECT_EQ(passes[0].heard, 32u);
  EXPECT_EQ(passes[1].station, "AB1CD");
  EXPECT_EQ(passes[2].station, "DK0GS");
  EXPECT_EQ(passes[2].heard, 10u);
  EXPECT_EQ(passes[2].missed, 0u);

  ArchiveQuery wider;
  wider.passGapMs = 200 * minute;
  EXPECT_EQ(Passes(wider).size(), 2u);
}

// Two logs of one station whose frames interleave in time (a log per receiver, say): the
// station's pass takes them in heard order, whatever the order stored.
TEST_P(ArchiveStoreTest, InterleavedLogsMakeOnePassInHeardOrder) {
  const std::int64_t noon = At("2026-12-01T12:00:00Z");
  std::vector<ArchiveRow> odd, even;
  for (const ArchiveRow& row : Pass("DK0GS", noon, 20)) {
    (row.sequence.value() % 2 ? odd : even).push_back(row);
  }
  Run(odd);
  Run(even);
  const std::vector<PassFigures> passes = Passes();
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_EQ(passes[0].heard, 20u);
  EXPECT_EQ(passes[0].missed, 0u);
  EXPECT_EQ(passes[0].outOfOrder, 0u);
}

// The archive's pass and the pass summary of the same frames, in time order, are one.
TEST_P(ArchiveStoreTest, PassFiguresAreThoseOfThePassSummary) {
  std::vector<ArchiveRow> rows = Pass("DK0GS", At("2026-12-01T12:00:00Z"), 40);
  rows.erase(rows.begin() + 10, rows.begin() + 14);  // four missed
  rows.insert(rows.begin() + 20, rows[19]);          // a repeat at one instant
  rows.insert(rows.begin() + 25, Row("DK0GS", HeardTimeText(rows[24].heard), "T#MIC", 99));
  rows.push_back(Row("DK0GS", HeardTimeText(rows.back().heard), "T#005", 3));  // out of order
  Run(rows);

  PassTallies summary(std::int64_t{kDefaultPassGapMinutes} * 60000);
  for (const ArchiveRow& row : rows) summary.Add(row.label, row.values, row.heard, row.damaged);
  const std::vector<PassFigures> passes = Passes();
  ASSERT_EQ(passes.size(), 1u);
  ASSERT_EQ(summary.Passes().size(), 1u);
  const PassFigures& kept = passes[0];
  const PassTally& summed = summary.Passes()[0];
  EXPECT_EQ(kept.heard, summed.Heard());
  EXPECT_EQ(kept.missed, 4u);
  EXPECT_EQ(kept.missed, summed.Missed());
  EXPECT_EQ(kept.repeated, summed.Repeated());
  EXPECT_EQ(kept.outOfOrder, summed.OutOfOrder());
  EXPECT_EQ(kept.notNumbered, summed.NotNumbered());
  EXPECT_EQ(kept.lossTenthsPercent, summed.LossTenthsPercent());
  EXPECT_EQ(kept.first, summed.First());
  EXPECT_EQ(kept.last, summed.Last());
  for (int ch = 0; ch < kChannelCount; ++ch) {
    const auto at = static_cast<std::size_t>(ch);
    EXPECT_EQ(kept.channels[at].min, summed.Channel(ch).min);
    EXPECT_EQ(kept.channels[at].max, summed.Channel(ch).max);
    EXPECT_EQ(kept.channels[at].sum, summed.Channel(ch).sum);
  }
}

// The kept passes, made again after each batch, are those made from the frames at read time
// (here by a gap one millisecond longer, which no gap of these frames comes near), whatever
// order the frames come in: late logs between passes, a log that bridges two passes, frames
// of a pass's middle, and a batch whose passes were never made again (a writer killed).
TEST_P(ArchiveStoreTest, KeptPassesAreThoseMadeFromTheFrames) {
  const std::int64_t noon = At("2026-12-01T12:00:00Z");
  const std::int64_t minute = 60000;
  std::vector<std::vector<ArchiveRow>> runs = {
      Pass("DK0GS", noon + 100 * minute, 30, 100),
      Pass("DK0GS", noon, 30),
      Pass("DK0GS", noon + 300 * minute, 30, 300),
      // Bridges the passes at 100 and 300 minutes, one frame every 15 minutes.
      Pass("DK0GS", noon + 110 * minute, 13, 500, 15 * 60),
      Pass("DK0GS", noon + 50, 20, 700, 7),
      Pass("OK1KEP", noon + 5 * minute, 40, 0, 3),
  };
  for (const auto& rows : runs) Run(rows, 7);
  StoreCounts counts;
  std::vector<Arrival> killed;
  for (const ArchiveRow& row : Pass("DK0GS", noon + 600 * minute, 5, 900)) {
    killed.push_back({row, DigestOfLine(row.line), 0});
  }
  std::string error;
  ASSERT_TRUE(store_->Store(killed, counts, error)) << error;

  ArchiveQuery fromFrames;
  fromFrames.passGapMs = std::int64_t{kDefaultPassGapMinutes} * minute + 1;
  const auto text = [](const std::vector<PassFigures>& passes) {
    std::vector<std::string> lines;
    for (const PassFigures& p : passes) {
      lines.push_back(p.station + " " + HeardTimeText(p.first) + " " + HeardTimeText(p.last) + " " +
                      std::to_string(p.heard) + " " + std::to_string(p.missed) + " " +
                      std::to_string(p.repeated) + " " + std::to_string(p.outOfOrder) + " " +
                      std::to_string(p.channels[0].min) + " " + std::to_string(p.channels[0].sum) +
                      " " + std::to_string(p.channels[0].max));
    }
    return lines;
  };
  const std::vector<std::string> kept = text(Passes());
  EXPECT_EQ(kept, text(Passes(fromFrames)));
  EXPECT_EQ(kept.size(), 4u);  // DK0GS at noon, 100 to 305 minutes and 600; OK1KEP
  // Once a writer makes them again, the kept ones hold the killed batch too.
  ASSERT_TRUE(RefreshPasses(*store_, error)) << error;
  EXPECT_EQ(text(Passes()), kept);
}

TEST_P(ArchiveStoreTest, APassBelongsToTheRangeOfItsStart) {
  const std::int64_t minute = 60000;
  const std::int64_t day = At("2026-12-01T00:00:00Z");
  // Passes at 00:00 (to 00:09:50), 12:00 and 23:55 (into the next day).
  Run(Pass("DK0GS", day, 60));
  Run(Pass("DK0GS", day + 720 * minute, 60, 60));
  Run(Pass("DK0GS", day + 1435 * minute, 60, 120));
  struct Case {
    const char* name;
    std::optional<std::int64_t> from, to;
    std::vector<std::uint64_t> heard;
  };
  const Case cases[] = {
      {"all", std::nullopt, std::nullopt, {60, 60, 60}},
      {"a day, the last pass whole", day, day + 1440 * minute, {60, 60, 60}},
      {"from inside the first pass", day + minute, std::nullopt, {60, 60}},
      {"from a pass's start", day + 720 * minute, std::nullopt, {60, 60}},
      {"to a pass's start is exclusive", std::nullopt, day + 720 * minute, {60}},
      {"to just after it", std::nullopt, day + 720 * minute + 1, {60, 60}},
      {"empty", day + 2 * minute, day + 3 * minute, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArchiveQuery query;
    query.range = {c.from, c.to};
    std::vector<std::uint64_t> heard;
    for (const PassFigures& pass : Passes(query)) heard.push_back(pass.heard);
    EXPECT_EQ(heard, c.heard);
  }
}

TEST_P(ArchiveStoreTest, TrendsPerPassDayAndFrameLeaveDamagedFramesOut) {
  const std::int64_t day = At("2026-12-01T00:00:00Z");
  std::vector<ArchiveRow> rows = {
      Row("DK0GS", "2026-12-01T12:00:00Z", "T#001", 10),
      Row("DK0GS", "2026-12-01T12:00:10Z", "T#002", 14),
      Row("DK0GS", "2026-12-01T12:00:20Z", "T#003", 99),
      Row("DK0GS", "2026-12-01T23:59:50Z", "T#004", 11),
      Row("DK0GS", "2026-12-02T00:00:10Z", "T#005", 13),
      Row("AB1CD", "2026-12-01T12:00:05Z", "T#001", 20),
  };
  rows[2].damaged = true;
  Run(rows);
  const auto trend = [&](TrendPer per, ArchiveQuery query = {}) {
    std::vector<TrendRow> trendRows;
    std::string error;
    EXPECT_TRUE(ArchiveTrend(*store_, query, 0, per, trendRows, error)) << error;
    std::vector<std::string> text;
    for (const TrendRow& row : trendRows) {
      text.push_back(HeardTimeText(row.start) + " " + HeardTimeText(row.end) + " " + row.station +
                     " " + std::to_string(row.frames) + " " + std::to_string(row.figures.min) +
                     " " + std::to_string(row.figures.Mean(row.frames)) + " " +
                     std::to_string(row.figures.max));
    }
    return text;
  };
  EXPECT_EQ(trend(TrendPer::kPass),
            (std::vector<std::string>{
                "2026-12-01T12:00:00Z 2026-12-01T12:00:20Z DK0GS 2 10.000000 12.000000 14.000000",
                "2026-12-01T12:00:05Z 2026-12-01T12:00:05Z AB1CD 1 20.000000 20.000000 20.000000",
                "2026-12-01T23:59:50Z 2026-12-02T00:00:10Z DK0GS 2 11.000000 12.000000 13.000000",
            }));
  EXPECT_EQ(trend(TrendPer::kDay),
            (std::vector<std::string>{
                "2026-12-01T00:00:00Z 2026-12-02T00:00:00Z AB1CD 1 20.000000 20.000000 20.000000",
                "2026-12-01T00:00:00Z 2026-12-02T00:00:00Z DK0GS 3 10.000000 11.666667 14.000000",
                "2026-12-02T00:00:00Z 2026-12-03T00:00:00Z DK0GS 1 13.000000 13.000000 13.000000",
            }));
  ArchiveQuery dayTwo;
  dayTwo.range = {day + 86400000, std::nullopt};
  dayTwo.station = "DK0GS";
  EXPECT_EQ(trend(TrendPer::kFrame, dayTwo),
            (std::vector<std::string>{
                "2026-12-02T00:00:10Z 2026-12-02T00:00:10Z DK0GS 1 13.000000 13.000000 13.000000",
            }));
  ArchiveQuery firstDay;
  firstDay.range = {day, day + 86400000};
  EXPECT_EQ(trend(TrendPer::kFrame, firstDay).size(), 4u);
}

// Three stations hear parts of two passes; station C's clock runs 5 s late. The merged pass
// holds each frame once, its loss what no station heard.
TEST_P(ArchiveStoreTest, MergedPassesFoldTheStationsFrames) {
  const std::int64_t noon = At("2026-12-01T12:00:00Z");
  const std::int64_t minute = 60000;
  std::vector<ArchiveRow> a = Pass("A", noon, 40);
  a.erase(a.begin() + 20, a.begin() + 30);  // A loses 20 to 29
  std::vector<ArchiveRow> b = Pass("B", noon, 40);
  b.erase(b.begin() + 25, b.begin() + 40);  // B loses 25 to 39
  std::vector<ArchiveRow> c = Pass("C", noon + 5000, 40);
  c.erase(c.begin(), c.begin() + 27);  // C hears 27 to 39 only
  c.erase(c.begin() + 1);              // and not 28: nobody heard 25, 26 and 28
  // A second pass, an hour later, that only A heard.
  const std::vector<ArchiveRow> hourLater = Pass("A", noon + 60 * minute, 5, 40);
  for (const auto& rows : {a, b, c, hourLater}) Run(rows);

  std::vector<MergedPass> passes;
  std::string error;
  ASSERT_TRUE(ArchiveMergedPasses(*store_, {}, {}, passes, error)) << error;
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_EQ(passes[0].figures.heard, 37u);
  EXPECT_EQ(passes[0].figures.missed, 3u);
  EXPECT_EQ(passes[0].figures.lossTenthsPercent, 75u);
  EXPECT_EQ(passes[0].figures.repeated, 0u);
  EXPECT_EQ(HeardTimeText(passes[0].figures.first), "2026-12-01T12:00:00Z");
  const auto text = [](const std::vector<StationShare>& shares) {
    std::vector<std::string> lines;
    for (const StationShare& s : shares) {
      lines.push_back(s.station + " " + std::to_string(s.passes) + " " + std::to_string(s.heard) +
                      " " + std::to_string(s.unique) + " " + std::to_string(s.first) + " " +
                      std::to_string(*s.LossTenthsPercent()));
    }
    return lines;
  };
  // A and B heard 0 to 19 at once (A's name first), B alone 20 to 24, C alone 27 and 29, and
  // 30 to 39 after A.
  EXPECT_EQ(text(passes[0].shares),
            (std::vector<std::string>{"A 1 30 0 30 189", "B 1 25 5 5 324", "C 1 12 2 2 676"}));
  EXPECT_EQ(passes[1].figures.heard, 5u);
  EXPECT_EQ(text(Coverage(passes)),
            (std::vector<std::string>{"A 2 35 5 35 167", "B 1 25 5 5 324", "C 1 12 2 2 676"}));

  // Two stations chosen; the range takes the passes that start in it.
  ASSERT_TRUE(ArchiveMergedPasses(*store_, {}, {"A", "C"}, passes, error)) << error;
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_EQ(passes[0].figures.heard, 32u);  // 0 to 19, 27 and 29 to 39
  EXPECT_EQ(passes[0].figures.missed, 8u);
  ArchiveQuery later;
  later.range.fromMs = noon + 1;
  ASSERT_TRUE(ArchiveMergedPasses(*store_, later, {}, passes, error)) << error;
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_EQ(passes[0].figures.heard, 5u);
}

// Merging over days of frames, which a store may read over several connections at once: five
// stations, each losing a frame of its own in each day's pass, and days without a frame.
TEST_P(ArchiveStoreTest, MergedPassesOverManyDaysHoldEveryStationsFramesOnce) {
  const std::int64_t noon = At("2026-12-01T12:00:00Z");
  const std::int64_t day = 86400000;
  const std::vector<std::string> names = {"A", "B", "C", "D", "E"};
  for (const std::int64_t start : {noon, noon + day, noon + 5 * day}) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      std::vector<ArchiveRow> rows = Pass(names[i], start, 10);
      rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
      Run(rows);
    }
  }
  std::vector<MergedPass> passes;
  std::string error;
  ASSERT_TRUE(ArchiveMergedPasses(*store_, {}, {}, passes, error)) << error;
  ASSERT_EQ(passes.size(), 3u);
  for (const MergedPass& pass : passes) {
    EXPECT_EQ(pass.figures.heard, 10u);
    EXPECT_EQ(pass.figures.repeated, 0u);
    EXPECT_EQ(pass.shares.size(), 5u);
  }
  std::vector<std::string> coverage;
  for (const StationShare& s : Coverage(passes)) {
    coverage.push_back(s.station + " " + std::to_string(s.passes) + " " + std::to_string(s.heard) +
                       " " + std::to_string(s.unique) + " " + std::to_string(s.first));
  }
  // A heard first whatever it heard; B the frame A lost.
  EXPECT_EQ(coverage, (std::vector<std::string>{"A 3 27 0 27", "B 3 27 0 3", "C 3 27 0 0",
                                                "D 3 27 0 0", "E 3 27 0 0"}));
}

// A station's span read for merging hands each frame over once, in time order, however the
// store pages it: here more frames than a server's page, and instants with many arrivals,
// one of them more than a page, where a page ends.
TEST_P(ArchiveStoreTest, AStationsSpanHandsEachFrameOverOnce) {
  const std::int64_t noon = At("2026-12-01T12:00:00Z");
  std::vector<ArchiveRow> rows = Pass("A", noon, 15000, 0, 1);
  const auto many = [&](std::int64_t at, int count) {
    const std::string time = HeardTimeText(HeardTime::At(at, true, false));
    for (int i = 0; i < count; ++i) rows.push_back(Row("A", time, "X#" + std::to_string(i)));
  };
  many(noon + 15000000, 10000);
  many(noon + 15001000, 25000);
  for (ArchiveRow& row : Pass("A", noon + 15002000, 100, 0, 1)) rows.push_back(std::move(row));
  Run(rows);

  for (const bool details : {false, true}) {
    SCOPED_TRACE(details ? "with details" : "without details");
    std::vector<std::string> read;
    std::int64_t last = INT64_MIN;
    bool ordered = true;
    std::string error;
    ASSERT_TRUE(store_->ScanStationSpan(
        "A", {noon, noon + 86400000}, details,
        [&](const StoredFrame& frame) {
          ordered = ordered && frame.heard.Milliseconds() >= last;
          last = frame.heard.Milliseconds();
          read.emplace_back(frame.line);
          if (details) {
            EXPECT_EQ(frame.source, "/logs/pass.txt");
          }
          return true;
        },
        error))
        << error;
    EXPECT_TRUE(ordered);
    std::vector<std::string> lines;
    for (const ArchiveRow& row : rows) lines.push_back(row.line);
    std::sort(read.begin(), read.end());
    std::sort(lines.begin(), lines.end());
    EXPECT_TRUE(read == lines) << read.size() << " frames read of " << lines.size();
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, ArchiveStoreTest, ::testing::ValuesIn(kStores),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vesk
