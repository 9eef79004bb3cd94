// The server's writer: frames wait in memory, in order, while the server is away, up to a
// bound, and are stored once it is back.
#include <gtest/gtest.h>

#include <atomic>

#include "archive/server_writer.h"
#include "archive/sqlite_store.h"

namespace vesk {
namespace {

// A connection to one archive in memory that fails while `away` is set, as a server's does.
class Connection : public ArchiveStore {
 public:
  Connection(ArchiveStore& archive, const std::atomic<bool>& away)
      : archive_(archive), away_(away) {}
  bool Store(std::span<const Arrival> batch, StoreCounts& counts, std::string& error) override {
    return Up(error) && archive_.Store(batch, counts, error);
  }
  bool Stations(std::vector<std::string>& names, std::string& error) override {
    return Up(error) && archive_.Stations(names, error);
  }
  bool ScanStation(const std::string& station, std::optional<std::int64_t> fromMs,
                   const FrameVisitor& each, std::string& error) override {
    return Up(error) && archive_.ScanStation(station, fromMs, each, error);
  }
  bool LatestBefore(const std::string& station, std::int64_t beforeMs,
                    std::optional<std::int64_t>& latest, std::string& error) override {
    return Up(error) && archive_.LatestBefore(station, beforeMs, latest, error);
  }
  bool ScanRange(const TimeRange& range, const std::optional<std::string>& station,
                 const FrameVisitor& each, std::string& error) override {
    return Up(error) && archive_.ScanRange(range, station, each, error);
  }
  bool ScanStationRange(const std::string& station, const TimeRange& range,
                        const FrameVisitor& each, std::string& error) override {
    return Up(error) && archive_.ScanStationRange(station, range, each, error);
  }
  bool BeginWrite(std::string& error) override { return Up(error) && archive_.BeginWrite(error); }
  bool EndWrite(bool commit, std::string& error) override {
    return archive_.EndWrite(commit, error);
  }
  bool DirtySpans(std::vector<DirtySpan>& spans, std::string& error) override {
    return Up(error) && archive_.DirtySpans(spans, error);
  }
  bool StationDirty(const std::string& station, bool& dirty, std::string& error) override {
    return Up(error) && archive_.StationDirty(station, dirty, error);
  }
  bool CachedPasses(const std::string& station, std::int64_t fromMs, std::int64_t toMs,
                    std::vector<PassFigures>& passes, std::string& error) override {
    return Up(error) && archive_.CachedPasses(station, fromMs, toMs, passes, error);
  }
  bool ReplacePasses(const std::string& station, std::int64_t fromMs, std::int64_t toMs,
                     const std::vector<PassFigures>& passes, std::string& error) override {
    return Up(error) && archive_.ReplacePasses(station, fromMs, toMs, passes, error);
  }

 private:
  bool Up(std::string& error) const {
    if (away_) error = "server closed the connection unexpectedly";
    return !away_;
  }
  ArchiveStore& archive_;
  const std::atomic<bool>& away_;
};

ArchiveRow Row(int second) {
  ArchiveRow row;
  row.station = "DK0GS";
  row.source = "localhost:8001";
  row.heard = HeardTime::At(1796126400000 + std::int64_t{second} * 1000, true, false);
  row.line = HeardTimeText(row.heard) + " VESK>APRS:T#" + std::to_string(second % 1000);
  row.label = "T#" + std::to_string(second % 1000);
  return row;
}

std::vector<std::string> StoredLines(ArchiveStore& archive) {
  std::vector<std::string> lines;
  std::string error;
  EXPECT_TRUE(archive.ScanRange(
      {}, std::nullopt,
      [&](const StoredFrame& frame) {
        lines.emplace_back(frame.line);
        return true;
      },
      error));
  return lines;
}

TEST(ServerWriterTest, FramesWaitWhileTheServerIsAwayAndAreStoredInOrderWhenItIsBack) {
  std::string error;
  const auto archive = SqliteStore::OpenInMemory(error);
  ASSERT_TRUE(archive) << error;
  std::atomic<bool> away = false;
  std::atomic<int> connects = 0;
  ServerWriter writer(
      [&](std::string& why) -> std::unique_ptr<ArchiveStore> {
        ++connects;
        if (away) {
          why = "could not connect to server";
          return nullptr;
        }
        return std::make_unique<Connection>(*archive, away);
      },
      std::chrono::milliseconds(10), 5, 2);
  writer.StartRun();
  writer.Add(Row(0));
  EXPECT_TRUE(writer.Drain());
  EXPECT_EQ(writer.Current().counts.stored, 1u);

  away = true;
  for (int s = 1; s <= 7; ++s) writer.Add(Row(s));  // 5 wait, the newest 2 are not kept
  EXPECT_FALSE(writer.Drain());
  ServerWriter::Status status = writer.Current();
  EXPECT_TRUE(status.away);
  EXPECT_NE(status.reason, "");
  EXPECT_EQ(status.waiting, 5u);
  EXPECT_EQ(status.notKept, 2u);
  EXPECT_FALSE(writer.Drain());  // tried again: still away
  EXPECT_EQ(writer.Current().reason, "could not connect to server");

  away = false;
  EXPECT_TRUE(writer.Drain());
  writer.Add(Row(8));
  EXPECT_TRUE(writer.Drain());
  status = writer.Current();
  EXPECT_FALSE(status.away);
  EXPECT_EQ(status.waiting, 0u);
  EXPECT_EQ(status.counts.stored, 7u);
  std::vector<std::string> expected;
  for (const int s : {0, 1, 2, 3, 4, 5, 8}) expected.push_back(Row(s).line);
  EXPECT_EQ(StoredLines(*archive), expected);
  std::vector<PassFigures> passes;
  ASSERT_TRUE(ArchivePasses(*archive, {}, passes, error)) << error;
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_EQ(passes[0].heard, 7u);

  EXPECT_GE(connects, 3);
}

}  // namespace
}  // namespace vesk
